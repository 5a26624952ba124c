#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The ORX-TK developers
# SPDX-License-Identifier: BSD-3-Clause

# Builds ORX-TK with its tests and runs every test (no display needed).
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh test
# The tree in build/ (preset "default" in CMakePresets.json).
cmake --preset default
cmake --build --preset default --parallel "$(nproc)"
status=0
ctest --preset default --parallel "$(nproc)" || status=$?
# CTest names the tests it counted as skipped but not why; each printed its reason.
log=build/Testing/Temporary/LastTest.log
if grep -q '^SKIP   :' "$log" 2>/dev/null; then
    echo "Why tests were skipped:"
    grep '^SKIP   :' "$log" | sed -E 's/^SKIP   : ([A-Za-z_]+)::[^ ]* /  \1: /' | sort -u
fi
exit "$status"
