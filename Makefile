# Folidex: make run starts the program, make test runs every test. Both install what is missing.
BUILD      ?= build
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=

.PHONY: all deps configure build test run bench clang-build check-clang test-asan fuzz fuzz-check fuzz-explore install \
        package clean screenshots format format-check readme guide-pictures

all: build

deps:
	@tools/deps.sh

configure:
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_ARGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: deps build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

run: deps build
	@tools/run.sh $(BUILD)

bench: deps
	@cmake -S . -B $(BUILD)-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DFOLIDEX_BUILD_BENCH=ON -DFOLIDEX_BUILD_TESTS=OFF -DFOLIDEX_BUILD_GUI=OFF >/dev/null
	@cmake --build $(BUILD)-bench -j $(JOBS)
	@tools/bench.sh $(BUILD)-bench

# One clang build, $(BUILD)-clang, serves three checks: the whole tree with warnings as errors
# (check-clang), the whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer
# (test-asan), and the libFuzzer targets (fuzz), whose coverage hooks the rest of the build carries too.
# Optimised lightly with line tables: quick to build, quick to run, stack traces with lines.
CLANG_BUILD = $(BUILD)-clang
clang-build: deps
	@CC=clang CXX=clang++ cmake -S . -B $(CLANG_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	    -DCMAKE_C_FLAGS_DEBUG="-O1 -gline-tables-only" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only" \
	    -DFOLIDEX_WERROR=ON -DFOLIDEX_BUILD_FUZZ=ON $(CMAKE_ARGS) >/dev/null
	@cmake --build $(CLANG_BUILD) -j $(JOBS)

check-clang: clang-build

test-asan: clang-build
	@cd $(CLANG_BUILD) && LSAN_OPTIONS=suppressions=$(CURDIR)/tools/lsan.supp ctest --output-on-failure -j $(JOBS)

fuzz: clang-build
	@echo "Fuzz targets are in $(CLANG_BUILD)/bin (fuzz_*): make fuzz-check runs each a fixed number of times;"
	@echo "make fuzz-explore FUZZ_SECONDS=600 runs each with a random seed, keeping what it finds in fuzz/regressions."

# Every fuzz target from its corpus and regressions with a fixed seed and number of runs: the same
# answer on every machine (CI runs it).
fuzz-check: fuzz
	@tools/fuzz-run.sh --check $(CLANG_BUILD)

FUZZ_SECONDS ?= 300
fuzz-explore: fuzz
	@tools/fuzz-run.sh --explore $(FUZZ_SECONDS) $(CLANG_BUILD)

# Every page, dialog and prompt of the window under Xvfb, in $(BUILD)/screenshots/: at the screen scales
# SCALES (1 2) and the desktop font sizes FONTS in points (9), e.g. make screenshots FONTS="9 20".
SCALES ?= 1 2
FONTS  ?= 9
screenshots: deps configure
	@tools/screenshot.sh $(BUILD) $(BUILD)/screenshots "$(SCALES)" "$(FONTS)"

# The README's sections that the user guide holds, copied from docs/guide.md (the test docs.readme checks
# them); the guide's pictures taken again from the window (after its look changed).
readme:
	@python3 tools/guide/readme.py docs/guide.md README.md
guide-pictures: deps configure
	@tools/guide/pictures.sh $(BUILD)

# The repository's formatting, by the pinned clang-format: format rewrites, format-check only looks.
format: deps
	@tools/format.sh
format-check: deps
	@tools/format.sh --check

clean:
	@rm -rf $(BUILD) $(BUILD)-bench $(BUILD)-clang

# Folidex.dll cross-built with mingw-w64 and exercised under Wine; installs the cross compiler and Wine.
.PHONY: windows-check
windows-check:
	@JOBS=$(JOBS) tests/windows/check.sh $(BUILD)-windows

# make install [PREFIX=/usr/local]: programs, manual pages, the desktop's entries and the icon
# (DESTDIR is honoured).
# make package: a .deb in $(BUILD)/ that pulls in its runtime dependencies, checked by lintian.
install: build
	@cmake --install $(BUILD) $(if $(PREFIX),--prefix $(PREFIX))

package: deps build
	@rm -f $(BUILD)/folidex_*.deb
	@cd $(BUILD) && cpack -G DEB
	@lintian --fail-on error,warning $(BUILD)/folidex_*.deb
