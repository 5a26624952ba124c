#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The ORX-TK developers
# SPDX-License-Identifier: BSD-3-Clause

# Runs clang-tidy with the repository's .clang-tidy over the project's own C/C++
# sources: the program, the simulated card, the tests and the benchmarks. Any
# finding fails (WarningsAsErrors).
# Usage: tools/tidy.sh   (ORX_TIDY_BUILD_DIR picks the build folder, default build-tidy)
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
build="$(realpath -m "${ORX_TIDY_BUILD_DIR:-build-tidy}")"
tools/install-deps.sh lint test bench

# Preset "tidy" in CMakePresets.json: tests and benchmarks, compile_commands.json.
cmake --preset tidy -B "$build"
# clang-tidy needs the generated ui_*.h and moc files the sources include; a
# whole build is the simplest way to have all of them.
cmake --build "$build" --parallel "$(nproc)"

# Only the tracked sources: never a build tree's moc_*.cpp, qrc_*.cpp or
# mocs_compilation.cpp. run-clang-tidy takes regular expressions over the
# absolute paths in compile_commands.json.
mapfile -t sources < <(git ls-files -- '*.cpp' '*.c')
escape() { sed -e 's/[][\.*^$+?(){}|]/\\&/g'; }
pattern="$(for source in "${sources[@]}"; do printf '%s/%s\n' "$root" "$source"; done | escape | paste -sd'|')"
# Headers of this checkout's source folders only: not Qt's, and not the generated
# ui_*.h, moc or configured headers in the build trees below the root.
headers="^$(printf '%s' "$root" | escape)/(app|bench|chart|device|recorder|simulator|ui|userpath|tests(/[a-z]+)?)/[^/]+\.h\$"
echo "clang-tidy over ${#sources[@]} files"

# The build uses g++; clang parses the same command lines and must not stop at a
# warning option only g++ knows.
run-clang-tidy -p "$build" -j "$(nproc)" -quiet -extra-arg=-Wno-unknown-warning-option \
    -header-filter="$headers" \
    "^($pattern)\$"
