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

# Static analysis of the product code: clang-tidy (.clang-tidy) and cppcheck, both clean; the
# product and test sources exactly as clang-format (.clang-format) writes them; every file with
# CR LF line ends kept byte for byte by git (.gitattributes). clang-tidy reads the build's own
# commands, where GCC's link-time optimization asks for one object kind that clang has no flag for.
LINT_SOURCES = $(wildcard daily/*.cpp counter/*.cpp author/*.cpp versefile/*.cpp runtime/*.cpp platform/*.cpp)
FORMAT_SOURCES = $(shell find daily counter author versefile runtime platform tests fuzz bench \
                   -name '*.cpp' -o -name '*.h')
lint: deps all
	@echo "clang-format --dry-run --Werror (the sources of daily counter author versefile runtime platform tests fuzz bench)"
	@clang-format --dry-run --Werror $(FORMAT_SOURCES)
	@git ls-files --eol 2>/dev/null | awk '$$1 ~ /crlf|mixed/ && $$3 !~ /-text/ \
	  { print "CR LF line ends that git may convert (.gitattributes): " $$NF; found = 1 } END { exit found }'
	clang-tidy -p $(BUILD) --quiet --extra-arg=-Wno-ignored-optimization-argument $(LINT_SOURCES) 2>&1 | grep -v 'warnings generated' ; test $${PIPESTATUS[0]} -eq 0
	cppcheck --enable=warning,performance,portability --error-exitcode=1 --inline-suppr \
	  --std=c++20 --quiet -I . daily counter author versefile runtime platform

# Installs into $(DESTDIR)$(PREFIX) with folders 0755 and files 0644 (programs 0755) whatever
# the umask. The build remembers what went where: install_manifest.txt the files,
# install_folders.txt the folders this install created.
install: programs
	DESTDIR="$(if $(DESTDIR),$(abspath $(DESTDIR)))" cmake --install $(BUILD) --prefix "$(PREFIX)"

# Removes exactly what the last install put in place, under the DESTDIR it was given: its files,
# then the folders it created, deepest first, each only when empty (a file of yours in one keeps
# it). Folders that were there before, such as /usr/local/bin, stay.
uninstall:
	@test -f $(BUILD)/install_manifest.txt || { echo "Nothing to uninstall: $(BUILD)/install_manifest.txt is missing" >&2; exit 1; }
	@destdir=$$(cat $(BUILD)/install_destdir.txt 2>/dev/null || printf '%s' "$(DESTDIR)"); \
	while IFS= read -r file || [ -n "$$file" ]; do \
	  [ -n "$$file" ] || continue; file="$$destdir$$file"; \
	  if [ -e "$$file" ] || [ -L "$$file" ]; then echo "Removing $$file"; rm -f -- "$$file"; fi; \
	done < $(BUILD)/install_manifest.txt
	@if [ -f $(BUILD)/install_folders.txt ]; then \
	  LC_ALL=C sort -r $(BUILD)/install_folders.txt | while IFS= read -r folder; do \
	    [ -n "$$folder" ] && [ -d "$$folder" ] || continue; \
	    if rmdir -- "$$folder" 2>/dev/null; then echo "Removing $$folder/"; \
	    else echo "Keeping $$folder/: not empty"; fi; \
	  done; \
	fi
	@rm -f $(BUILD)/install_manifest.txt $(BUILD)/install_folders.txt $(BUILD)/install_destdir.txt

# Benchmarks against the tools a user would use instead, side by side, in a Release build of
# their own; BENCH_LARGE=1 adds the 1 GB counting case (several GB of temporary files).
# -Wno-error=restrict: GCC 12 at -O3 warns falsely inside std::string (GCC bug 105329).
bench: deps
	@test -f $(BENCH_BUILD)/build.ninja || cmake -S . -B $(BENCH_BUILD) -G Ninja \
	  -DCMAKE_BUILD_TYPE=Release -DPELLIX_BENCH=ON -DPELLIX_TESTS=OFF \
	  -DCMAKE_CXX_FLAGS=-Wno-error=restrict $(CMAKE_FLAGS)
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	python3 bench/run_bench.py --build $(BENCH_BUILD) $(BENCH_FLAGS)

# The Debian package, built from debian/ as a Debian maintainer builds it: the source as the
# clone holds it (tracked files and new ones, never build folders) is copied to
# $(PACKAGE_BUILD)/pellix-VERSION, and dpkg-buildpackage writes the source package, the .deb
# and its .changes next to that copy, in $(PACKAGE_BUILD)/. lintian then checks them all.
PACKAGE_VERSION = $(shell dpkg-parsechangelog -l debian/changelog -S Version 2>/dev/null)
package: deps-package
	@test -n "$(PACKAGE_VERSION)" || { echo "cannot read the version from debian/changelog" >&2; exit 1; }
	rm -rf $(PACKAGE_BUILD)
	mkdir -p $(PACKAGE_BUILD)/pellix-$(PACKAGE_VERSION)
	@if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then \
	  git ls-files -z --cached --others --exclude-standard | \
	    tar --null -T - --ignore-failed-read -cf - | tar -xf - -C $(PACKAGE_BUILD)/pellix-$(PACKAGE_VERSION); \
	else \
	  tar --exclude='./build*' --exclude=./.git -cf - . | tar -xf - -C $(PACKAGE_BUILD)/pellix-$(PACKAGE_VERSION); \
	fi
	cd $(PACKAGE_BUILD)/pellix-$(PACKAGE_VERSION) && dpkg-buildpackage -us -uc
	lintian --pedantic --fail-on error,warning,pedantic $(PACKAGE_BUILD)/pellix_$(PACKAGE_VERSION)_*.changes
	@ls -1 $(PACKAGE_BUILD)/*.deb

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD) $(PACKAGE_BUILD) $(BENCH_BUILD)
