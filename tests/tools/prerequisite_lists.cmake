# The README shows the packages of the sets run, test, bench and dist as
# tools/prerequisites.sh lists them. Run as
#   cmake -DSOURCE_DIR=<the project's top> -P prerequisite_lists.cmake

file(READ "${SOURCE_DIR}/README.md" readme)
foreach(set run test bench dist)
  execute_process(COMMAND sh "${SOURCE_DIR}/tools/prerequisites.sh" --list ${set}
                  OUTPUT_VARIABLE packages OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "tools/prerequisites.sh --list ${set} failed")
  endif()
  string(FIND "${readme}" "| ${packages} |" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "README.md does not show the set ${set} as \"| ${packages} |\"")
  endif()
endforeach()
