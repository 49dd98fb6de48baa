# The README's table has a row for every set of tools/prerequisites.sh,
# and shows the packages of the sets run, test and bench as it lists them.
# Run as
#   cmake -DSOURCE_DIR=<the project's top> -P prerequisite_lists.cmake

file(READ "${SOURCE_DIR}/README.md" readme)
execute_process(COMMAND sh "${SOURCE_DIR}/tools/prerequisites.sh" --sets
                OUTPUT_VARIABLE sets OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR sets STREQUAL "")
  message(FATAL_ERROR "tools/prerequisites.sh --sets failed")
endif()
string(REPLACE "\n" ";" sets "${sets}")
foreach(set IN LISTS sets)
  string(FIND "${readme}" "\n| `${set}`" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "README.md has no row for the set ${set}, \"| `${set}`...\"")
  endif()
endforeach()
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
