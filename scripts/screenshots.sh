#!/usr/bin/env bash
# Renews the screenshots of the README (docs/screenshots/*.png) with the headless front end.
# Usage: scripts/screenshots.sh [BUILD-FOLDER [OUTPUT-FOLDER]] (default: build, docs/screenshots)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
out=${2:-docs/screenshots}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$out"
out=$(cd "$out" && pwd)

shoot() {  # shoot PROGRAM KEYS...
    local program=$1
    shift
    (cd pack && "$build/$program" --display=none --home="$scratch/home" \
        --snap-dir="$scratch" --keys="$*" >/dev/null 2>&1) || true
}

# The browser, its menu, the information screen, a text view, an overview and a picture.
shoot ombrel "idle; snap title; key Enter; wait 30; idle; snap browser;" \
    "key Esc; key Right; key Right; key Right; wait 2; snap menu; key Esc; wait 2;" \
    "key Down; key Down; key F1; wait 40; snap sauce; key Enter; wait 30; idle;" \
    "key Up; key Up; key Down; key Down; key Down; key Down; key Down; key Enter; wait 40; snap view; key Esc; idle;" \
    "key Up; key Up; key Up; key Up; key Up;" \
    "key Esc; key Down; key Down; key Enter; idle; key Enter; wait 60; snap overview; key Esc; idle;" \
    "key Esc; key Up; key Up; key Enter; idle;" \
    "key Down; key Down; key Down; key Down; key Down; key Down; key Enter; wait 40; snap picture; key x; idle"
shoot prelude "wait 40; snap prelude; key Esc; wait 5"
shoot pellux "wait 160; snap pellux; key x; wait 5"

for name in title browser menu sauce view overview picture prelude pellux; do
    if [ -f "$scratch/$name.png" ]; then
        cp "$scratch/$name.png" "$out/$name.png"
    else
        echo "screenshots: $name was not taken" >&2
    fi
done
