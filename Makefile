# A thin wrapper: installs what is missing, then the usual cmake/ctest steps.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test screenshot clean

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

clean:
	rm -rf $(BUILD_DIR)
