#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The ORX-TK developers
# SPDX-License-Identifier: BSD-3-Clause
#
# CPU time of the whole program per acquisition cycle, against the same program built
# with a chart that keeps its series and axes and only replaces their points
# (ORX-TK-keepchart), both on the simulated card in fast mode, on a virtual X display.
# The card unplugs itself after a given number of opens, so runs of FEW and MANY cycles
# differ by MANY - FEW cycles and nothing else. How and why: docs/performance.md, "Whole
# program: CPU time per cycle against a build whose chart keeps its series".
#
# Usage: bench/program_cpu.sh [build folder, default build-bench]
#   ROUNDS (default 3), FEW (25) and MANY (125) change the run; the rounds alternate
#   the two builds and the figures are the medians over the rounds.
# bench.sh builds what it needs and runs it with BENCH_ONLY=program.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = --on-display ]; then
    on_display=yes
    build=$2
else
    on_display=no
    build="$(realpath "${1:-build-bench}")"
fi
rounds=${ROUNDS:-3}
few=${FEW:-25}
many=${MANY:-125}

program="$build/app/ORX-TK"
reference="$build/bench/ORX-TK-keepchart"
driver="$build/driver"
for file in "$program" "$reference" "$driver/libORX Driver_x64.so"; do
    [ -e "$file" ] || { echo "program_cpu: $file is missing; run ./bench.sh or build it" >&2; exit 2; }
done

if [ "$on_display" = no ]; then
    echo "machine: $(nproc) CPUs, $(lscpu | sed -n 's/^Model name:[[:space:]]*//p' | head -n 1)"
    echo "cycles per run: $few and $many, rounds: $rounds"
    exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" --on-display "$build"
fi

# The program draws on the virtual display, whatever platform the caller's shell names.
unset QT_QPA_PLATFORM
unset ORX_SIM_CHANNELS ORX_SIM_CARDS ORX_SIM_FAST ORX_SIM_MEMORY_FILE ORX_SIM_REFUSE ORX_SIM_UNPLUG_AFTER ORX_SIM_REPLAY
ticks_per_second=$(getconf CLK_TCK)

# CPU seconds (user + system) the program spends from its start until the box that
# ends a run of $3 cycles on a $2-channel card.
run_once() {
    local executable=$1 channels=$2 cycles=$3 pid window ticks
    ORX_SIM_FAST=1 ORX_SIM_CHANNELS=$channels ORX_SIM_UNPLUG_AFTER=$((2 * cycles)) \
        LD_LIBRARY_PATH="$driver${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" "$executable" 2>/dev/null &
    pid=$!
    window=$(timeout 30 xdotool search --sync --all --onlyvisible --pid "$pid" --name '^Widget$' | head -n 1)
    # The DataAcquisition button's middle, in the window's coordinates (ui/widget.ui).
    xdotool mousemove --window "$window" 240 560 click 1
    if ! timeout $((cycles + 60)) xdotool search --sync --all --onlyvisible --pid "$pid" --name '^Error$' >/dev/null; then
        kill "$pid"
        echo "program_cpu: no end of the run seen for $executable" >&2
        exit 1
    fi
    sleep 0.5
    # Fields 14 and 15 of /proc/PID/stat: user and system time in clock ticks.
    ticks=$(awk '{print $14 + $15}' "/proc/$pid/stat")
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    awk -v t="$ticks" -v hz="$ticks_per_second" 'BEGIN {printf "%.4f\n", t / hz}'
}

# Milliseconds of CPU per cycle.
per_cycle() {
    local executable=$1 channels=$2 short long
    short=$(run_once "$executable" "$channels" "$few")
    long=$(run_once "$executable" "$channels" "$many")
    awk -v s="$short" -v l="$long" -v n=$((many - few)) 'BEGIN {printf "%.2f\n", (l - s) * 1000 / n}'
}

median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

declare -A figures
for round in $(seq "$rounds"); do
    for channels in 4 16; do
        ours=$(per_cycle "$program" "$channels")
        keep=$(per_cycle "$reference" "$channels")
        ratio=$(awk -v a="$ours" -v b="$keep" 'BEGIN {printf "%.2f\n", a / b}')
        echo "round $round, $channels channels: ORX-TK $ours ms, keep-and-replace $keep ms per cycle, ratio $ratio"
        figures[$channels,ours]+="$ours "
        figures[$channels,keep]+="$keep "
        figures[$channels,ratio]+="$ratio "
    done
done

echo
echo "== CPU per cycle, whole process, medians of $rounds rounds =="
printf '%-9s %12s %18s %8s\n' channels ORX-TK keep-and-replace ratio
for channels in 4 16; do
    printf '%-9s %9s ms %15s ms %7sx\n' "$channels" \
        "$(tr ' ' '\n' <<<"${figures[$channels,ours]}" | grep . | median)" \
        "$(tr ' ' '\n' <<<"${figures[$channels,keep]}" | grep . | median)" \
        "$(tr ' ' '\n' <<<"${figures[$channels,ratio]}" | grep . | median)"
done
