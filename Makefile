# The two commands a person needs: `make run` and `make test`. Each installs what is missing first.
BUILD_DIR := build
WEB_DIR := build-web
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: run test build web deps deps-test configure screenshot bench asan fuzz package format clean

run: deps build
	./$(BUILD_DIR)/Sample

test: deps-test build web tests/web/node_modules/.package-lock.json
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
	cd $(WEB_DIR) && ctest --output-on-failure -j $(JOBS)

build: configure
	cmake --build --preset default -j $(JOBS)

# The page: index.html, Sample.js and Sample.wasm in build-web/, served as they are.
web: deps-test
	@test -f $(WEB_DIR)/CMakeCache.txt || cmake --preset web
	cmake --build --preset web -j $(JOBS)

# puppeteer-core for the page's tests, as the lock file pins it; it drives Debian's Chromium.
tests/web/node_modules/.package-lock.json: tests/web/package-lock.json
	cd tests/web && npm ci --no-audit --no-fund

configure:
	@test -f $(BUILD_DIR)/CMakeCache.txt || cmake --preset default

deps:
	@tools/install-deps run

deps-test:
	@tools/install-deps test

screenshot: deps-test build web tests/web/node_modules/.package-lock.json
	tests/xvfb/screenshot $(BUILD_DIR)/Sample docs/screenshot.png --toys
	node tests/web/screenshot.mjs $(WEB_DIR) docs/screenshot-web.png

bench: deps-test build web tests/web/node_modules/.package-lock.json
	./$(BUILD_DIR)/bench/sample_bench
	./$(BUILD_DIR)/bench/metafile_bench
	bench/startup $(BUILD_DIR)/Sample
	node bench/page.mjs $(WEB_DIR)

asan: deps-test
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	cd build-asan && ctest --output-on-failure -j $(JOBS)

fuzz: deps-test
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)

package: deps-test build
	cd $(BUILD_DIR) && cpack -G DEB

format:
	find app forms main_window tests tools bench -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR) $(WEB_DIR) build-asan build-fuzz
