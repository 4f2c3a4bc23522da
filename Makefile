# make run: install what is missing, build, run nimbo on the built-in demo device.
# make test: the same set-up, then every test.
# make dos: the MS-DOS programs, build/dos/NIMBO.COM and build/dos/NIMBOPOL.COM.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test bench dos clean

all: build

deps:
	@scripts/install-dependencies.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@if [ -x $(BUILD_DIR)/nimbo ]; then exec $(BUILD_DIR)/nimbo; else exec $(BUILD_DIR)/nimbo-polled; fi

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure --timeout 300 -j $(JOBS)

dos: configure
	@cmake --build $(BUILD_DIR) --target dos

bench: build
	@scripts/run-benchmarks.sh $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR)
