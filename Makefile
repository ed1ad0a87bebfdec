# Front door of the build. `make run` starts the editor on ./data,
# `make test` builds and runs every test, `make asan` does the same under
# AddressSanitizer and UndefinedBehaviorSanitizer, `make bench` runs the
# index engine benchmark.

BUILD_DIR ?= build
ASAN_DIR  ?= build-asan
JOBS      ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all setup build run test asan bench format clean

all: build

setup:
	@tools/setup.sh

build: setup
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS) -- --no-print-directory

run: build
	@mkdir -p data
	@cd data && ../$(BUILD_DIR)/trivia-editor $(ARGS)

test: build
	@ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

asan: setup
	@cmake -S . -B $(ASAN_DIR) -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON >/dev/null
	@cmake --build $(ASAN_DIR) -j $(JOBS) -- --no-print-directory
	@ctest --test-dir $(ASAN_DIR) --output-on-failure -j $(JOBS)

# The killed-writer test at length: TRIVIA_CRASH_RUNS runs (500 unless
# set) instead of the suite's few.
.PHONY: crash-test
crash-test: build
	@TRIVIA_CRASH_RUNS=$${TRIVIA_CRASH_RUNS:-500} $(BUILD_DIR)/tests/table_tests --gtest_filter='CrashTest.*'

bench: build
	@$(BUILD_DIR)/btree_bench
	@$(BUILD_DIR)/search_bench

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR)
