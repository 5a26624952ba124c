#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The ORX-TK developers
# SPDX-License-Identifier: BSD-3-Clause

# Formats every tracked C/C++ file with clang-format and the repository's
# .clang-format.
# Usage: tools/format.sh           formats the files in place
#        tools/format.sh --check   changes nothing; lists the files that are not
#                                  formatted, each with its diff, and fails if any
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh lint

check=false
case "${1:-}" in
    "") ;;
    --check) check=true ;;
    *) echo "Usage: tools/format.sh [--check]" >&2; exit 2 ;;
esac

# Tracked files only: build trees and generated ui_/moc files are never tracked.
mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h' '*.c')
[ ${#files[@]} -eq 0 ] && exit 0

if ! $check; then
    clang-format -i --style=file -- "${files[@]}"
    exit 0
fi

diff_file="$(mktemp)"
trap 'rm -f "$diff_file"' EXIT
unformatted=0
for file in "${files[@]}"; do
    if ! clang-format --style=file "$file" | diff -u --label "$file" --label "$file (formatted)" "$file" - > "$diff_file"; then
        echo "not formatted: $file"
        # A short diff is enough to see what is wrong; tools/format.sh fixes it.
        head -n 30 "$diff_file"
        [ "$(wc -l < "$diff_file")" -gt 30 ] && echo "[... diff cut short]"
        unformatted=$((unformatted + 1))
    fi
done
if [ "$unformatted" -ne 0 ]; then
    echo "$unformatted of ${#files[@]} C/C++ files are not formatted: run tools/format.sh" >&2
    exit 1
fi
echo "All ${#files[@]} C/C++ files are formatted."
