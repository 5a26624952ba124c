#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The ORX-TK developers
# SPDX-License-Identifier: BSD-3-Clause
# Runs the program on the simulated card as a screen reader meets it: on a virtual
# display, in a private D-Bus session whose accessibility bus (at-spi2-core) it joins,
# read back through pyatspi by tests/ui/atspi_check.py (named and described chart,
# label, the five buttons in the row's order, Tab along the row, a redraw described).
# Usage: tools/a11y-check.sh        (builds into build/, as test.sh does)
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh a11y
# The tree in build/ (preset "default" in CMakePresets.json).
cmake --preset default >/dev/null
cmake --build --preset default --parallel "$(nproc)" --target ORX-TK orx_simulator >/dev/null
# -a: a free display number, so that several checks can run side by side.
exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
    dbus-run-session -- timeout 300 /usr/bin/python3 tests/ui/atspi_check.py "$PWD/build/app/ORX-TK" "$PWD/build/driver"
