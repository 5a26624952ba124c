#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The ORX-TK developers
# SPDX-License-Identifier: BSD-3-Clause

# Builds the Debian packages orx-tk and orx-tk-simulator into build-package/
# (a Release tree installed under /usr, no tests) and prints their paths. Installed
# under /usr, the program finds its Qt where every program does: no run path.
#
# The packages carry the name of whoever builds them as their maintainer:
#   ORX_PACKAGE_MAINTAINER="Full Name <address>" tools/package.sh
# or Debian's own DEBFULLNAME and DEBEMAIL (as dch uses them).
set -euo pipefail
cd "$(dirname "$0")/.."
maintainer=${ORX_PACKAGE_MAINTAINER:-}
if [ -z "$maintainer" ] && [ -n "${DEBEMAIL:-}" ]; then
    maintainer="${DEBFULLNAME:+$DEBFULLNAME }<$DEBEMAIL>"
fi
if [ -z "$maintainer" ]; then
    echo "package: say who builds the packages: ORX_PACKAGE_MAINTAINER=\"Full Name <address>\"" \
         "(or DEBFULLNAME and DEBEMAIL)" >&2
    exit 2
fi
tools/install-deps.sh package >&2

# The distribution's build flags, as every Debian package is built with: hardening
# (fortified functions, stack protector, full RELRO with immediate binding, PIE) and
# format-string warnings as errors. CMake has no CPPFLAGS, so those (the
# _FORTIFY_SOURCE level) join the compiler flags. Passed on every run, as the build
# tree keeps its first flags otherwise. The rest of the tree is preset "package" in
# CMakePresets.json.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
cmake --preset package \
      -DCMAKE_C_FLAGS="$CPPFLAGS $CFLAGS" -DCMAKE_CXX_FLAGS="$CPPFLAGS $CXXFLAGS" \
      -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" -DCMAKE_SHARED_LINKER_FLAGS="$LDFLAGS" \
      -DCMAKE_MODULE_LINKER_FLAGS="$LDFLAGS" \
      -DORX_PACKAGE_MAINTAINER="$maintainer" >&2
cmake --build --preset package --parallel "$(nproc)" >&2
rm -f build-package/*.deb
(cd build-package && cpack -G DEB >&2)
ls "$PWD"/build-package/*.deb
