# Our own code is built with these warnings; third-party headers come in as system includes.
# They are errors only with VEXOR_WERROR (the presets and CI), so that a user's or packager's
# build with another compiler or level of optimisation is not stopped by a new warning.
function(vexor_warnings target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE
      -Wall -Wextra -Wpedantic -Wshadow -Wcast-align -Wimplicit-fallthrough -Wformat=2
      $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor -Woverloaded-virtual>
      $<$<BOOL:${VEXOR_WERROR}>:-Werror>)
  endif()
endfunction()
