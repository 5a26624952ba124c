#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The ORX-TK developers
# SPDX-License-Identifier: BSD-3-Clause
# Builds the Debian packages (tools/package.sh) and runs the distribution's own
# checkers on what they install: lintian on both packages (any error or warning
# fails; tags answered by an override are listed with their reasons), the AppStream
# metainfo with the menu entry it names under appstreamcli validate-tree, and the
# menu entry under desktop-file-validate.
# Needs no root.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh package-lint >&2
# Packages built for checking only unless whoever runs this says who they are.
if [ -z "${ORX_PACKAGE_MAINTAINER:-}${DEBEMAIL:-}" ]; then
    export ORX_PACKAGE_MAINTAINER="ORX-TK package check <package-check@orx-tk.invalid>"
fi
mapfile -t debs < <(tools/package.sh)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

echo "== lintian ${debs[*]##*/}"
# Informational tags are shown too, so that nothing goes unseen; only errors and
# warnings fail. The overridden tags follow with their reasons, from a second run:
# lintian fails any run that shows overrides.
lintian --display-info --fail-on error,warning "${debs[@]}" || status=1
echo "overridden:"
lintian --display-info --show-overrides "${debs[@]}" 2>/dev/null | grep '^[ON]: ' || true

for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$work/root"; done
echo "== appstreamcli validate-tree"
# The installed tree rather than the metainfo alone: the desktop entry its
# launchable names must be there too. --no-net: the result must not depend on
# whether this machine reaches the web addresses named in the metainfo.
[ -n "$(ls "$work"/root/usr/share/metainfo/*.metainfo.xml 2>/dev/null)" ] \
    || { echo "package-lint: no AppStream metainfo in the packages" >&2; status=1; }
appstreamcli validate-tree --no-net --explain "$work/root" || status=1

echo "== desktop-file-validate"
desktop=("$work"/root/usr/share/applications/*.desktop)
# It reports problems on its output yet may still exit 0 for some of them.
if output=$(desktop-file-validate "${desktop[@]}" 2>&1) && [ -z "$output" ]; then
    echo "${desktop[*]##*/}: valid"
else
    echo "$output"
    status=1
fi

[ "$status" -eq 0 ] && echo "package-lint: all checks passed" || echo "package-lint: FAIL" >&2
exit "$status"
