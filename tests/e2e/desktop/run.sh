#!/usr/bin/env bash
# Desktop end-to-end tests: the real out/quillet under Xvfb, driven by WebKitWebDriver.
# Usage: bash tests/e2e/desktop/run.sh [extra node --test options]
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../../.." && pwd)
cd "$root"

fail() {
  echo "desktop e2e: $*" >&2
  exit 1
}

program=${QUILLET_E2E_PROGRAM:-out/quillet}
[[ -x $program ]] || fail "$program is missing: build it first (make native-test)"
[[ -f build/index.html ]] || fail "build/ has no index.html: build the UI first (npm run build)"
[[ -d node_modules/webdriverio ]] || fail "webdriverio is not installed: run npm ci"
if [[ -n $(find build -type f -newer "$program" -print -quit) ]]; then
  echo "desktop e2e: warning: build/ has files newer than $program, whose bundle may hold an older UI" >&2
fi

missing=()
for tool in Xvfb dbus-daemon /usr/bin/WebKitWebDriver xwininfo xprop openbox node; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
/usr/bin/python3 -c 'import dbusmock, dbus, Xlib' 2>/dev/null || missing+=("python3-dbusmock python3-dbus python3-xlib")
((${#missing[@]} == 0)) || fail "missing: ${missing[*]} (scripts/install-deps.sh installs them)"

# The tests run as a process group of their own: whatever is left of it when they end,
# pass, fail or interrupt, is ended here, so no display, bus or program outlives the run.
group=""
cleanup() {
  trap - EXIT INT TERM HUP
  [[ -n $group ]] || return 0
  if kill -0 -- "-$group" 2>/dev/null; then
    kill -TERM -- "-$group" 2>/dev/null || true
    for _ in 1 2 3 4 5 6 7 8 9 10; do
      kill -0 -- "-$group" 2>/dev/null || break
      sleep 0.2
    done
    kill -KILL -- "-$group" 2>/dev/null || true
  fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

set -m
# QUILLET_E2E_FILES names other test files (space-separated), e.g. the sanitizer build's smoke test.
if [[ -n ${QUILLET_E2E_FILES:-} ]]; then
  read -ra files <<<"$QUILLET_E2E_FILES"
else
  files=("$here"/*.test.mjs)
fi
node --test --test-concurrency=1 --test-timeout=180000 "$@" "${files[@]}" &
group=$!
set +m

status=0
wait "$group" || status=$?
exit "$status"
