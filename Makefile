# The front door: every target configures and builds through CMake and Ninja.
SHELL := /bin/bash
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure run test test-sanitize lint bench fuzz install uninstall package clean

all: configure
	cmake --build $(BUILD) -j $(JOBS)

deps:
	@tools/install-deps.sh

configure:
	@test -f $(BUILD)/build.ninja || cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

# Shows a verse of the day from the sample verse file.
run: all
	@$(BUILD)/pellix2 examples

test: deps all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-sanitize: deps
	@test -f $(SANITIZE_BUILD)/build.ninja || CC=clang CXX=clang++ cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPELLIX_SANITIZE=ON
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && ctest --output-on-failure -j $(JOBS)

# Static analysis of the product code: clang-tidy (.clang-tidy) and cppcheck, both clean.
LINT_SOURCES = $(wildcard daily/*.cpp counter/*.cpp runtime/*.cpp platform/*.cpp)
lint: deps all
	clang-tidy -p $(BUILD) --quiet $(LINT_SOURCES) 2>&1 | grep -v 'warnings generated' ; test $${PIPESTATUS[0]} -eq 0
	cppcheck --enable=warning,performance,portability --error-exitcode=1 --inline-suppr \
	  --std=c++20 --quiet -I . daily counter runtime platform

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD)
