#!/usr/bin/env bash
# Builds ORX-TK and starts it. Without a card it runs on the simulated card; a real
# card's driver found earlier on the library search path takes precedence (README).
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh run
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --parallel "$(nproc)" --target ORX-TK orx_simulator
# Appended, not prepended: a driver folder the user already put on the path wins.
export LD_LIBRARY_PATH="${LD_LIBRARY_PATH:+$LD_LIBRARY_PATH:}$PWD/build/driver"
exec build/app/ORX-TK "$@"
