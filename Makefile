# The two commands of the README:
#   make run   sets everything up, builds, and runs the program's main job
#   make test  sets everything up, builds with warnings as errors, runs every test,
#              then every fuzz target for 10 seconds (scripts/fuzz.sh)
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: setup configure build run test clean

setup:
	./scripts/setup.sh

configure: setup
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELO_WERROR=ON

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./scripts/demo.sh $(BUILD) out

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600
	./scripts/fuzz.sh --seconds 10

clean:
	rm -rf $(BUILD)
