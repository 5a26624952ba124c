#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The ORX-TK developers
# SPDX-License-Identifier: BSD-3-Clause

# Builds ORX-TK and starts it. Without a card it runs on the simulated card; a real
# card's driver found earlier on the library search path takes precedence (README).
set -euo pipefail
# The simulated card's files are named as in the user's shell: relative to the folder
# the command was typed in, not to the project folder this script moves to.
for variable in ORX_SIM_REPLAY ORX_SIM_MEMORY_FILE; do
    value="${!variable:-}"
    if [ -n "$value" ] && [ "${value#/}" = "$value" ]; then
        export "$variable=$PWD/$value"
    fi
done
cd "$(dirname "$0")"

# Said before anything is built: without a display Qt's own message blames the
# installation ("Reinstalling the application may fix this problem").
if [ -z "${QT_QPA_PLATFORM:-}" ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    cat >&2 <<'MESSAGE'
run.sh: ORX-TK is a window and needs a display, but neither DISPLAY nor WAYLAND_DISPLAY is set.
  - on a desktop, run it from a terminal of the desktop session;
  - over ssh, connect with X forwarding (ssh -X) or set DISPLAY to a display you can use;
  - with no display at all, start it on a virtual one: xvfb-run -a ./run.sh
    (Debian package xvfb; the window is then drawn but not shown anywhere).
MESSAGE
    exit 1
fi

tools/install-deps.sh run
# The same tree in build/ as test.sh (preset "default" in CMakePresets.json).
cmake --preset default
cmake --build --preset default --parallel "$(nproc)" --target ORX-TK orx_simulator
# Appended, not prepended: a driver folder the user already put on the path wins.
export LD_LIBRARY_PATH="${LD_LIBRARY_PATH:+$LD_LIBRARY_PATH:}$PWD/build/driver"

driver="libORX Driver_x64.so"
IFS=: read -ra folders <<<"$LD_LIBRARY_PATH"
for folder in "${folders[@]}"; do
    [ -n "$folder" ] && [ -e "$folder/$driver" ] || continue
    if [ "$folder" = "$PWD/build/driver" ]; then what="the simulated card"; else what="not the simulated card"; fi
    echo "run.sh: ORX-TK looks for its driver on LD_LIBRARY_PATH first ($LD_LIBRARY_PATH)" >&2
    echo "run.sh: it will load $folder/$driver ($what)" >&2
    break
done
exec build/app/ORX-TK "$@"
