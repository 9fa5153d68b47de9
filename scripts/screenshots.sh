#!/usr/bin/env bash
# Renews the screenshots of the README (docs/screenshots/*.png) with the headless front end, and
# its animated picture of a piece played by the exporter (docs/screenshots/playing.gif).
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

# A piece that moves, played by the exporter into an animated GIF: a box drawn, two lines typed
# into it, a bar filled and a block that travels.
piece="$scratch/PLAYING.ANS"
{
    printf '\033[2J\033[1;37;44m\033[3;10H\311'
    for _ in $(seq 58); do printf '\315'; done
    printf '\273'
    for row in 4 5 6 7 8; do printf '\033[%d;10H\272%58s\272' "$row" ''; done
    printf '\033[9;10H\310'
    for _ in $(seq 58); do printf '\315'; done
    printf '\274\033[5;14H\033[1;33;44mArt that moves, as it came over the modem'
    printf '\033[7;14H\033[0;36;44mplayed at 9600 bps by ombrel-export --play'
    for i in $(seq 56); do printf '\033[12;%dH\033[0;%dm\333' $((11 + i)) $((31 + i % 7)); done
    for i in $(seq 40); do printf '\033[15;%dH\033[1;35m\376\033[15;%dH ' $((20 + i)) $((19 + i)); done
    printf '\033[20;1H\033[0m'
} >"$piece"
"$build/ombrel-export" --play=9600 --format=gif --hold=2 -q -o "$scratch/played" "$piece" &&
    cp "$scratch/played/PLAYING.ANS.gif" "$out/playing.gif" ||
    echo "screenshots: playing was not made" >&2

for name in title browser menu sauce view overview picture prelude pellux; do
    if [ -f "$scratch/$name.png" ]; then
        cp "$scratch/$name.png" "$out/$name.png"
    else
        echo "screenshots: $name was not taken" >&2
    fi
done
