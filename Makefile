# Thin wrapper around CMake; see the README.
BUILD      ?= build
ASAN_BUILD ?= build-asan
BENCH_BUILD ?= build-bench
FUZZ_BUILD ?= build-fuzz
PREFIX     ?= /usr/local
JOBS       ?= $(shell nproc)

.PHONY: all build run test test-fast test-asan bench install clean fuzz

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/kzr $(BUILD)/sample_node

test-fast: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DKZR_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

test: test-fast test-asan

# The benchmarks, optimised, printed as one table (see BENCHMARKS.md).
bench:
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DKZR_BENCH=ON -DKZR_TESTS=OFF
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target kzr_bench
	./$(BENCH_BUILD)/bench/kzr_bench

# The libFuzzer targets, with clang; tests/fuzz/run_fuzzers.sh runs them.
fuzz:
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKZR_FUZZ=ON -DKZR_TESTS=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target kzr_fuzzers

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD)
