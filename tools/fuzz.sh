#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The ORX-TK developers
# SPDX-License-Identifier: BSD-3-Clause

# Builds the libFuzzer target (tests/fuzz) with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, and fuzzes for a bounded time from the committed
# seed corpus. New inputs go to <build>/fuzz-corpus, crashes to <build>/fuzz-artifacts;
# the committed seeds are never changed.
# Usage: tools/fuzz.sh [seconds]   (default 60; ORX_FUZZ_BUILD_DIR picks the build folder)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
build="$(realpath -m "${ORX_FUZZ_BUILD_DIR:-build-fuzz}")"
tools/install-deps.sh test sanitize

# Preset "fuzz" in CMakePresets.json: clang, the sanitizers, ORX_FUZZ.
cmake --preset fuzz -B "$build"
cmake --build "$build" --parallel "$(nproc)" --target orx_fuzz

mkdir -p "$build/fuzz-corpus" "$build/fuzz-artifacts"
export QT_QPA_PLATFORM=offscreen
export LD_LIBRARY_PATH="$build/tests/fixtures/drivers/complete"
export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# One process, inputs up to 20 kB (a descriptor, a full information text and a
# few thousand raw values); -rss_limit_mb leaves room for ASan's shadow of the
# 1.3 GB sample store, of which only the touched pages count.
"$build/tests/fuzz/orx_fuzz" -max_total_time="$seconds" -max_len=20000 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$build/fuzz-artifacts/" \
    "$build/fuzz-corpus" tests/fuzz/corpus
