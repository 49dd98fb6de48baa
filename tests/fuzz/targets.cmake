# The fuzz targets, one <name>_fuzzer.cpp each with its seed corpus in
# corpus/<name>/, and what they share. Read by the fuzz build and by the
# test runner, which replays the seeds.
set(KZR_FUZZ_TARGETS loaders program keys script)
set(KZR_FUZZ_SUPPORT ${CMAKE_CURRENT_LIST_DIR}/fuzz_node.cpp)
# The targets that drive the terminal backend itself, with libvterm: not on
# Windows, whose display is the console.
set(KZR_FUZZ_TERMINAL_TARGETS writer)
set(KZR_FUZZ_TERMINAL_SUPPORT ${CMAKE_CURRENT_LIST_DIR}/../e2e/vterm_screen.cpp)
