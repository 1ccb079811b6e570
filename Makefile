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
.PHONY: run test bench deps ui ui-test native native-test configure test-native test-ui test-web test-desktop clean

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
	@$(MAKE) --no-print-directory test-native test-ui test-web test-desktop

test-native:
	ctest --test-dir $(OUT) --output-on-failure

test-ui:
	npm run test:unit
	npx vitest run --config bench/vitest.config.mjs

test-web:
	npm run test:web

test-desktop:
	bash tests/e2e/desktop/run.sh

bench: native-test
	cmake --build $(OUT) --target quillet quillet_bench_floor
	python3 bench/startup_memory.py
	node bench/alert_lateness.mjs

clean:
	rm -rf $(OUT) build build-test .svelte-kit
