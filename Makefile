# The two commands a new machine needs:
#   make run    install what is missing, build, and start the game
#   make test   install what is missing, build, and run the whole test suite
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: deps configure build run test bench package clean

deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) -G Ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/bin/horserace

test: build
	scripts/run-tests $(BUILD)

bench: build
	scripts/bench $(BUILD)

package: build
	scripts/package $(BUILD)

clean:
	rm -rf $(BUILD)
