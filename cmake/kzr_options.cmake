# What every target of the project is built with: the warnings, made errors
# by KZR_WERROR (off by default, so a packager's compiler of another version
# never fails the build on a new warning; the Makefile and CI turn it on).
# Besides the usual three, the warnings catch a name that hides another, a
# value narrowed or its sign changed without a cast that says so, a C cast,
# and a class hierarchy that deletes or overrides through the wrong door.
function(kzr_set_options target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic
    -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast
    -Wnon-virtual-dtor -Woverloaded-virtual)
  if(KZR_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
