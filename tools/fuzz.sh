#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The ORX-TK developers
# SPDX-License-Identifier: BSD-3-Clause

# Builds the libFuzzer targets (tests/fuzz) with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, and fuzzes each for its share of a bounded time from its
# committed seed corpus: two thirds for the window's cycle (orx_fuzz), one third for
# the simulated card's recording reader (orx_fuzz_recording). New inputs go to
# <build>/fuzz-corpus and <build>/fuzz-recordings, crashes to <build>/fuzz-artifacts;
# the committed seeds are never changed.
# Usage: tools/fuzz.sh [seconds]   (default 60; ORX_FUZZ_BUILD_DIR picks the build folder)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
build="$(realpath -m "${ORX_FUZZ_BUILD_DIR:-build-fuzz}")"
tools/install-deps.sh test sanitize

# Preset "fuzz" in CMakePresets.json: clang, the sanitizers, ORX_FUZZ.
cmake --preset fuzz -B "$build"
cmake --build "$build" --parallel "$(nproc)" --target orx_fuzz orx_fuzz_recording

mkdir -p "$build/fuzz-corpus" "$build/fuzz-recordings" "$build/fuzz-artifacts"
recording_seconds=$((seconds / 3))
cycle_seconds=$((seconds - recording_seconds))
export QT_QPA_PLATFORM=offscreen
export LD_LIBRARY_PATH="$build/tests/fixtures/drivers/complete"
export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# One process, inputs up to 20 kB (a descriptor, a full information text and a
# few thousand raw values); -rss_limit_mb leaves room for ASan's shadow of the
# 1.3 GB sample store, of which only the touched pages count.
"$build/tests/fuzz/orx_fuzz" -max_total_time="$cycle_seconds" -max_len=20000 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$build/fuzz-artifacts/" \
    "$build/fuzz-corpus" tests/fuzz/corpus
# Recordings up to 16 kB: four of the longest lines a CSV may hold, or a sound file's
# header and a few hundred frames. Its own stderr is closed (-close_fd_mask=2): every
# bad row has its one line there; libFuzzer's and the sanitizers' reports still show.
"$build/tests/fuzz/orx_fuzz_recording" -max_total_time="$recording_seconds" -max_len=16384 -rss_limit_mb=2048 \
    -close_fd_mask=2 -print_final_stats=1 -artifact_prefix="$build/fuzz-artifacts/recording-" \
    "$build/fuzz-recordings" tests/fuzz/recordings
