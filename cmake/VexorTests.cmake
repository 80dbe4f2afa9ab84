# Test programs. Every one is made with vexor_test(), which links GoogleTest, registers the cases
# in CTest (discovered when the tests run) and switches on the project's warnings.
# Code that several test programs use belongs in a library of its own (see tests/support,
# test_package_fixture, test_pty_pair), linked through LIBS, never in a second program's SOURCES:
# nothing is compiled twice in one build.
#
#   vexor_test(test_my_window
#     SOURCES my_window_test.cpp
#     LIBS mxbeacon_shell Qt6::Test test_main_widgets)
include(GoogleTest)

# vexor_test(name SOURCES ... [LIBS ...]): one GoogleTest executable, its cases registered in CTest.
function(vexor_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  vexor_warnings(${name})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
