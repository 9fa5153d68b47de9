#!/usr/bin/env bash
# The CPU the programs take while they wait or animate with no key pressed: each state is
# started, left to settle, and the process's CPU time (user and system) read over a span of
# wall time (10 s unless given), in each front end: headless, the terminal (in tmux) and the
# window (under Xvfb). Budgets: the viewer's VESA 1280x1024 overview under 1% of a core in
# each, prelude and pellux under 2% in the terminal and the window.
#
#   bench/idle.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
span=${2:-10}
settle=4
pack=$(pwd)/pack
ticks=$(getconf CLK_TCK)

for p in ombrel prelude pellux; do
    [ -x "$build/$p" ] || { echo "no $build/$p: build first" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb=
cleanup() {
    tmux -L "idle-$$" kill-server 2>/dev/null || true
    [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# The viewer: the largest VESA mode chosen from the menu bar, then the first file viewed.
cp "$pack/GREETS.ANS" "$work/"
overview="idle; key Enter; idle; key Esc; key Left; key Left; key Up; key Enter; idle; key Enter; idle"

# CPU seconds of a process so far, from /proc (user and system, in clock ticks).
cpuTicks() {
    awk '{ print $14 + $15 }' "/proc/$1/stat"
}

# The percentage of a core that process $1 takes over the span.
measure() {
    local pid=$1 before after
    sleep "$settle"
    kill -0 "$pid" 2>/dev/null || { echo "gone"; return; }
    before=$(cpuTicks "$pid")
    sleep "$span"
    kill -0 "$pid" 2>/dev/null || { echo "gone"; return; }
    after=$(cpuTicks "$pid")
    awk -v t=$((after - before)) -v hz="$ticks" -v s="$span" 'BEGIN { printf "%.2f", 100 * t / hz / s }'
}

report() {
    local what=$1 frontend=$2 percent=$3 budget=$4 verdict
    if [ "$percent" = gone ]; then
        verdict="ENDED EARLY"
    else
        verdict=$(awk -v p="$percent" -v b="$budget" 'BEGIN { print (p < b ? "within budget" : "OVER BUDGET") }')
    fi
    printf "%-34s %-9s %6s%% of a core (budget %s%%): %s\n" "$what" "$frontend" "$percent" "$budget" "$verdict"
}

# Headless: the script keeps the machine going after the view is up.
headless() {
    local program=$1 keys=$2 folder=$3
    (cd "$folder" && exec "$build/$program" --display=none --speed=real "--keys=$keys; wait 100000") \
        >/dev/null 2>&1 &
    local pid=$!
    measure "$pid"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

# The terminal: the program in a tmux pane of 80x25; the pid is the pane's process.
terminal() {
    local program=$1 keys=$2 folder=$3 pid
    tmux -L "idle-$$" new-session -d -x 80 -y 25 -c "$folder" \
        "exec '$build/$program' --display=terminal '--keys=$keys'"
    pid=$(tmux -L "idle-$$" list-panes -F '#{pane_pid}')
    measure "$pid"
    tmux -L "idle-$$" kill-server 2>/dev/null || true
}

window() {
    local program=$1 keys=$2 folder=$3
    (cd "$folder" && DISPLAY=:$display exec "$build/$program" --display=window "--keys=$keys") \
        >/dev/null 2>&1 &
    local pid=$!
    measure "$pid"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

# A display of its own for the window.
display=$((90 + $$ % 100))
Xvfb ":$display" -screen 0 1280x1024x24 >/dev/null 2>&1 &
xvfb=$!
sleep 1

uptime
report "ombrel, VESA 1280x1024 overview" headless "$(headless ombrel "$overview" "$work")" 1
report "ombrel, VESA 1280x1024 overview" terminal "$(terminal ombrel "$overview" "$work")" 1
report "ombrel, VESA 1280x1024 overview" window "$(window ombrel "$overview" "$work")" 1
for program in prelude pellux; do
    report "$program" terminal "$(terminal "$program" "wait 1" "$pack")" 2
    report "$program" window "$(window "$program" "wait 1" "$pack")" 2
done
