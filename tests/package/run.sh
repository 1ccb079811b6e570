#!/usr/bin/env bash
# The Debian package: built from the program `make native` made, with the files a desktop expects,
# valid desktop entry and AppStream metainfo, and debug info kept out of the installed program.
set -euo pipefail
cd "$(dirname "$0")/../.."

fail() { echo "package test: $*" >&2; exit 1; }

deb=$(python3 tools/release/release.py package | tail -1)
[[ -f $deb ]] || fail "no package was written"
version=$(python3 -c 'import json; print(json.load(open("config/settings.json"))["version"])')
[[ $deb == "dist/quillet_${version}_amd64.deb" ]] || fail "unexpected package name $deb"

info=$(dpkg-deb --info "$deb")
for field in "Package: quillet" "Version: $version" "Architecture: amd64" "Depends: .*libwebkit2gtk-4.1-0" "Depends: .*libsoup-3.0-0" "Depends: .*libsodium23"; do
  grep -qE "^ $field" <<<"$info" || fail "control lacks \"$field\""
done

contents=$(dpkg-deb --contents "$deb" | awk '{print $6}')
identifier=$(python3 -c 'import json; print(json.load(open("config/settings.json"))["identifier"])')
expected=(./usr/bin/quillet ./usr/share/applications/quillet.desktop "./usr/share/metainfo/$identifier.metainfo.xml"
          ./usr/share/icons/hicolor/scalable/apps/quillet.svg)
for size in 16 24 32 48 64 128 256 512; do expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/quillet.png"); done
for file in "${expected[@]}"; do
  grep -qxF "$file" <<<"$contents" || fail "the package lacks $file"
done

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
dpkg-deb -x "$deb" "$tree"
desktop-file-validate "$tree/usr/share/applications/quillet.desktop"
grep -qx "StartupWMClass=Quillet" "$tree/usr/share/applications/quillet.desktop" || fail "StartupWMClass is not the window's class"
appstreamcli validate --no-net "$tree/usr/share/metainfo/$identifier.metainfo.xml" >/dev/null ||
  fail "appstreamcli refuses the metainfo"
sections=$(readelf -S "$tree/usr/bin/quillet")
grep -q "\.debug_info" <<<"$sections" && fail "the installed program still carries its debug info"
grep -q "\.gnu_debuglink" <<<"$sections" || fail "the installed program does not name its debug file"
file=$(python3 -c 'import sys; print(open(sys.argv[1], "rb").read(16)[:4] == b"\x7fELF")' "$tree/usr/bin/quillet")
[[ $file == True ]] || fail "/usr/bin/quillet is not a program"
echo "package test: $deb passed"
