# Our targets call rappelette_warnings(target); third-party code (GoogleTest) stays out of it.
function(rappelette_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                           -Wsign-conversion -Wnon-virtual-dtor -Wold-style-cast)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    # GCC 12 reports overlapping memcpy inside its own std::string at -O2 (a known false alarm).
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(RAPPELETTE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
