#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer and runs each for a few seconds over its seeds.
# A target may name more seed folders in fuzz/NAME/seed-folders. A crash input is kept beside
# the seeds' folder and fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
jobs=$(nproc 2>/dev/null || echo 2)
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DOMBREL_FUZZ=ON -DOMBREL_SANITIZE=ON -DOMBREL_TESTS=OFF -DOMBREL_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$jobs"
status=0
for bin in build-fuzz/fuzz/*/fuzz_*; do
    [ -f "$bin" ] && [ -x "$bin" ] || continue
    name=$(basename "$bin")
    name=${name#fuzz_}
    seeds=(fuzz/$name/corpus)
    # More seed folders, one a line relative to the source tree, where they are there.
    if [ -f "fuzz/$name/seed-folders" ]; then
        while read -r folder; do
            [ -d "$folder" ] && seeds+=("$folder")
        done <"fuzz/$name/seed-folders"
    fi
    work=$(mktemp -d)
    echo "fuzzing $name for ${seconds}s"
    if ! "$bin" -max_total_time="$seconds" -artifact_prefix="build-fuzz/crash-$name-" "$work" "${seeds[@]}" \
        >"build-fuzz/$name.log" 2>&1; then
        echo "fuzz target $name failed; see build-fuzz/$name.log" >&2
        tail -n 30 "build-fuzz/$name.log" >&2
        status=1
    fi
    rm -rf "$work"
done
exit $status
