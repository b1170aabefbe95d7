# The two commands a new machine needs:
#   make run    install what is missing, build, and start the game
#   make test   install what is missing, build, and run the whole test suite
# Also: make check (the fast tiers of the suite, unit and window, in seconds),
# make test-sanitize (the suite under ASan and UBSan), make bench, make package,
# make format (the C++ files in the house style, and shellcheck's fixes to the scripts),
# make fuzz (the sound-file readers under libFuzzer, a minute each),
# make test-fresh (make test on a minimal Debian root built from nothing; needs root;
# SUITE=bookworm, the default, trixie or testing).
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
JOBS ?= $(shell nproc)
SUITE ?= bookworm

.PHONY: deps configure build run test check test-sanitize test-fresh fuzz bench package format clean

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

check: build
	scripts/run-tests $(BUILD) -L '^(unit|window)$$'

test-sanitize: deps
	cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHORSERACE_SANITIZE=ON
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	scripts/run-tests $(SANITIZE_BUILD)

test-fresh:
	scripts/test-fresh $(SUITE)

fuzz: deps
	JOBS=$(JOBS) scripts/fuzz $(FUZZ_BUILD)

bench: build
	scripts/bench $(BUILD)

package: deps
	JOBS=$(JOBS) scripts/package $(BUILD)

format: deps
	scripts/check-format --fix

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD)
