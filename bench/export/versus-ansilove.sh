#!/usr/bin/env bash
# ombrel-export against ansilove, both drawing 8-dot cells:
#  - one process a file for both tools, run in turn file by file for several rounds: each
#    file's median time for each tool, their ratio, and the median and the worst of those
#    ratios over the files (goals: 10 and 5);
#  - apart, ombrel-export as one batch over every file on one core and on all cores, against
#    the sum of ansilove's per-file times (goal on all cores: 60);
#  - the exporter's start-up (--version) beside /bin/true's (goal: 1.0 ms);
#  - the PNG bytes of each set beside ansilove's, over the files where both drew pictures of
#    one size (goal: at most 1.0), and apart over those where every pixel is the same (the
#    tools read a few sequences differently, which changes a few cells of most files).
#
#   bench/export/versus-ansilove.sh [BUILD_DIR] [ROUNDS]
#
# BUILD_DIR holds ombrel-export, bench/export/same-pixels and bench/export/in-turn (default:
# build); ROUNDS defaults to 5. The art is the shared corpus's ansi and formats folders.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
rounds=${2:-5}
corpus=../shared/corpus
exporter="$build/ombrel-export"
same="$build/bench/export/same-pixels"
turn="$build/bench/export/in-turn"

if ! command -v ansilove >/dev/null 2>&1; then
    echo "ansilove is not installed: nothing to compare with (scripts/install-deps.sh adds it)"
    exit 0
fi
for tool in "$exporter" "$same" "$turn"; do
    [ -x "$tool" ] || { echo "no $tool: build first" >&2; exit 1; }
done

# Each file with the set it belongs to; ansilove reads neither Avatar nor TundraDraw's name.
files=()
sets=()
for f in "$corpus"/ansi/* "$corpus"/formats/*; do
    [ -f "$f" ] || continue
    case "${f,,}" in
        */ansi/*.ans | */ansi/*.asc | */ansi/*.nfo | */ansi/*.diz | */ansi/*.txt) set=ansi ;;
        */formats/*.bin | */formats/*.xb | */formats/*.adf | */formats/*.idf | */formats/*.pcb | \
            */formats/*.tnd) set=formats ;;
        *) continue ;;
    esac
    files+=("$f")
    sets+=("$set")
done
n=${#files[@]}
[ "$n" -gt 0 ] || { echo "no art files under $corpus" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/a" "$work/e"

# Each process started directly and timed from its start to its end, no shell in between.
times="$work/times"
"$turn" "$rounds" "$work/a" "$work/e" "${files[@]}" -- ansilove -q -o "$work/a/{name}.png" \
    -- "$exporter" --dots=8 -q -o "$work/e" >"$times"

# Start-up: the exporter printing its version, in turn with /bin/true, 200 times each.
start="$work/start"
"$turn" 200 "$work" "$work" start -- true -- "$exporter" --version >"$start"

# The batch: one process over every file, best of the rounds.
batch() {
    local best= t start
    for ((round = 1; round <= rounds; ++round)); do
        rm -rf "$work/b"
        start=${EPOCHREALTIME/./}
        "$exporter" --dots=8 -q -j "$1" -o "$work/b" "${files[@]}" 2>/dev/null || true
        t=$((${EPOCHREALTIME/./} - start))
        [ -z "$best" ] || [ "$t" -lt "$best" ] && best=$t
    done
    echo "$best"
}
one=$(batch 1)
cores=$(nproc)
all=$(batch "$cores")

# Bytes of the pictures of one size: set, ansilove's, ours, whether every pixel is the same.
sizes="$work/sizes"
: >"$sizes"
for ((i = 0; i < n; ++i)); do
    name=$(basename "${files[i]}")
    a="$work/a/$name.png" e="$work/e/$name.png"
    same_rc=3
    [ -f "$a" ] && [ -f "$e" ] && { "$same" "$a" "$e" && same_rc=0 || same_rc=$?; }
    if [ "$same_rc" -le 1 ]; then
        echo "${sets[i]} $(stat -c %s "$a") $(stat -c %s "$e") $((1 - same_rc))" >>"$sizes"
    else
        echo "${sets[i]} - - - $name" >>"$sizes"
    fi
done

names="$work/names"
for f in "${files[@]}"; do basename "$f"; done >"$names"

uptime
sort -n -k3 "$start" | awk '{ e[NR] = $3 } END { m = e[int((NR + 1) / 2)]
    printf "exporter start (--version): %.2f ms median (goal 1.0: %s)", m / 1000,
        (m <= 1000 ? "met" : "ABOVE GOAL") }'
sort -n -k2 "$start" | awk '{ t[NR] = $2 } END { printf ", /bin/true %.2f ms\n", t[int((NR + 1) / 2)] / 1000 }'
awk -v n="$n" -v rounds="$rounds" -v one="$one" -v all="$all" -v cores="$cores" \
    -v names="$names" -v sizes="$sizes" '
function median(list, count,    i, j, t, a) {
    split(list, a, " ")
    for (i = 1; i <= count; ++i)
        for (j = i + 1; j <= count; ++j)
            if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    return count % 2 ? a[(count + 1) / 2] : (a[count / 2] + a[count / 2 + 1]) / 2
}
{ ta[$1] = ta[$1] " " $2; te[$1] = te[$1] " " $3 }
END {
    i = 0
    while ((getline line < names) > 0) name[i++] = line
    sumA = 0
    for (i = 0; i < n; ++i) {
        ma = median(ta[i], rounds); me = median(te[i], rounds)
        sumA += ma; sumE += me
        ratio[i] = ma / me
        ratios = ratios " " ratio[i]
        if (worst == "" || ratio[i] < ratio[worst]) worst = i
    }
    printf "%d files, %d rounds, one process a file for both tools, 8-dot cells\n", n, rounds
    printf "ansilove:      %7.2f ms a file (mean of the medians)\n", sumA / n / 1000
    printf "ombrel-export: %7.2f ms a file\n", sumE / n / 1000
    m = median(ratios, n)
    printf "ratio per file: median %.1f (goal 10: %s), worst %.1f on %s (goal 5: %s)\n",
        m, (m >= 10 ? "met" : "BELOW GOAL"), ratio[worst], name[worst],
        (ratio[worst] >= 5 ? "met" : "BELOW GOAL")
    printf "batch -j1:     %7.2f ms a file, %.1f times ansilove per file\n",
        one / n / 1000, sumA / one
    r = sumA / all
    printf "batch -j%d:    %7.2f ms a file, %.1f times ansilove per file (goal 60: %s)\n",
        cores, all / n / 1000, r, (r >= 60 ? "met" : "BELOW GOAL")
    while ((getline line < sizes) > 0) {
        split(line, f, " ")
        if (f[2] == "-") { differ[f[1]] = differ[f[1]] " " f[5]; continue }
        bytesA[f[1]] += f[2]; bytesE[f[1]] += f[3]; count[f[1]]++
        if (f[3] > f[2]) over[f[1]]++
        if (f[4] == 1) { sameA[f[1]] += f[2]; sameE[f[1]] += f[3]; sameCount[f[1]]++ }
    }
    for (s in count) {
        r = bytesE[s] / bytesA[s]
        printf "PNG bytes, %s: %d pictures of one size, %d bytes against ansilove %d: %.3f (goal 1.0: %s); larger on %d files\n",
            s, count[s], bytesE[s], bytesA[s], r, (r <= 1.0 ? "met" : "ABOVE GOAL"), over[s]
        if (sameCount[s] > 0)
            printf "  of which %d with every pixel the same: %.3f\n", sameCount[s], sameE[s] / sameA[s]
        if (differ[s] != "") printf "  sizes differ, left out:%s\n", differ[s]
    }
}' "$times"
