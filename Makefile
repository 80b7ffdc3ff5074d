# The two commands of the README: `make run` and `make test`. Both install what is missing first.
BUILD      ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
BENCH_BUILD ?= build-bench
JOBS       ?= $(shell nproc)

# ccache shares objects between checkouts in different folders (CI builds a fresh clone).
export CCACHE_BASEDIR  := $(CURDIR)
export CCACHE_NOHASHDIR := 1
export CCACHE_SLOPPINESS := pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_MAXSIZE ?= 5G

CTEST_ENV = QT_QPA_PLATFORM=offscreen

.PHONY: run test deps build test-asan test-tsan bench clean format format-check install-desktop

# Builds only the application and the libraries it links, not the tests and benchmarks.
run: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j$(JOBS) --target vellorance
	$(BUILD)/app/vellorance

# One run of every test in parallel: the tests of the xvfb label each start an X server of their
# own (tests/support/with-own-xvfb.sh), the others run offscreen.
test: format-check build
	cd $(BUILD) && $(CTEST_ENV) ctest --output-on-failure -j$(JOBS) --timeout 300

deps:
	@scripts/install-deps

# Sources must match .clang-format; `make format` rewrites them.
format-check: deps
	@scripts/format

format: deps
	@scripts/format --fix

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j$(JOBS)

# Address and undefined-behaviour sanitizers over the tests that support them.
test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVL_SANITIZE=address,undefined
	cmake --build $(ASAN_BUILD) -j$(JOBS)
	cd $(ASAN_BUILD) && $(CTEST_ENV) ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  ctest --output-on-failure -j$(JOBS) -L sanitize

# ThreadSanitizer over the tests labelled tsan; only their programs are built.
test-tsan: deps
	cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVL_SANITIZE=thread
	cmake --build $(TSAN_BUILD) -j$(JOBS) --target tsan_tests
	cd $(TSAN_BUILD) && $(CTEST_ENV) TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$(CURDIR)/tests/tsan.supp \
	  ctest --output-on-failure -j$(JOBS) -L tsan

# The desktop entry and MIME types for this user (see scripts/install-desktop).
install-desktop: deps
	@scripts/install-desktop

# The benchmarks build in a folder of their own (VL_BENCH=ON), so `make test` never compiles them;
# the compiler cache shares every other object with $(BUILD).
bench: deps
	cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVL_BENCH=ON
	cmake --build $(BENCH_BUILD) -j$(JOBS) --target benchmarks
	@for b in $(BENCH_BUILD)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(BENCH_BUILD)
