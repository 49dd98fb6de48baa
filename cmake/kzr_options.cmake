# What every target of the project is built with: the warnings, made errors
# by KZR_WERROR (off by default, so a packager's compiler of another version
# never fails the build on a new warning; the Makefile and CI turn it on).
function(kzr_set_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(KZR_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
