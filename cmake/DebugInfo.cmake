# How much debug information a build with debug information carries. "full" (the default) is what
# -g gives; "lines" keeps only what stack traces need (functions, files and lines, inlined calls
# included), so sanitizer reports and crash traces read as before while compiles are faster. CI
# uses "lines": nobody steps through its builds in a debugger.
set(VEXOR_DEBUG_INFO "full" CACHE STRING "Debug information of Debug and RelWithDebInfo builds: full or lines")
set_property(CACHE VEXOR_DEBUG_INFO PROPERTY STRINGS full lines)
if(NOT VEXOR_DEBUG_INFO MATCHES "^(full|lines)$")
  message(FATAL_ERROR "VEXOR_DEBUG_INFO must be full or lines, not '${VEXOR_DEBUG_INFO}'")
endif()
if(VEXOR_DEBUG_INFO STREQUAL "lines")
  # Given after the configuration's own -g, so it takes its place.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options($<$<CONFIG:Debug,RelWithDebInfo>:-g1>)
  elseif(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_compile_options($<$<CONFIG:Debug,RelWithDebInfo>:-gline-tables-only>)
  endif()
endif()
