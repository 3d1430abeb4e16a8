# The front door: every target configures and builds through CMake and Ninja.
SHELL := /bin/bash
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
PACKAGE_BUILD ?= build-package
BENCH_BUILD ?= build-bench
PREFIX ?= /usr/local
DESTDIR ?=
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps deps-build deps-package configure configure-tests programs run test test-sanitize \
        lint bench fuzz fuzz-smoke install uninstall package clean

# Everything the build directory is configured for: the programs, and the tests once `make test`
# has asked for them.
all: configure
	cmake --build $(BUILD) -j $(JOBS)

# Debian packages: everything (tests, sanitizers, lint, fuzzing, benchmarks), or only what
# building the programs, or the Debian package, needs.
deps:
	@tools/install-deps.sh all
deps-build:
	@tools/install-deps.sh build
deps-package:
	@tools/install-deps.sh package

# A new build directory is configured for the programs only, so that neither GoogleTest nor
# libvterm is needed to build, run or install them.
CONFIGURE = cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
configure:
	@test -f $(BUILD)/build.ninja || $(CONFIGURE) -DPELLIX_TESTS=OFF

# A build directory configured without the tests gets them here.
configure-tests:
	@grep -qx 'PELLIX_TESTS:BOOL=ON' $(BUILD)/CMakeCache.txt 2>/dev/null && test -f $(BUILD)/build.ninja \
	  || $(CONFIGURE) -DPELLIX_TESTS=ON

# The programs and what installing them takes (the CMake target `programs`), nothing else.
programs: deps-build configure
	cmake --build $(BUILD) -j $(JOBS) --target programs

# Shows a verse of the day from the sample verse file.
run: programs
	@$(BUILD)/pellix2 examples

test: deps configure-tests
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-sanitize: deps
	@test -f $(SANITIZE_BUILD)/build.ninja || CC=clang CXX=clang++ cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPELLIX_SANITIZE=ON -DPELLIX_LINE_SCAN=portable
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && ctest --output-on-failure -j $(JOBS)

# Each fuzz target runs FUZZ_SECONDS over its committed seeds (fuzz/corpus/<name>) and what it
# found before (build-fuzz/corpus/<name>); a finding stops the run and is kept in
# build-fuzz/findings. Paths are absolute: targets work in folders of their own.
FUZZ_TARGETS = $(patsubst fuzz/%_fuzzer.cpp,%,$(wildcard fuzz/*_fuzzer.cpp))
fuzz: deps
	@test -f $(FUZZ_BUILD)/build.ninja || CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELLIX_FUZZ=ON -DPELLIX_TESTS=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@set -e; root=$$(pwd); for target in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$target $(FUZZ_BUILD)/findings; \
	  echo "== fuzz_$$target for $(FUZZ_SECONDS) s"; \
	  $(FUZZ_BUILD)/fuzz_$$target -max_total_time=$(FUZZ_SECONDS) -max_len=4096 -timeout=10 \
	    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix=$$root/$(FUZZ_BUILD)/findings/$$target- \
	    $$root/$(FUZZ_BUILD)/corpus/$$target $$root/fuzz/corpus/$$target 2>&1 \
	    | grep -E '^(#[0-9]+ +(INITED|DONE)|stat::(number_of_executed_units|new_units_added|peak_rss_mb)|==[0-9]+==|SUMMARY|.*invariant failed|  [^ ])' ; \
	  test $${PIPESTATUS[0]} -eq 0; \
	done

# The fuzz targets for a short while each, as CI runs them.
fuzz-smoke:
	$(MAKE) fuzz FUZZ_SECONDS=10

# Static analysis of the product code: clang-tidy (.clang-tidy) and cppcheck, both clean.
LINT_SOURCES = $(wildcard daily/*.cpp counter/*.cpp author/*.cpp versefile/*.cpp runtime/*.cpp platform/*.cpp)
lint: deps all
	clang-tidy -p $(BUILD) --quiet $(LINT_SOURCES) 2>&1 | grep -v 'warnings generated' ; test $${PIPESTATUS[0]} -eq 0
	cppcheck --enable=warning,performance,portability --error-exitcode=1 --inline-suppr \
	  --std=c++20 --quiet -I . daily counter author versefile runtime platform

# Installs into $(DESTDIR)$(PREFIX); the build's install_manifest.txt remembers what went where.
install: programs
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# Removes exactly what the last install put in place (give the same DESTDIR), then our own folders (share/pellix,
# share/doc/pellix) once they are empty; shared folders such as bin stay.
uninstall:
	@test -f $(BUILD)/install_manifest.txt || { echo "Nothing to uninstall: $(BUILD)/install_manifest.txt is missing" >&2; exit 1; }
	@while IFS= read -r file || [ -n "$$file" ]; do \
	  case "$$file" in "$(DESTDIR)"/*) ;; *) file="$(DESTDIR)$$file";; esac; \
	  echo "Removing $$file"; rm -f -- "$$file"; \
	  dir=$$(dirname -- "$$file"); \
	  while case "$$dir" in */pellix|*/pellix/*) true;; *) false;; esac; do \
	    rmdir -- "$$dir" 2>/dev/null || break; dir=$$(dirname -- "$$dir"); \
	  done; \
	done < $(BUILD)/install_manifest.txt

# Benchmarks against the tools a user would use instead, side by side, in a Release build of
# their own; BENCH_LARGE=1 adds the 1 GB counting case (several GB of temporary files).
# -Wno-error=restrict: GCC 12 at -O3 warns falsely inside std::string (GCC bug 105329).
bench: deps
	@test -f $(BENCH_BUILD)/build.ninja || cmake -S . -B $(BENCH_BUILD) -G Ninja \
	  -DCMAKE_BUILD_TYPE=Release -DPELLIX_BENCH=ON -DPELLIX_TESTS=OFF \
	  -DCMAKE_CXX_FLAGS=-Wno-error=restrict $(CMAKE_FLAGS)
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	python3 bench/run_bench.py --build $(BENCH_BUILD) $(BENCH_FLAGS)

# A Debian package, built with Debian's own compiler and linker flags (hardening included).
package: deps-package
	@if [ ! -f $(PACKAGE_BUILD)/build.ninja ]; then \
	  export DEB_BUILD_MAINT_OPTIONS=hardening=+all; \
	  CXXFLAGS="$$(dpkg-buildflags --get CPPFLAGS) $$(dpkg-buildflags --get CXXFLAGS)" \
	  LDFLAGS="$$(dpkg-buildflags --get LDFLAGS)" \
	  cmake -S . -B $(PACKAGE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=None -DPELLIX_TESTS=OFF -DPELLIX_DEBIAN_PACKAGE=ON; \
	fi
	cmake --build $(PACKAGE_BUILD) -j $(JOBS) --target programs
	cd $(PACKAGE_BUILD) && cpack -G DEB
	@ls -1 $(PACKAGE_BUILD)/*.deb

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD) $(PACKAGE_BUILD) $(BENCH_BUILD)
