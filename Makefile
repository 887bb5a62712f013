# The two commands a person needs: `make run` and `make test`. Each installs what is missing first.
BUILD_DIR := build
WEB_DIR := build-web
WINDOWS_DIR := build-windows
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: run test orca build web windows package-windows deps deps-test configure screenshot bench asan fuzz fuzz-build package format clean

# The program alone, one line per step; a failing step shows its output in full.
run: deps
	@test -f $(BUILD_DIR)/CMakeCache.txt || tools/quiet-step "Configuring $(BUILD_DIR)/" cmake --preset default
	@tools/quiet-step "Building $(BUILD_DIR)/Sample" cmake --build --preset default --target Sample -j $(JOBS)
	@echo "Starting $(BUILD_DIR)/Sample"
	@./$(BUILD_DIR)/Sample

# Configured afresh, so that what deps-test has just installed (GoogleTest after a `make run`)
# is found, then everything is built: the program, and the web page with its suites. The tree
# is built with clang too (the fuzz tree), whose warnings GCC does not give.
test: deps-test web windows fuzz-build tests/web/node_modules/.package-lock.json
	cmake --preset default
	cmake --build --preset default -j $(JOBS)
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) -LE orca
	cd $(WEB_DIR) && ctest --output-on-failure -j $(JOBS)
	cd $(WINDOWS_DIR) && ctest --output-on-failure -j $(JOBS)

build: configure
	cmake --build --preset default -j $(JOBS)

# The page in build-web/, served as it is: index.html, Sample.js, Sample.wasm, the manifest,
# the icon and the service worker; Sample.html beside them for opening from disk.
web: deps-test
	@test -f $(WEB_DIR)/CMakeCache.txt || cmake --preset web
	cmake --build --preset web -j $(JOBS)

# puppeteer-core for the page's tests, as the lock file pins it; it drives Debian's Chromium.
tests/web/node_modules/.package-lock.json: tests/web/package-lock.json
	cd tests/web && npm ci --no-audit --no-fund

# Sample.exe and the Windows suites, cross-built with MinGW-w64 into build-windows/; the
# suites run under Wine (make test runs them).
windows: deps-test
	cmake --preset windows
	cmake --build --preset windows -j $(JOBS)

# Sample.exe's installer (build-windows/Sample-1.00.msi, with wixl) and a zip of it alone.
package-windows: windows
	cmake --build --preset windows --target package_windows

configure:
	@test -f $(BUILD_DIR)/CMakeCache.txt || cmake --preset default

deps:
	@tools/install-deps run

deps-test:
	@tools/install-deps test

screenshot: deps-test build web windows tests/web/node_modules/.package-lock.json
	tests/xvfb/screenshot $(BUILD_DIR)/Sample docs/screenshot.png --toys
	tests/xvfb/screenshot-events $(BUILD_DIR)/Sample docs/screenshot-events.png
	tests/win32/wine-prefix make $(CURDIR)/$(WINDOWS_DIR)/wine-prefix
	tests/win32/screenshot $(WINDOWS_DIR) docs/screenshot-windows.png
	node tests/web/screenshot.mjs $(WEB_DIR) docs/screenshot-web.png docs/screenshot-phone.png
	node tests/web/screenshot-events.mjs $(WEB_DIR) docs/screenshot-web-events.png

bench: deps-test build web windows tests/web/node_modules/.package-lock.json
	./$(BUILD_DIR)/bench/sample_bench
	./$(BUILD_DIR)/bench/metafile_bench
	xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" ./$(BUILD_DIR)/bench/textbox_bench
	-bench/startup $(BUILD_DIR)/Sample  # a missed target is said, and the others still run
	bench/accessibility $(BUILD_DIR)/Sample $(BUILD_DIR)/tests/atspi/bell_watch
	-bench/events $(BUILD_DIR)/Sample  # the events window's CPU beside the ball alone
	node bench/page.mjs $(WEB_DIR)
	cmake --build --preset windows --target package_windows
	-bench/windows $(WINDOWS_DIR)  # Sample.exe under Wine against plain Win32; says what it missed

# What Orca itself says for the window, step by step. Not in make test: under a fully loaded
# machine Orca now and then falls silent for longer than any wait; the screen-reader tests of
# make test (tests/atspi) make the same calls through pyatspi.
orca: deps-test build web
	cd $(BUILD_DIR) && ctest --output-on-failure -L orca

asan: deps-test
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	cd build-asan && ctest --output-on-failure -j $(JOBS)

# Builds the fuzzers with clang and runs each for a while from its seeds; a finding fails.
fuzz: fuzz-build
	cmake --build --preset fuzz --target run_fuzzers

# The whole tree with clang, sanitizers and the fuzzers, warnings as errors, into build-fuzz/.
fuzz-build: deps-test
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)

package: deps-test build
	cd $(BUILD_DIR) && cpack -G DEB

format:
	tools/format

clean:
	rm -rf $(BUILD_DIR) $(WEB_DIR) $(WINDOWS_DIR) build-asan build-fuzz
