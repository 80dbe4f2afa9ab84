# Precompiled headers: the system headers many sources of a target share, parsed once per build.
option(VEXOR_PCH "Precompile the system headers that many sources share" ON)

# ccache caches a compile that makes or uses a precompiled header only when told to ignore the
# header's macros and time stamps, and Clang's header only without its inputs' time stamps.
function(vexor_pch_cacheable target)
  if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
      "${CMAKE_COMMAND};-E;env;CCACHE_SLOPPINESS=pch_defines,time_macros;${CMAKE_CXX_COMPILER_LAUNCHER}")
  endif()
  target_compile_options(${target} PRIVATE
    $<$<CXX_COMPILER_ID:Clang>:SHELL:-Xclang -fno-pch-timestamp>)
endfunction()

# vexor_precompile(target header): the target's C++ sources start from `header` precompiled.
# Only where the compiler keeps the headers' own "#pragma GCC diagnostic" in a precompiled header
# (Clang, GCC 13 and later): GCC 12 forgets the pragmas libstdc++ puts around char_traits, and the
# program's own code keeps every warning.
function(vexor_precompile target header)
  if(NOT VEXOR_PCH OR
     (CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13))
    return()
  endif()
  target_precompile_headers(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${header}>)
  vexor_pch_cacheable(${target})
endfunction()
