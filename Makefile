# make run: install what is missing, build, run nimbo on the built-in demo device.
# make test: the same set-up, then every test.
# make dos: the MS-DOS programs, build/dos/NIMBO.COM and build/dos/NIMBOPOL.COM.
# make check-sanitizers: the unit and end-to-end tests built with ASan and UBSan, in build-sanitize/.
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
SANITIZE_FLAGS = -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test check-sanitizers bench dos clean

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

check-sanitizers: deps
	@cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  "-DCMAKE_C_FLAGS=$(SANITIZE_FLAGS)" "-DCMAKE_CXX_FLAGS=$(SANITIZE_FLAGS)" >/dev/null
	@cmake --build $(SANITIZE_DIR) -j $(JOBS)
	@JOBS=$(JOBS) scripts/check-sanitizers.sh $(SANITIZE_DIR)

dos: configure
	@cmake --build $(BUILD_DIR) --target dos

bench: build
	@scripts/run-benchmarks.sh $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR)
