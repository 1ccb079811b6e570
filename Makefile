# Quillet: `make run` builds and starts the program, `make test` builds and runs every test.
SHELL := /bin/bash
.DEFAULT_GOAL := run

OUT := out
NPM_STAMP := node_modules/.installed-from-lock

.PHONY: run test bench deps ui native test-native test-ui test-web test-desktop test-package package release clean

deps:
	@bash scripts/install-deps.sh

# npm ci only when the lockfile changed since the last install.
$(NPM_STAMP): package-lock.json
	npm ci --no-audit --no-fund
	@touch $@

# The shipped UI, and the test build's (its product web site is a local test server).
ui: deps $(NPM_STAMP)
	npm run build
	npm run build:test

native: ui
	cmake -S . -B $(OUT) -G Ninja
	cmake --build $(OUT)

run:
	@if [[ -z "$${DISPLAY:-}" && -z "$${WAYLAND_DISPLAY:-}" ]]; then \
	  echo "make run: no display here (DISPLAY and WAYLAND_DISPLAY are unset); run it under Xvfb instead: xvfb-run -a make run (Xvfb is the Debian package xvfb)"; \
	  exit 1; \
	fi
	@$(MAKE) --no-print-directory native
	./$(OUT)/quillet

test: native
	@$(MAKE) --no-print-directory test-native test-ui test-web test-desktop test-package

test-native:
	ctest --test-dir $(OUT) --output-on-failure

test-ui:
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

bench: native
	cmake --build $(OUT) --target quillet quillet_bench_floor
	python3 bench/startup_memory.py
	node bench/alert_lateness.mjs

clean:
	rm -rf $(OUT) build build-test build-portable .svelte-kit .svelte-kit-portable dist
