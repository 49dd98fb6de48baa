# The fuzz targets in the ordinary test runner: each target file defines
# LLVMFuzzerTestOneInput, so each is compiled under a name of its own
# (kzr_fuzz_<target>), and replay_test.cpp runs every seed of
# corpus/<target>/ through it. Included by tests/CMakeLists.txt.
include(${CMAKE_CURRENT_LIST_DIR}/targets.cmake)

set(replayed ${KZR_FUZZ_TARGETS})
if(NOT WIN32)
  list(APPEND replayed ${KZR_FUZZ_TERMINAL_TARGETS})
endif()
foreach(target IN LISTS replayed)
  set(source ${CMAKE_CURRENT_LIST_DIR}/${target}_fuzzer.cpp)
  set_source_files_properties(${source} PROPERTIES COMPILE_DEFINITIONS LLVMFuzzerTestOneInput=kzr_fuzz_${target})
  target_sources(kzr_tests PRIVATE ${source})
endforeach()
target_sources(kzr_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/replay_test.cpp ${KZR_FUZZ_SUPPORT})
target_compile_definitions(kzr_tests PRIVATE KZR_FUZZ_CORPUS="${CMAKE_CURRENT_LIST_DIR}/corpus")
