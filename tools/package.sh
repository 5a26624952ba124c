#!/usr/bin/env bash
# Builds the Debian packages orx-tk and orx-tk-simulator into build-package/
# (a Release tree installed under /usr, no tests) and prints their paths. Installed
# under /usr, the program finds its Qt where every program does: no run path.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh package >&2
cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
      -DORX_BUILD_TESTS=OFF -DORX_BUILD_BENCH=OFF -DCMAKE_SKIP_INSTALL_RPATH=ON >&2
cmake --build build-package --parallel "$(nproc)" >&2
rm -f build-package/*.deb
(cd build-package && cpack -G DEB >&2)
ls "$PWD"/build-package/*.deb
