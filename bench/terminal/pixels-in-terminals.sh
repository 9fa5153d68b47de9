#!/usr/bin/env bash
# What showing pixels costs: prelude and pellux run in kitty (the kitty graphics protocol) and
# in xterm as a VT340 (sixel) under Xvfb, each for a few seconds at real speed. The figures are
# the program's processor time and the bytes it writes a second; the reference is the same
# program headless at real speed over the same time, so the difference is the drawing. The
# budget in kitty: under 5% of a core and under 2 MB/s.
#
#   bench/terminal/pixels-in-terminals.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(cd "${1:-build}" && pwd)
seconds=${2:-10}
pack=$(pwd)/pack

for tool in Xvfb kitty xterm; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "$tool is not installed: nothing to measure (scripts/install-deps.sh adds it)"
        exit 0
    fi
done

work=$(mktemp -d)
xvfb=
terminal=
cleanup() {
    [ -n "$terminal" ] && kill "$terminal" 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
read -r -t 10 number <"$work/display" || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$number" XDG_CONFIG_HOME="$work/home" XDG_CACHE_HOME="$work/home"
mkdir -p "$work/home"
hz=$(getconf CLK_TCK)

# The processor ticks, the bytes written and the writes of process $1 so far.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
written() { awk '/^wchar/ { print $2 }' "/proc/$1/io"; }
writes() { awk '/^syscw/ { print $2 }' "/proc/$1/io"; }

# Measures process $1 over the run: "ticks bytes nanoseconds writes". A frame is one write
# where the terminal takes it whole.
measure() {
    local pid=$1 t0 w0 n0 c0 t1 w1 n1 c1
    t0=$(ticks "$pid") w0=$(written "$pid") c0=$(writes "$pid") n0=$(date +%s%N)
    sleep "$seconds"
    t1=$(ticks "$pid") w1=$(written "$pid") c1=$(writes "$pid") n1=$(date +%s%N)
    echo "$((t1 - t0)) $((w1 - w0)) $((n1 - n0)) $((c1 - c0))"
}

# Starts `program` in terminal $1 with the graphics option $2 and measures it after a second.
in_terminal() {
    local which=$1 graphics=$2 program=$3 command
    rm -f "$work/pid"
    command="cd '$pack' && echo \$\$ > '$work/pid' && exec '$build/$program' --display=terminal"
    command+=" --terminal-graphics=$graphics"
    if [ "$which" = kitty ]; then
        kitty --config NONE -o font_size=10 -o initial_window_width=1500 \
            -o initial_window_height=1150 -o remember_window_size=no \
            sh -c "$command" >"$work/terminal.log" 2>&1 &
    else
        xterm -ti vt340 -xrm 'XTerm*numColorRegisters: 256' \
            -xrm 'XTerm*maxGraphicSize: 2000x2000' -geometry 240x85+0+0 \
            -e sh -c "$command" >"$work/terminal.log" 2>&1 &
    fi
    terminal=$!
    for _ in $(seq 100); do [ -s "$work/pid" ] && break; sleep 0.1; done
    [ -s "$work/pid" ] || { echo "$which did not start $program" >&2; exit 1; }
    sleep 1
    measure "$(cat "$work/pid")"
    kill "$terminal" 2>/dev/null || true
    wait "$terminal" 2>/dev/null || true
    terminal=
}

headless() {
    local program=$1 pid result
    (cd "$pack" && exec "$build/$program" --display=none --speed=real \
        --keys="wait $(( (seconds + 3) * 70 ))") >/dev/null 2>&1 &
    pid=$!
    sleep 1
    result=$(measure "$pid")
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    echo "$result"
}

echo "each run ${seconds} s at real speed; processor time in % of one core"
for program in prelude pellux; do
    read -r rt _ rn <<<"$(headless "$program")"
    for pair in kitty:kitty xterm:sixel; do
        read -r t w n c <<<"$(in_terminal "${pair%%:*}" "${pair##*:}" "$program")"
        awk -v p="$program" -v which="${pair%%:*}" -v g="${pair##*:}" -v t="$t" -v w="$w" \
            -v n="$n" -v c="$c" -v rt="$rt" -v rn="$rn" -v hz="$hz" 'BEGIN {
            cpu = 100 * t / hz / (n / 1e9); ref = 100 * rt / hz / (rn / 1e9)
            rate = w / 1e6 / (n / 1e9); draw = cpu - ref
            printf "%-7s %-5s (%s): %5.1f%% (headless %4.1f%%, drawing %4.1f%%), %6.3f MB/s," \
                " %3.0f writes/s", p, which, g, cpu, ref, draw, rate, c / (n / 1e9)
            if (g == "kitty")
                printf "  budget 5%% and 2 MB/s: %.2f and %.2f of it", draw / 5, rate / 2
            printf "\n"
        }'
    done
done
