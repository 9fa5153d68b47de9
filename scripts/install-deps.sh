#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, where they are missing.
# Uses apt-get as root, sudo otherwise, and says clearly what to do when neither works.
set -euo pipefail

packages=(
    build-essential cmake pkg-config
    libgtest-dev libgmock-dev libbenchmark-dev
    libfreetype-dev fonts-pc fonts-pc-extra fonts-amiga zlib1g-dev
    libsdl2-dev libx11-dev libgif-dev libspng-dev libarchive-dev
    libdeflate-dev
    ansilove
    clang libclang-rt-14-dev
    tmux xvfb
    kitty xterm libgl1-mesa-dri
    chromium groff shared-mime-info libglib2.0-bin desktop-file-utils
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
    run=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    run=(sudo)
elif command -v sudo >/dev/null 2>&1; then
    run=(sudo)
else
    echo "These Debian packages are missing: ${missing[*]}" >&2
    echo "Install them as root (apt-get install ${missing[*]}) and run the command again." >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${run[@]}" apt-get update -qq
"${run[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
