# Top-level commands. `make help` (the default) lists them. Every target that builds first
# installs what is missing, so a fresh Debian 12 machine needs nothing but `make run` or
# `make test`.
BUILD      ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
WEB_BUILD  ?= build-web
WIN_BUILD  ?= build-win
WEB_PORT   ?= 8000
FUZZ_SECONDS ?= 60
JOBS       ?= $(shell nproc)
WEB_TARGETS ?=
WIN_TARGETS ?= wispvire windows_dist windows_packages wv_frame_script bare_win_frame
CMAKE_FLAGS ?= -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: help deps configure build run test check lint test-asan test-tsan fuzz bench clean install \
        package web serve-web windows release test-reproducible test-release
.DEFAULT_GOAL := help

help:
	@echo "Wispvire: make TARGET"
	@echo "  run         install what is missing, build, generate the media, start the game"
	@echo "  test        the same set-up, then every test (browser tests once 'make web' has run)"
	@echo "  check       build, then the unit tests alone (under a minute)"
	@echo "  lint        clang-format and clang-tidy over our code"
	@echo "  web         the browser build in $(WEB_BUILD)/dist;  serve-web  serves it on port $(WEB_PORT)"
	@echo "  windows     the Windows build (MinGW-w64) in $(WIN_BUILD)/dist, its .zip and its installer"
	@echo "  bench       speed and memory figures (docs/PERFORMANCE.md)"
	@echo "  test-asan   the tests under AddressSanitizer and UBSan;  test-tsan  audio under TSan"
	@echo "  fuzz        the file loaders under libFuzzer for FUZZ_SECONDS seconds each"
	@echo "  package     a .deb;  install  copies a build below PREFIX"
	@echo "  release     every download of this commit and their SHA256SUMS in release/<version>/"
	@echo "  test-reproducible  two release builds, elsewhere and at another time: same bytes?"
	@echo "  test-release  the newest release's files checked as a player gets them"
	@echo "  clean       removes every build folder"

deps:
	@bash scripts/deps.sh

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	cd $(BUILD)/dist && ./wispvire

test: build
	@test -f $(WEB_BUILD)/dist/wispvire.wasm.gz || echo "Browser tests (label web) skipped: no web build in $(WEB_BUILD); 'make web' builds it."
	@test -f $(WIN_BUILD)/dist/wispvire.exe || echo "Windows tests (label windows) skipped: no Windows build in $(WIN_BUILD); 'make windows' builds it."
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

check: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -L unit

# Our own sources: every C++ file the project keeps but the layer check's miniature tree.
LINT_SOURCES = $(shell git ls-files '*.cpp' '*.h' | grep -v '^tests/layers/')
# clang-tidy reads the native build's compile commands; the browser's and Windows' files are
# compiled only by their cross-compilers and are checked by clang-format alone.
LINT_TIDY_FILES = $(filter-out backends/web/% backends/windows/%,$(filter %.cpp,$(LINT_SOURCES)))

lint: configure
	@clang-format --dry-run --Werror $(LINT_SOURCES)
	run-clang-tidy -quiet -p $(BUILD) -j $(JOBS) $(addprefix $(CURDIR)/,$(LINT_TIDY_FILES)) \
	  > $(BUILD)/clang-tidy.log 2>&1 || { cat $(BUILD)/clang-tidy.log; exit 1; }
	@! grep -E '(warning|error):' $(BUILD)/clang-tidy.log || { echo "clang-tidy: warnings above"; exit 1; }
	@echo "lint: clean"

# The game for the browser in $(WEB_BUILD)/dist, a static folder any file server serves;
# its MEDIA tree comes from the native build. Debian's Emscripten needs Debian's acorn.
$(WEB_BUILD)/build.ninja: | deps
	NODE_PATH=/usr/share/nodejs emcmake cmake -S backends/web -B $(WEB_BUILD) -G Ninja \
	  -DWV_NATIVE_DIST=$(abspath $(BUILD))/dist

web: build $(WEB_BUILD)/build.ninja
	NODE_PATH=/usr/share/nodejs cmake --build $(WEB_BUILD) -j $(JOBS) $(if $(WEB_TARGETS),--target $(WEB_TARGETS))

serve-web: web
	@echo "Wispvire at http://localhost:$(WEB_PORT)/ (Ctrl+C stops the server)"
	cd $(WEB_BUILD)/dist && python3 -m http.server $(WEB_PORT)

# The game for 64-bit Windows in $(WIN_BUILD)/dist, cross-built with MinGW-w64 over the static
# libraries of scripts/windows-deps.sh (built once into $(WIN_BUILD)/deps), with the MEDIA tree
# and icon of the native build; then Wispvire-<version>-win64.zip and -setup.exe beside it.
$(WIN_BUILD)/build.ninja: | deps
	JOBS=$(JOBS) bash scripts/windows-deps.sh $(WIN_BUILD)/deps
	cmake -S backends/windows -B $(WIN_BUILD) -G Ninja \
	  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake \
	  -DWV_DEPS_PREFIX=$(abspath $(WIN_BUILD))/deps -DWV_NATIVE_DIST=$(abspath $(BUILD))/dist

windows: build $(WIN_BUILD)/build.ninja
	JOBS=$(JOBS) bash scripts/windows-deps.sh $(WIN_BUILD)/deps
	cmake --build $(WIN_BUILD) -j $(JOBS) --target $(WIN_TARGETS)

$(ASAN_BUILD)/build.ninja: | deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DWV_SANITIZE=ON

test-asan: deps $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	# The end-to-end and install tests drive the shipped binary; under the sanitizers it
	# starts and exits too slowly for a player's timings, so they run in `make test` only.
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) -LE 'e2e|install|windows'

# The audio tests and a short soak with ThreadSanitizer; SDL's dummy driver gives the
# mixer a real audio thread.
$(TSAN_BUILD)/build.ninja: | deps
	cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWV_TSAN=ON

test-tsan: deps $(TSAN_BUILD)/build.ninja
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target wispvire_tests wispvire_desktop_tests
	WV_SOAK_ROUNDS=5 ctest --test-dir $(TSAN_BUILD) --output-on-failure -R 'Audio|Soak'

# Builds the libFuzzer targets with clang and runs each for FUZZ_SECONDS seconds; the seed
# corpus takes the generated MEDIA of $(BUILD) when it exists.
$(FUZZ_BUILD)/build.ninja: | deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DWV_FUZZ=ON -DWV_BUILD_TESTS=OFF

fuzz: deps $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_all
	FUZZ_SECONDS=$(FUZZ_SECONDS) bash fuzz/run.sh $(FUZZ_BUILD)

# Prints every figure, then a summary of one `name: value` line per ratio.
bench: build
	cd $(BUILD)/dist && ../bench/wispvire_bench --benchmark_min_time=0.3

# Copies an existing build into PREFIX (default /usr/local), below DESTDIR if set;
# run `make build` first, so that `sudo make install` builds nothing as root.
install:
	@test -f $(BUILD)/cmake_install.cmake || { echo "no build in $(BUILD): run 'make build' first"; exit 1; }
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) $(if $(PREFIX),--prefix "$(PREFIX)")

# Builds, then makes $(BUILD)/wispvire_<version>_<arch>.deb.
package: build
	cd $(BUILD) && cpack -G DEB

# Every download of this commit, built from its source archive, into release/<version>/:
# the .deb, the Windows zip and installer, the browser's site, the source, and SHA256SUMS.
# Refuses uncommitted changes unless ALLOW_DIRTY=1. See scripts/release.sh.
release: deps
	JOBS=$(JOBS) bash scripts/release.sh

# Two release builds of this commit (the second elsewhere, the clock shifted, another user
# name and umask) must give the same bytes; diffoscope explains any difference.
test-reproducible: deps
	@bash scripts/deps.sh --reproducible
	JOBS=$(JOBS) bash scripts/test-reproducible.sh

# The newest release's files as a player gets them (see scripts/test-release.sh); uses the
# native build's test programs.
test-release: build
	BUILD=$(BUILD) bash scripts/test-release.sh

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD) $(WEB_BUILD) $(WIN_BUILD)
