#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The ORX-TK developers
# SPDX-License-Identifier: BSD-3-Clause

# Runs a command while freezing it (SIGSTOP/SIGCONT) for up to 0.4 s at random
# moments, the way a shared or overloaded machine deschedules a process. Tests that
# pass only on an idle machine fail here; a test's own clock must never decide
# whether the program behaved.
# Usage: tools/starve.sh command [arguments]   (exit status: the command's)
# e.g.   QT_QPA_PLATFORM=offscreen LD_LIBRARY_PATH=build/tests/fixtures/drivers/complete \
#            tools/starve.sh build/tests/ui/tst_cycle
set -uo pipefail
"$@" &
pid=$!
trap 'kill -CONT "$pid" 2>/dev/null' EXIT
while kill -0 "$pid" 2>/dev/null; do
    sleep "0.0$((RANDOM % 9 + 1))"
    kill -STOP "$pid" 2>/dev/null
    sleep "0.$((RANDOM % 4 + 1))"
    kill -CONT "$pid" 2>/dev/null
done
wait "$pid"
