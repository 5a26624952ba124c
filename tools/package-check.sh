#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The ORX-TK developers
# SPDX-License-Identifier: BSD-3-Clause

# Builds the Debian packages, installs them with apt-get, starts the installed
# program the way the desktop menu does on a virtual display with nothing but
# DISPLAY, HOME and PATH in its environment, and checks which driver library it
# loads; then removes the packages again. Needs root (or sudo) and apt.
#   1. both packages: the program runs on the installed simulated card;
#   2. another library of the driver's name wins when it comes first in the
#      library search: on LD_LIBRARY_PATH, or installed in /usr/local/lib;
#   3. program package alone: no driver is found, the program says so;
# and that the purge at the end leaves neither package known to dpkg.
set -euo pipefail
cd "$(dirname "$0")/.."
# The packages are built to be installed, tried and thrown away here; whoever
# builds packages to hand out says who they are (tools/package.sh).
if [ -z "${ORX_PACKAGE_MAINTAINER:-}${DEBEMAIL:-}" ]; then
    export ORX_PACKAGE_MAINTAINER="ORX-TK package check <package-check@orx-tk.invalid>"
fi
if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive

for package in orx-tk orx-tk-simulator; do
    if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        echo "package-check: $package is installed already; remove it first" >&2
        exit 2
    fi
done

mapfile -t debs < <(tools/package.sh)
work=$(mktemp -d)
xvfb_pid=
app_pid=
local_driver=/usr/local/lib/libORX\ Driver_x64.so
placed_local_driver=
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    if [ -n "$placed_local_driver" ]; then
        "${sudo[@]}" rm -f "$local_driver"
        "${sudo[@]}" ldconfig
    fi
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    # dpkg, not apt: apt refuses the whole command when it does not know one of the
    # names (a package purged already), and would leave the other one installed.
    "${sudo[@]}" dpkg --purge orx-tk orx-tk-simulator >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "package-check: FAIL: $*" >&2; exit 1; }

echo "== install ${debs[*]##*/}"
install_debs() { "${sudo[@]}" apt-get install -y -q --no-install-recommends "${debs[@]}"; }
# The dependencies come from the archive: refresh stale package lists and try again.
install_debs || { "${sudo[@]}" apt-get update -q && install_debs; }

desktop=/usr/share/applications/ORX-TK.desktop
library=$(dpkg -L orx-tk-simulator | grep '/libORX Driver_x64\.so$') || fail "no driver library in orx-tk-simulator"
for file in /usr/bin/ORX-TK /usr/bin/orx-record "$desktop" /usr/share/icons/hicolor/scalable/apps/ORX-TK.svg \
            /usr/share/doc/orx-tk/README.md /usr/share/doc/orx-tk-simulator/copyright \
            /usr/share/man/man1/ORX-TK.1.gz /usr/share/man/man1/orx-record.1.gz /usr/share/metainfo/org.orx_tk.orx_tk.metainfo.xml "$library"; do
    [ -f "$file" ] || fail "$file not installed"
done
desktop-file-validate "$desktop" || fail "$desktop does not validate"
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
wm_class=$(sed -n 's/^StartupWMClass=//p' "$desktop")

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
display=":$(cat "$work/display")"
[ "$display" != ":" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
mkdir -p "$work/home"

# Starts the desktop entry's command with a bare environment (plus "$@" as
# variables) and waits for its window; sets app_pid and window.
start() {
    env -i DISPLAY="$display" HOME="$work/home" PATH=/usr/bin:/bin "$@" $exec_line \
        >"$work/app.log" 2>&1 &
    app_pid=$!
    window=$(DISPLAY="$display" timeout 30 xdotool search --sync --name '^Widget$' | head -n1) \
        || fail "no window from '$exec_line': $(cat "$work/app.log")"
}
stop() { kill "$app_pid"; wait "$app_pid" 2>/dev/null || true; app_pid=; }
# Clicks a button of the window by its position in the form.
click() { DISPLAY="$display" xdotool mousemove --window "$window" "$1" "$2" click 1; }
click_data_acquisition() { click 240 560; }
# Waits until the process has mapped the given driver library.
wait_loaded() {
    for _ in $(seq 100); do
        grep -qF "$1" "/proc/$app_pid/maps" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}
error_box() { DISPLAY="$display" timeout "$1" xdotool search --sync --name '^Error$' >/dev/null 2>&1; }
# Starts the program (with "${@:2}" as variables), starts the acquisition and
# expects it to run on driver $1 and not on the packaged one.
runs_on() {
    start "${@:2}"
    click_data_acquisition
    wait_loaded "$1" || fail "the program did not load $1: $(cat "$work/app.log")"
    [ "$1" = "$library" ] || ! grep -qF "$library" "/proc/$app_pid/maps" \
        || fail "the installed simulated card was loaded as well"
    echo "loaded $1"
}

echo "== 1. installed program on the installed simulated card"
runs_on "$library"
DISPLAY="$display" xprop -id "$window" WM_CLASS | grep -qF "\"$wm_class\"" \
    || fail "window class is not the desktop entry's StartupWMClass $wm_class"
sleep 1
! error_box 1 || fail "the acquisition reported an error"
DISPLAY="$display" import -window root "$work/installed.png" || fail "could not take the screenshot"
cp "$work/installed.png" build-package/
echo "window class $wm_class; screenshot build-package/installed.png"
stop
# The recorder from the package, on the packaged card, with nothing set.
env -i HOME="$work/home" PATH=/usr/bin:/bin orx-record --seconds 0.05 --output "$work/rec.csv" \
    || fail "orx-record failed on the installed simulated card"
grep -qx 'time_s,CH1,CH2,CH3,CH4' "$work/rec.csv" || fail "orx-record wrote no 4-channel recording"
[ "$(grep -cv '^#' "$work/rec.csv")" -eq 3201 ] || fail "orx-record wrote $(grep -cv '^#' "$work/rec.csv") rows, not 3201"
echo "orx-record: 3200 instants of 4 channels"

echo "== 2. a driver earlier in the library search wins"
mkdir -p "$work/driver"
cp "$library" "$work/driver/"
runs_on "$work/driver/libORX Driver_x64.so" LD_LIBRARY_PATH="$work/driver"
stop
# /usr/local/lib comes before the system library folder in ld.so.conf, so a driver
# installed there (and made known with ldconfig) is found before the package's.
if [ -e "$local_driver" ]; then
    echo "skipped /usr/local/lib: $local_driver exists and is not ours to replace"
else
    placed_local_driver=yes
    "${sudo[@]}" cp "$library" "$local_driver"
    "${sudo[@]}" ldconfig
    runs_on "$local_driver"
    stop
    "${sudo[@]}" rm -f "$local_driver"
    "${sudo[@]}" ldconfig
    placed_local_driver=
fi

echo "== 3. program package alone"
"${sudo[@]}" apt-get remove -y -q orx-tk-simulator
[ ! -e "$library" ] || fail "$library left behind"
start
click_data_acquisition
error_box 15 || fail "no Error box without a driver"
! grep -qF "libORX Driver_x64.so" "/proc/$app_pid/maps" || fail "some driver was loaded"
echo "Error box shown, no driver loaded"
stop

echo "== remove"
# The README's removal command: the simulated card is removed already, its
# configuration state is purged too.
"${sudo[@]}" dpkg --purge orx-tk orx-tk-simulator
for file in /usr/bin/ORX-TK /usr/bin/orx-record "$desktop"; do [ ! -e "$file" ] || fail "$file left behind"; done
for package in orx-tk orx-tk-simulator; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null) || status=not-installed
    [ "$status" = not-installed ] || fail "$package left in the state '$status'"
done
echo "package-check: all checks passed"
