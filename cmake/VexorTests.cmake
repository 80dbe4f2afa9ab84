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

# Precompiled headers. Parsing GoogleTest, Qt and the standard library is most of what compiling a
# test source costs, so each build makes two precompiled headers once and every test program
# reuses one of them: tests/support/precompiled_core.h for programs on the shared
# QCoreApplication main (test_main), tests/support/precompiled_widgets.h for those on the
# QApplication main (test_main_widgets). Programs with a main of their own parse their headers.
#
# A compiler takes a precompiled header only under the options and macros it was made with, so the
# hosts below are compiled like the test programs (warnings, position-independent code, the Qt
# modules' macros). Macros that the headers never look at (fixture folders, VEXORLIB_BUILDING)
# may differ from program to program. The headers look at QT_NETWORK_LIB, and QTest also at
# QT_TESTCASE_BUILDDIR and QT_TESTCASE_SOURCEDIR: every test program links Qt6::Network, every
# widget test Qt6::Test, and tests/CMakeLists.txt drops the two folder macros (the tests use
# GoogleTest, never QFINDTESTDATA). Programs on the Xvfb main (test_main_xvfb, which starts its
# own X server and sets the platform itself) are widget tests too.

function(_vexor_test_pch_host host header)
  add_library(${host} OBJECT ${PROJECT_SOURCE_DIR}/tests/support/precompiled_host.cpp)
  target_link_libraries(${host} PRIVATE ${ARGN} GTest::gtest GTest::gmock)
  target_include_directories(${host} PRIVATE ${PROJECT_SOURCE_DIR})
  target_precompile_headers(${host} PRIVATE ${header})
  vexor_warnings(${host})
  vexor_pch_cacheable(${host})
endfunction()

function(_vexor_test_use_pch name host)
  if(NOT VEXOR_PCH)
    return()
  endif()
  if(NOT TARGET ${host})
    if(host STREQUAL "test_pch_core")
      _vexor_test_pch_host(${host} ${PROJECT_SOURCE_DIR}/tests/support/precompiled_core.h
        Qt6::Core Qt6::Network)
    else()
      _vexor_test_pch_host(${host} ${PROJECT_SOURCE_DIR}/tests/support/precompiled_widgets.h
        Qt6::Widgets Qt6::Network Qt6::Test)
    endif()
  endif()
  set_target_properties(${name} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM ${host})
  vexor_pch_cacheable(${name})
  # libstdc++ 12 silences these three warnings around char_traits with #pragma GCC diagnostic,
  # and GCC 12 forgets such pragmas when the header comes from a precompiled header: std::string
  # code inlined into a test then raises the very false positives the library had silenced.
  # GCC 13 keeps the pragmas.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${name} PRIVATE
      $<$<COMPILE_LANGUAGE:CXX>:-Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread>)
  endif()
  # The headers are C++; a C source of the program (a header's C check) goes without.
  foreach(source IN LISTS ARGN)
    if(source MATCHES "\\.c$")
      set_source_files_properties(${source} PROPERTIES SKIP_PRECOMPILE_HEADERS ON
        SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# vexor_test(name SOURCES ... [LIBS ...]): one GoogleTest executable, its cases registered in CTest.
function(vexor_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  vexor_warnings(${name})
  if("test_main_widgets" IN_LIST T_LIBS OR "test_main_xvfb" IN_LIST T_LIBS)
    target_link_libraries(${name} PRIVATE Qt6::Network Qt6::Test)
    _vexor_test_use_pch(${name} test_pch_widgets ${T_SOURCES})
  elseif("test_main" IN_LIST T_LIBS)
    target_link_libraries(${name} PRIVATE Qt6::Network)
    _vexor_test_use_pch(${name} test_pch_core ${T_SOURCES})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
