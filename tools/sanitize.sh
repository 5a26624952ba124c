#!/usr/bin/env bash
# Builds the whole test suite a second time with AddressSanitizer,
# UndefinedBehaviorSanitizer and LeakSanitizer (ORX_SANITIZE) and runs it. Any
# finding fails its test: ASan and UBSan abort at the first report, LSan fails
# the process at exit. The only suppressions are in tests/lsan.supp.
# Usage: tools/sanitize.sh [ctest arguments]   (ORX_SANITIZE_BUILD_DIR picks the build folder)
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(realpath -m "${ORX_SANITIZE_BUILD_DIR:-build-asan}")"
tools/install-deps.sh test

# The soak runs a few hundred cycles here: ASan makes each one several times
# slower, and its leak check at exit covers what a longer run would show.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORX_BUILD_TESTS=ON -DORX_SANITIZE=ON \
      -DORX_SOAK_CYCLES="${ORX_SANITIZE_SOAK_CYCLES:-200}"
cmake --build "$build" --parallel "$(nproc)"

# fast_unwind_on_malloc=0: Qt is built without frame pointers, and the fast
# unwinder loses allocation stacks at the first Qt frame.
export ASAN_OPTIONS="detect_leaks=1:fast_unwind_on_malloc=0:malloc_context_size=30:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" "$@"
