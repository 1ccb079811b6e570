# Quillet: `make run` builds and starts the program, `make test` builds and runs every test.
# Every step runs only when its inputs changed, so `make run` on a built, unchanged checkout
# starts the program at once, and it never builds what only the tests need.
SHELL := /bin/bash
.DEFAULT_GOAL := run

OUT := out
STAMPS := $(OUT)/.stamps
NPM_STAMP := node_modules/.installed-from-lock
DEPS_STAMP := $(STAMPS)/deps

# What the UI builds are made from; `find` runs once per make, in a few milliseconds.
UI_INPUTS := $(shell find ui static -type f 2>/dev/null) svelte.config.js vite.config.ts tsconfig.json package.json
APP_UI_STAMP := $(STAMPS)/ui-app
TEST_UI_STAMP := $(STAMPS)/ui-test
# A build folder deleted by hand is rebuilt even though its stamp is newer than the sources.
rebuild_if_missing = $(if $(wildcard $(1)/index.html),,FORCE)

FORCE:
FUZZ_SECONDS ?= 60

.PHONY: run test bench fuzz test-sanitize deps ui ui-test native native-test configure test-native test-ui test-web test-desktop test-package package release clean

deps: $(DEPS_STAMP)
$(DEPS_STAMP): scripts/install-deps.sh
	@bash scripts/install-deps.sh
	@mkdir -p $(STAMPS) && touch $@

# npm ci only when the lockfile changed since the last install.
$(NPM_STAMP): package-lock.json | $(DEPS_STAMP)
	npm ci --no-audit --no-fund
	@touch $@

# The shipped UI, and the test build's (its product web site is a local test server).
$(APP_UI_STAMP): $(UI_INPUTS) config/settings.json $(NPM_STAMP) $(call rebuild_if_missing,build)
	npm run build
	@mkdir -p $(STAMPS) && touch $@
$(TEST_UI_STAMP): $(UI_INPUTS) config/settings.test.json $(NPM_STAMP) $(call rebuild_if_missing,build-test)
	npm run build:test
	@mkdir -p $(STAMPS) && touch $@
ui: $(APP_UI_STAMP)
ui-test: $(TEST_UI_STAMP)

# CMake configures once; later builds re-check their own inputs.
configure: $(OUT)/build.ninja
$(OUT)/build.ninja: | $(APP_UI_STAMP)
	cmake -S . -B $(OUT) -G Ninja

# The program a user runs: the shipped UI and the executable, nothing for the tests.
native: $(APP_UI_STAMP) $(OUT)/build.ninja
	@cmake --build $(OUT) --target quillet

# Everything the tests need: both programs, the unit tests and the benchmark tools.
native-test: $(APP_UI_STAMP) $(TEST_UI_STAMP) $(OUT)/build.ninja
	cmake --build $(OUT)

run:
	@if [[ -z "$${DISPLAY:-}" && -z "$${WAYLAND_DISPLAY:-}" ]]; then \
	  echo "make run: no display here (DISPLAY and WAYLAND_DISPLAY are unset); run it under Xvfb instead: xvfb-run -a make run (Xvfb is the Debian package xvfb)"; \
	  exit 1; \
	fi
	@$(MAKE) --no-print-directory native
	./$(OUT)/quillet

test: native-test
	@$(MAKE) --no-print-directory test-native test-ui test-web test-desktop test-package

test-native:
	ctest --test-dir $(OUT) --output-on-failure

test-ui:
	npm run check
	npm run test:unit
	npx vitest run --config bench/vitest.config.mjs

test-web:
	npm run test:web

test-desktop:
	bash tests/e2e/desktop/run.sh

# The Debian package of the packaged build (which the package manager updates): dist/quillet_<version>_amd64.deb.
package: native
	python3 tools/release/release.py package

# The package, and the signed portable edition (which updates itself) with the release manifests in
# dist/downloads/. QUILLET_MINISIGN_KEY names the secret key; see README, "Release keys".
release: native
	QUILLET_SELF_UPDATE=1 QUILLET_UI_OUT=build-portable QUILLET_KIT_DIR=.svelte-kit-portable npx vite build
	cmake -S . -B $(OUT) -G Ninja -DQUILLET_PORTABLE=ON
	cmake --build $(OUT) --target quillet-portable
	python3 tools/release/release.py release

# Packages what `make native` built (as `make package` does after its build) and checks the package.
test-package:
	bash tests/package/run.sh

bench: native-test
	cmake --build $(OUT) --target quillet quillet_bench_floor
	python3 bench/startup_memory.py
	node bench/alert_lateness.mjs
	node bench/web_alert_lateness.mjs
	node bench/floor_fanout.mjs

# The program and its unit tests under AddressSanitizer and UndefinedBehaviorSanitizer: the unit
# tests, then one end-to-end pass over the real program. Leak reports are kept for the unit tests;
# the program's are off, since the toolkit keeps its one-time allocations until exit.
test-sanitize: $(APP_UI_STAMP) $(NPM_STAMP)
	cmake -S . -B out-sanitize -G Ninja -DQUILLET_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build out-sanitize --target quillet quillet_native_tests quillet_floor_server_tests
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir out-sanitize --output-on-failure
	ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 QUILLET_E2E_PROGRAM=$(CURDIR)/out-sanitize/quillet \
	  QUILLET_E2E_FILES=tests/e2e/desktop/sanitize/smoke.test.mjs bash tests/e2e/desktop/run.sh

# Fuzzes the plain C++ parsers under AddressSanitizer and UndefinedBehaviorSanitizer, each target
# for FUZZ_SECONDS from its seeds in tests/fuzz/corpus/.
fuzz: $(DEPS_STAMP)
	CC=clang CXX=clang++ cmake -S . -B out-fuzz -G Ninja -DQUILLET_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build out-fuzz
	FUZZ_SECONDS=$(FUZZ_SECONDS) bash tests/fuzz/run.sh

clean:
	rm -rf $(OUT) out-fuzz out-sanitize build build-test build-portable .svelte-kit .svelte-kit-portable dist
