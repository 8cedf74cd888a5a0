# A thin wrapper: installs what is missing, then the presets of
# CMakePresets.json (cmake --workflow --preset NAME and the like).
# Recipes use bash: checks read command output with <<<, never through a pipe into grep -q.
SHELL := /bin/bash
JOBS ?= $(shell nproc)
# The presets' builds and test runs take their parallel jobs from these.
export CMAKE_BUILD_PARALLEL_LEVEL := $(JOBS)
export CTEST_PARALLEL_LEVEL := $(JOBS)
FUZZ_SECONDS ?= 60

.PHONY: all deps configure build run test screenshot asan tsan fuzz vendor-check windows-check layering-check bench clean

all: build

deps:
	@bash scripts/deps.sh

build/CMakeCache.txt: | deps
	cmake --preset default

configure: deps build/CMakeCache.txt

build: configure
	cmake --build --preset default

run: build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "qx_synch needs a graphical display (neither DISPLAY nor WAYLAND_DISPLAY is set); run it on a desktop, or under a virtual one: xvfb-run -a make run"; \
	  exit 1; \
	fi
	build/ui/qx_synch

test: build
	ctest --preset default

screenshot: build
	xvfb-run -a -s "-screen 0 1280x900x24" build/tools/qx_synch_screenshot build/screenshot.png

# Checks CI runs besides the normal build, each in a build tree of its own.
asan:
	@bash scripts/deps.sh sanitizers
	cmake --workflow --preset asan

tsan:
	@bash scripts/deps.sh sanitizers
	cmake --workflow --preset tsan

fuzz:
	@bash scripts/deps.sh sanitizers
	cmake --preset fuzz -DQX_FUZZ_SECONDS=$(FUZZ_SECONDS)
	cmake --build --preset fuzz
	ctest --preset fuzz

# The program and the end-to-end test linked against a crate library given by
# path, here the stand-in built by the normal build.
vendor-check: build
	cmake --workflow --preset vendor

# A build without tests, and the layers kept apart (ui/ cannot reach zmksim/ or the functions).
layering-check: deps
	cmake --workflow --preset layering
	bash scripts/layering-check.sh build-layering

# The program for Windows: MinGW-w64 cross builds (Qt from Debian's source,
# cached outside the tree), tests, the real window and the installers under Wine.
windows-check:
	@bash scripts/deps.sh windows
	cmake --workflow --preset win64
	cmake --workflow --preset win32
	cmake --workflow --preset win32-stdcall

clean:
	rm -rf build build-asan build-tsan build-fuzz build-vendor build-bench \
	  build-win64 build-win32 build-win32-stdcall build-layering

# Release build of the benchmarks, then one table of every figure and its ratio.
bench:
	@bash scripts/deps.sh bench
	cmake --workflow --preset bench
	bash bench/run.sh build-bench
