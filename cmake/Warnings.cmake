# Our targets call rappelette_warnings(target); third-party code (GoogleTest) stays out of it.
function(rappelette_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                           -Wsign-conversion -Wnon-virtual-dtor -Wold-style-cast)
  if(RAPPELETTE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
