#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The ORX-TK developers
# SPDX-License-Identifier: BSD-3-Clause

# Installs the Debian packages a build needs, only those that are missing.
# Usage: tools/install-deps.sh [run|test|bench|sanitize|lint|package|package-lint|reuse|a11y|other-release]...
set -euo pipefail

packages=(cmake g++ make pkg-config
          qt6-base-dev qt6-charts-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
          libgl-dev
          # The recordings' WAV, RF64 and FLAC files (orx-record, the simulated card's replay).
          libsndfile1-dev
          # Qt Charts' CMake package needs Qt's OpenGL one, which Debian 12's
          # qt6-base-dev only recommends (Debian 13's holds it): without it configuring
          # stops at "Failed to find required Qt component Charts".
          libqt6opengl6-dev
          # The window shows Chinese text and asks for Arial: a CJK font and a
          # metric-compatible Arial, or users see empty boxes and odd spacing.
          fonts-wqy-microhei fonts-liberation fontconfig)
for role in "$@"; do
    case "$role" in
        run) ;;
        # locales: the sources the recorder's decimal-point test compiles de_DE.UTF-8 from.
        test) packages+=(desktop-file-utils locales) ;;
        # The whole-program comparison runs the window on a virtual display and
        # clicks its button there.
        bench) packages+=(libbenchmark-dev xvfb xauth xdotool) ;;
        # libclang-rt-dev: the sanitizer and fuzzer run-times of the release's clang.
        sanitize) packages+=(clang libclang-rt-dev) ;;
        # Both checks take the tracked files from git.
        lint) packages+=(clang-format clang-tidy git) ;;
        # dpkg-shlibdeps (dpkg-dev, file) works out the package's run-time
        # dependencies; the rest starts the installed program on a virtual display
        # and takes a screenshot of it (imagemagick's import).
        package) packages+=(dpkg-dev file desktop-file-utils xvfb xauth xdotool x11-utils imagemagick) ;;
        # The distribution's checkers of the packages and of their metadata.
        package-lint) packages+=(lintian appstream desktop-file-utils) ;;
        # The licence of every file (reuse lint); git tells it which files are the
        # project's and which are build output.
        reuse) packages+=(reuse git) ;;
        # A virtual display (xvfb-run needs xauth, which xvfb only recommends), a private
        # session bus, the accessibility bus and registry, and Python bindings to read it.
        a11y) packages+=(xvfb xauth dbus-daemon at-spi2-core python3-pyatspi) ;;
        # A chroot of the other Debian release with a clone of the project in it
        # (tools/other-release.sh); mount and mountpoint for its file systems.
        other-release) packages+=(debootstrap git mount util-linux) ;;
        *) echo "install-deps: unknown role '$role'" >&2; exit 2 ;;
    esac
done

# A name an installed package provides counts as installed: Debian 13's qt6-base-dev
# provides libqt6opengl6-dev, a package of its own in Debian 12.
provided=$(dpkg-query -W -f='${db:Status-Abbrev}|${Provides}\n' | sed -n 's/^ii *|//p' \
           | tr ',' '\n' | sed -E 's/^ *//; s/ .*//' | sort -u)
missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
        && ! grep -qxF "$package" <<<"$provided"; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
