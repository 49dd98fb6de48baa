# Thin wrapper around CMake; see the README. Every build here makes warnings
# errors (KZR_WERROR); a plain CMake build leaves them warnings. Each target
# first has tools/prerequisites.sh install what its set of packages lacks
# (silent when nothing does); `make windows` runs it with the set windows.
BUILD       ?= build
ASAN_BUILD  ?= build-asan
CLANG_BUILD ?= build-clang
RELEASE_BUILD ?= build-release
BENCH_BUILD ?= build-bench
FUZZ_BUILD  ?= build-fuzz
INSTALL_BUILD ?= build-install
WINDOWS_BUILD ?= build-windows
DIST_BUILD  ?= build-dist
DIST_WINDOWS_BUILD ?= build-dist-windows
TIDY_BUILD  ?= build-tidy
COVERAGE_BUILD ?= build-coverage
PREFIX      ?= /usr/local
JOBS        ?= $(shell nproc)
CMAKE_FLAGS ?= -DKZR_WERROR=ON
# Its messages name the make command to run again.
PREREQUISITES := tools/prerequisites.sh --again '$(strip make $(MAKECMDGOALS))'
CLANG_FORMAT ?= clang-format
CLANG_TIDY  ?= clang-tidy

.PHONY: all build run test test-fast test-asan test-clang test-release format-check tidy coverage bench install clean fuzz \
	windows test-windows dist

all: build

# The program, the sample node and the test suite.
build:
	$(PREREQUISITES) test
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKZR_TESTS=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

# Only the program and the sample node, in the same build directory: the
# tests stay configured there only where GoogleTest is installed.
run:
	$(PREREQUISITES) run
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  $$($(PREREQUISITES) --check googletest || echo -DKZR_TESTS=OFF) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target kzr sample_node
	./$(BUILD)/kzr $(BUILD)/sample_node

test-fast: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan:
	$(PREREQUISITES) test
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DKZR_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

test: test-fast test-asan

# The suite built with clang, optimised as a release is.
test-clang:
	$(PREREQUISITES) test clang
	cmake -S . -B $(CLANG_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(CLANG_BUILD) -j $(JOBS)
	ctest --test-dir $(CLANG_BUILD) --output-on-failure -j $(JOBS)

# The suite built with g++, optimised as a release is (-O3 finds warnings
# of its own).
test-release:
	$(PREREQUISITES) test
	cmake -S . -B $(RELEASE_BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(RELEASE_BUILD) -j $(JOBS)
	ctest --test-dir $(RELEASE_BUILD) --output-on-failure -j $(JOBS)

# Whether every source stands as .clang-format lays it out (the layout is
# clang-format 14's); it changes no file.
format-check:
	$(PREREQUISITES) format
	git ls-files 'src/*' 'tests/*' 'bench/*' 'tools/*' | grep -E '\.(cpp|h)$$' | \
	  xargs $(CLANG_FORMAT) --dry-run --Werror

# clang-tidy with the checks of .clang-tidy over every source of src/ that
# the Unix build compiles (its compile database names them; the build is
# configured, not built), and the headers of src/ they include. Prints the
# findings, or that there are none; any finding fails.
tidy:
	$(PREREQUISITES) tidy
	cmake -S . -B $(TIDY_BUILD) -DKZR_TESTS=OFF $(CMAKE_FLAGS) >/dev/null
	@sed -n 's|^ *"file": "\($(CURDIR)/src/.*\)",*$$|\1|p' $(TIDY_BUILD)/compile_commands.json | sort -u | \
	  xargs -P $(JOBS) -n 4 $(CLANG_TIDY) -p $(TIDY_BUILD) --quiet >$(TIDY_BUILD)/findings 2>$(TIDY_BUILD)/log; \
	  status=$$?; cat $(TIDY_BUILD)/findings; grep -v ' generated\.$$' $(TIDY_BUILD)/log; \
	  if [ $$status -eq 0 ]; then echo "tidy: no findings in $$(grep -c '"file": "$(CURDIR)/src/' $(TIDY_BUILD)/compile_commands.json) sources"; \
	  else echo "tidy: the findings above"; exit 1; fi

# The suite built with gcov's line counts and run, then the line coverage of
# src/ (the Unix build's sources), folder by folder and in all; it fails
# when the total is below COVERAGE_GOAL per cent.
COVERAGE_GOAL ?= 95
coverage:
	$(PREREQUISITES) coverage
	cmake -S . -B $(COVERAGE_BUILD) -DCMAKE_BUILD_TYPE=Debug -DKZR_COVERAGE=ON $(CMAKE_FLAGS)
	cmake --build $(COVERAGE_BUILD) -j $(JOBS)
	find $(COVERAGE_BUILD) -name '*.gcda' -delete
	ctest --test-dir $(COVERAGE_BUILD) --output-on-failure -j $(JOBS)
	tools/coverage_table.sh $(COVERAGE_BUILD) $(COVERAGE_GOAL) $(JOBS)

# The benchmarks, optimised, printed as one table (see BENCHMARKS.md).
bench:
	$(PREREQUISITES) bench
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DKZR_BENCH=ON -DKZR_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target kzr_bench
	./$(BENCH_BUILD)/bench/kzr_bench

# The libFuzzer targets, with clang; tests/fuzz/run_fuzzers.sh runs them.
fuzz:
	$(PREREQUISITES) fuzz
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKZR_FUZZ=ON -DKZR_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target kzr_fuzzers

# Only what is installed is built: optimised, without the test suite, and
# installed stripped.
install:
	$(PREREQUISITES) run
	cmake -S . -B $(INSTALL_BUILD) -DCMAKE_BUILD_TYPE=Release -DKZR_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(INSTALL_BUILD) -j $(JOBS) --target kzr
	cmake --install $(INSTALL_BUILD) --prefix $(PREFIX) --strip

# The Windows program, cross-built with mingw-w64: one static, stripped
# $(WINDOWS_BUILD)/kzr.exe (see the README, "On Windows").
WINDOWS_CMAKE = cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	-DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

windows:
	$(PREREQUISITES) windows
	$(WINDOWS_CMAKE)
	cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target kzr

# The Windows suite run under wine; then, from the Unix build, kzr.exe
# driven on wine's console in tmux and its script modes compared with the
# Unix program's. One wine prefix, made once, serves them all.
test-windows: build
	$(PREREQUISITES) windows
	$(WINDOWS_CMAKE)
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)
	cmake --build $(BUILD) -j $(JOBS) --target kzr_wine_tests
	KZR_WINDOWS_EXE=$(CURDIR)/$(WINDOWS_BUILD)/kzr.exe tests/windows/with_wine.sh sh -c \
	  'ctest --test-dir $(WINDOWS_BUILD) --output-on-failure -j $(JOBS) && $(BUILD)/tests/kzr_wine_tests'

# The release archives of the last commit, in dist/ (see the README,
# "Releases"): built in folders of their own from the source archive,
# optimised, so no test build and no uncommitted change gets in.
dist:
	$(PREREQUISITES) dist
	DIST_BUILD=$(DIST_BUILD) DIST_WINDOWS_BUILD=$(DIST_WINDOWS_BUILD) JOBS=$(JOBS) CMAKE_FLAGS='$(CMAKE_FLAGS)' \
	  tools/dist.sh dist

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(CLANG_BUILD) $(RELEASE_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD) $(INSTALL_BUILD) $(WINDOWS_BUILD) \
	  $(DIST_BUILD) $(DIST_WINDOWS_BUILD) dist $(TIDY_BUILD) $(COVERAGE_BUILD)
