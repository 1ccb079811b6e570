#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those that are missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtk-3-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev libsodium-dev zlib1g-dev libbrotli-dev nlohmann-json3-dev
  libgtest-dev
  clang libclang-rt-14-dev
  xvfb xauth webkit2gtk-driver dbus dbus-x11 python3-dbusmock python3-xlib x11-utils openbox gdb
  minisign fonts-noto-cjk chromium
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  qrencode ffmpeg
  dpkg-dev binutils desktop-file-utils appstream librsvg2-bin openssl
  nodejs npm
)

# One query for all of them: a query per package takes seconds on a busy machine.
declare -A installed=()
while read -r name status; do
  [[ $status == "install ok installed" ]] && installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [[ -n ${installed[$p]:-} ]] || missing+=("$p")
done

# nodejs and npm may come from outside Debian's packages on a developer machine: a working node is enough.
if command -v node >/dev/null && command -v npm >/dev/null; then
  filtered=()
  for p in "${missing[@]}"; do [[ $p == nodejs || $p == npm ]] || filtered+=("$p"); done
  missing=("${filtered[@]+"${filtered[@]}"}")
fi

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO=sudo; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
