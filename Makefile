# A thin wrapper: installs what is missing, then the usual cmake/ctest steps.
# Recipes use bash: checks read command output with <<<, never through a pipe into grep -q.
SHELL := /bin/bash
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test screenshot asan tsan fuzz vendor-check windows-check layering-check bench clean

all: build

deps:
	@bash scripts/deps.sh

$(BUILD_DIR)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

configure: deps $(BUILD_DIR)/CMakeCache.txt

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "qx_synch needs a graphical display (neither DISPLAY nor WAYLAND_DISPLAY is set); run it on a desktop, or under a virtual one: xvfb-run -a make run"; \
	  exit 1; \
	fi
	$(BUILD_DIR)/ui/qx_synch

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

screenshot: build
	xvfb-run -a -s "-screen 0 1280x900x24" $(BUILD_DIR)/tools/qx_synch_screenshot $(BUILD_DIR)/screenshot.png

# Checks CI runs besides the normal build, each in a build tree of its own.
# _GLIBCXX_ASSERTIONS: the standard library checks its own preconditions (bounds, std::clamp's range).
SANITIZE_FLAGS := -fno-omit-frame-pointer -fno-sanitize-recover=all -g -D_GLIBCXX_ASSERTIONS
TSAN_TESTS := zmksim_tests cratecontroller_tests controller_e2e_tests library_e2e_tests form_e2e_tests
FUZZ_SECONDS ?= 60

asan:
	@bash scripts/deps.sh sanitizers
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
	  "-DCMAKE_CXX_FLAGS=-fsanitize=address,undefined $(SANITIZE_FLAGS)"
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ctest --output-on-failure -j $(JOBS) -E '^(install_layout|debian_package|debian_packages_reproducible)$$'

tsan:
	@bash scripts/deps.sh sanitizers
	cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
	  "-DCMAKE_CXX_FLAGS=-fsanitize=thread $(SANITIZE_FLAGS)"
	cmake --build build-tsan -j $(JOBS) --target $(TSAN_TESTS)
	cd build-tsan && TSAN_OPTIONS="suppressions=$(CURDIR)/tests/tsan.supp halt_on_error=1" \
	  ctest --output-on-failure -j $(JOBS) -L tsan

fuzz:
	@bash scripts/deps.sh sanitizers
	cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DQX_FUZZ=ON \
	  "-DCMAKE_CXX_FLAGS=-fsanitize=address,undefined,fuzzer-no-link $(SANITIZE_FLAGS)"
	cmake --build build-fuzz -j $(JOBS) --target controller_fuzz
	rm -rf build-fuzz/corpus && mkdir -p build-fuzz/corpus && cp fuzz/corpus/* build-fuzz/corpus/
	cd build-fuzz && ./fuzz/controller_fuzz -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	  -artifact_prefix=$(CURDIR)/build-fuzz/ corpus ../fuzz/corpus

# The program and the end-to-end test linked against a crate library given by
# path, here the stand-in built by the normal build.
vendor-check: build
	cmake -S . -B build-vendor -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DZMKAPI_LIBRARY=$(CURDIR)/$(BUILD_DIR)/libzmkapi.so
	cmake --build build-vendor -j $(JOBS) --target qx_synch library_e2e_tests
	grep -q "$(CURDIR)/$(BUILD_DIR)/libzmkapi.so" <<<"$$(ldd build-vendor/tests/library_e2e_tests)"
	grep -q "$(CURDIR)/$(BUILD_DIR)/libzmkapi.so" <<<"$$(ldd build-vendor/ui/qx_synch)"
	test ! -e build-vendor/libzmkapi.so
	cd build-vendor && ctest --output-on-failure -R '^LibraryE2E'

# A build without tests, and the layers kept apart (ui/ cannot reach zmksim/ or the functions).
layering-check: deps
	bash scripts/layering-check.sh $(JOBS)

# The program for Windows: MinGW-w64 cross builds (Qt from Debian's source,
# cached outside the tree), tests, the real window and the installers under Wine.
windows-check:
	@bash scripts/deps.sh windows
	bash scripts/windows-check.sh $(JOBS)

clean:
	rm -rf $(BUILD_DIR) build-asan build-tsan build-fuzz build-vendor build-bench \
	  build-win64 build-win32 build-win32-stdcall build-win64-qt build-win32-qt build-layering

# Release build of the benchmarks, then one table of every figure and its ratio.
bench:
	@bash scripts/deps.sh bench
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQX_BENCH=ON
	cmake --build build-bench -j $(JOBS) --target bench_window bench_startup bench_watch
	bash bench/run.sh build-bench
