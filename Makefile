# Front door of the build. `make run` starts the editor on ./data,
# `make test` builds and runs every test, `make asan` does the same under
# AddressSanitizer and UndefinedBehaviorSanitizer, `make bench` runs the
# index engine benchmark. `make install` (PREFIX=/usr/local, DESTDIR
# honoured), `make uninstall` and `make package` (a Debian package) are
# described in the README.

BUILD_DIR ?= build
ASAN_DIR  ?= build-asan
JOBS      ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX    ?= /usr/local

.PHONY: all setup build run test asan bench format clean install uninstall package fuzz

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

# The fuzz targets (clang's libFuzzer) for FUZZ_SECONDS each (60 unless
# set), in $(FUZZ_DIR); not part of make test.
FUZZ_DIR     ?= build-fuzz
FUZZ_SECONDS ?= 60
fuzz: setup
	@cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFUZZ=ON \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target journal_recovery_fuzz -- --no-print-directory
	@mkdir -p $(FUZZ_DIR)/corpus/journal_recovery
	@$(FUZZ_DIR)/journal_recovery_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=8192 \
	  $(FUZZ_DIR)/corpus/journal_recovery

# The killed-writer test at length: TRIVIA_CRASH_RUNS runs (500 unless
# set) instead of the suite's few.
.PHONY: crash-test
crash-test: build
	@TRIVIA_CRASH_RUNS=$${TRIVIA_CRASH_RUNS:-500} $(BUILD_DIR)/tests/table_tests --gtest_filter='CrashTest.*'

install: build
	@DESTDIR=$(DESTDIR) cmake --install $(BUILD_DIR) --prefix $(PREFIX)

uninstall:
	@DESTDIR=$(DESTDIR) cmake -DBUILD_DIR=$(abspath $(BUILD_DIR)) -DPREFIX=$(PREFIX) \
	  -P cmake/uninstall.cmake

# The .deb goes to $(BUILD_DIR)/; its name is printed last.
package: build
	@cd $(BUILD_DIR) && cpack -G DEB

bench: build
	@$(BUILD_DIR)/btree_bench
	@$(BUILD_DIR)/search_bench
	@$(BUILD_DIR)/import_bench

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) $(FUZZ_DIR)
