#!/usr/bin/env bash
# Times ansilove, run once a file as it must be, against one `ombrel-export -j1` over the same
# files, and prints the ratio. The goal: ombrel-export at least ten times faster per file.
#
#   bench/export/versus-ansilove.sh [BUILD_DIR] [FOLDER]
#
# BUILD_DIR holds ombrel-export (default: build); FOLDER the art (default: the shared corpus).
# Each side runs three times and its best round counts.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
folder=${2:-../shared/corpus/ansi}
exporter="$build/ombrel-export"

if ! command -v ansilove >/dev/null 2>&1; then
    echo "ansilove is not installed: nothing to compare with (scripts/install-deps.sh adds it)"
    exit 0
fi
[ -x "$exporter" ] || { echo "no $exporter: build first" >&2; exit 1; }

files=()
for f in "$folder"/*; do
    case "${f,,}" in
        *.ans | *.asc | *.nfo | *.doc | *.diz | *.txt) [ -f "$f" ] && files+=("$f") ;;
    esac
done
[ ${#files[@]} -gt 0 ] || { echo "no art files in $folder" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now() { date +%s%N; }

best_ansilove=
best_export=
for round in 1 2 3; do
    rm -rf "$work"/a "$work"/e
    mkdir -p "$work"/a "$work"/e
    start=$(now)
    for f in "${files[@]}"; do
        ansilove -q -o "$work/a/$(basename "$f").png" "$f" >/dev/null 2>&1 || true
    done
    t=$(( $(now) - start ))
    [ -z "$best_ansilove" ] || [ "$t" -lt "$best_ansilove" ] && best_ansilove=$t
    start=$(now)
    "$exporter" -j1 -q -o "$work/e" "${files[@]}" 2>/dev/null || true
    t=$(( $(now) - start ))
    [ -z "$best_export" ] || [ "$t" -lt "$best_export" ] && best_export=$t
done

n=${#files[@]}
awk -v n="$n" -v a="$best_ansilove" -v e="$best_export" 'BEGIN {
    printf "%d files\n", n
    printf "ansilove, one process a file: %8.1f ms  (%.2f ms a file)\n", a / 1e6, a / 1e6 / n
    printf "ombrel-export -j1:            %8.1f ms  (%.2f ms a file)\n", e / 1e6, e / 1e6 / n
    ratio = a / e
    printf "ratio: %.1f times faster (goal: 10): %s\n", ratio, (ratio >= 10 ? "goal met" : "BELOW GOAL")
}'
