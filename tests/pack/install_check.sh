#!/usr/bin/env bash
# The README's two commands are the Makefile's, and an install into a fresh prefix gives an
# ombrel that runs from any directory, with its manual pages and the pack beside it.
# Usage: install_check.sh SOURCE-FOLDER BUILD-FOLDER
set -euo pipefail
source=$1
build=$2

for target in run test; do
    grep -q "^    make $target " "$source/README.md" || { echo "README lacks 'make $target'"; exit 1; }
    grep -q "^$target:" "$source/Makefile" || { echo "Makefile lacks the target $target"; exit 1; }
done

prefix=$(mktemp -d)
work=$(mktemp -d)
trap 'rm -rf "$prefix" "$work"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for program in ombrel prelude pellux; do
    [ -x "$prefix/bin/$program" ] || { echo "$program was not installed"; exit 1; }
    [ -f "$prefix/share/man/man1/$program.1" ] || { echo "$program.1 was not installed"; exit 1; }
done
pack="$prefix/share/ombrel-pack/pack"
[ -f "$pack/NIGHTLKE.ANS" ] || { echo "the pack was not installed"; exit 1; }

# From another directory, on a copy of the installed pack.
cp -r "$pack" "$work/art"
cd "$work/art"
status=0
"$prefix/bin/ombrel" --display=none --home="$work/home" --snap-dir="$work" \
    --keys='idle; key Enter; wait 30; idle; snap list' 2>/dev/null || status=$?
[ "$status" -eq 124 ] || { echo "installed ombrel ended with $status"; exit 1; }
grep -q "NIGHTLKE.ANS" "$work/list.txt" || { echo "installed ombrel did not list the pack"; exit 1; }
echo "install check passed"
