#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The ORX-TK developers
# SPDX-License-Identifier: BSD-3-Clause

# Builds the benchmarks in a Release tree (build-bench/) and runs them, each with the
# driver it measures against first on the loader's path. They print figures and
# ratios; they fail nothing. Extra arguments go to every benchmark executable, e.g.
#   ./bench.sh --benchmark_repetitions=3
# Set BENCH_ONLY to a space-separated subset of: conversion chart cycle memory record
# simulator replay program (program: the whole program's CPU per cycle under Xvfb,
# bench/program_cpu.sh).
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh bench
# Preset "bench" in CMakePresets.json.
cmake --preset bench
cmake --build --preset bench --parallel "$(nproc)" --target bench_conversion bench_chart bench_cycle bench_memory bench_record bench_simulator bench_replay \
    ORX-TK ORX-TK-keepchart orx_simulator

export QT_QPA_PLATFORM=offscreen
# The simulated card reads these; a leftover setting from a shell would skew the run.
unset ORX_SIM_CHANNELS ORX_SIM_CARDS ORX_SIM_FAST ORX_SIM_MEMORY_FILE ORX_SIM_REFUSE ORX_SIM_UNPLUG_AFTER ORX_SIM_REPLAY

bench="$PWD/build-bench/bench"
simulated_card="$PWD/build-bench/driver"
fast_driver="$bench/fastdriver"

echo "machine: $(nproc) CPUs, $(lscpu | sed -n 's/^Model name:[[:space:]]*//p' | head -n 1)"

run() {
    local driver_dir=$1 name=$2
    shift 2
    echo
    echo "### bench_$name"
    # Prepended: the benchmark must meet this driver, not a card installed elsewhere.
    LD_LIBRARY_PATH="$driver_dir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" "$bench/bench_$name" "$@"
}

for name in ${BENCH_ONLY:-conversion chart cycle memory record simulator replay program}; do
    case "$name" in
        conversion) run "$fast_driver" conversion "$@" ;;
        chart) run "$fast_driver" chart "$@" ;;
        cycle) run "$simulated_card" cycle "$@" ;;
        memory) run "$simulated_card" memory "$@" ;;
        # Not a Google Benchmark executable either: orx-record streaming from the fast driver.
        record) run "$fast_driver" record ;;
        # Not a Google Benchmark executable: it takes no benchmark flags.
        simulator) run "$simulated_card" simulator ;;
        replay) run "$simulated_card" replay ;;
        program) echo; echo "### program_cpu"; bench/program_cpu.sh build-bench ;;
        *) echo "bench.sh: unknown benchmark '$name'" >&2; exit 2 ;;
    esac
done
