#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The ORX-TK developers
# SPDX-License-Identifier: BSD-3-Clause

# Builds the whole test suite a second time with AddressSanitizer,
# UndefinedBehaviorSanitizer and LeakSanitizer (ORX_SANITIZE) and runs it. Any
# finding fails its test: ASan and UBSan abort at the first report, LSan fails
# the process at exit. The only suppressions are in tests/lsan.supp.
# Usage: tools/sanitize.sh [ctest arguments]   (ORX_SANITIZE_BUILD_DIR picks the build folder)
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(realpath -m "${ORX_SANITIZE_BUILD_DIR:-build-asan}")"
tools/install-deps.sh test

# Preset "asan" in CMakePresets.json. The soak runs a few hundred cycles there
# (ORX_SANITIZE_SOAK_CYCLES overrides the count): ASan makes each one several times
# slower, and its leak check at exit covers what a longer run would show.
cmake --preset asan -B "$build" ${ORX_SANITIZE_SOAK_CYCLES:+"-DORX_SOAK_CYCLES=$ORX_SANITIZE_SOAK_CYCLES"}
cmake --build "$build" --parallel "$(nproc)"

# The sanitizers' options are in the "asan" test preset, so that ctest --preset asan
# (or an IDE using the presets) runs the suite as this script does. Among them
# fast_unwind_on_malloc=0: Qt is built without frame pointers, and the fast unwinder
# loses allocation stacks at the first Qt frame.
ctest --preset asan --test-dir "$build" --parallel "$(nproc)" "$@"
