# Folidex: make run starts the program, make test runs every test. Both install what is missing.
BUILD      ?= build
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=

.PHONY: all deps configure build test run bench fuzz test-asan install package clean screenshots format format-check check-clang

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

fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B $(BUILD)-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFOLIDEX_BUILD_FUZZ=ON -DFOLIDEX_BUILD_TESTS=OFF -DFOLIDEX_BUILD_GUI=OFF >/dev/null
	@cmake --build $(BUILD)-fuzz -j $(JOBS)
	@echo "Fuzz targets are in $(BUILD)-fuzz/bin (fuzz_*); run one with its corpus folder from fuzz/corpus/."

test-asan: deps
	@cmake -S . -B $(BUILD)-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DFOLIDEX_SANITIZE=ON >/dev/null
	@cmake --build $(BUILD)-asan -j $(JOBS)
	@cd $(BUILD)-asan && LSAN_OPTIONS=suppressions=$(CURDIR)/tools/lsan.supp ctest --output-on-failure -j $(JOBS)

# Every page, dialog and prompt of the window at scale 1 and 2 under Xvfb, in $(BUILD)/screenshots/.
screenshots: deps configure
	@tools/screenshot.sh $(BUILD)

# The repository's formatting, by the pinned clang-format: format rewrites, format-check only looks.
format: deps
	@tools/format.sh
format-check: deps
	@tools/format.sh --check

# The whole build with clang as well, warnings as errors, so both compilers stay clean.
check-clang: deps
	@CC=clang CXX=clang++ cmake -S . -B $(BUILD)-clang -G Ninja -DCMAKE_BUILD_TYPE=Release -DFOLIDEX_WERROR=ON $(CMAKE_ARGS) >/dev/null
	@cmake --build $(BUILD)-clang -j $(JOBS)

clean:
	@rm -rf $(BUILD) $(BUILD)-bench $(BUILD)-fuzz $(BUILD)-asan $(BUILD)-clang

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
