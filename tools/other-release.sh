#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The ORX-TK developers
# SPDX-License-Identifier: BSD-3-Clause

# Runs a command of the project (default: bash test.sh) as root in a brand-new
# debootstrap minbase chroot of the other Debian release, Debian 13 on Debian 12 and
# Debian 12 on Debian 13 (ORX_OTHER_SUITE names another), on a clean clone of the
# committed HEAD, with no locale, no standard input and no display:
#   tools/other-release.sh 'tools/package-lint.sh'
# It keeps the base system as /var/tmp/orx-tk-base-<suite> and works on a copy in a
# private folder, so that runs at the same time do not meet (docs/developing.md, Checks).
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || { echo "other-release: needs root (debootstrap, chroot, mounts)" >&2; exit 2; }

this=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
case "${ORX_OTHER_SUITE:-$this}" in
    "$this") case "$this" in bookworm) suite=trixie ;; trixie) suite=bookworm ;;
                 *) echo "other-release: no other release known for '$this': set ORX_OTHER_SUITE" >&2; exit 2 ;;
             esac ;;
    *) suite=$ORX_OTHER_SUITE ;;
esac
command=${1:-bash test.sh}
commit=$(git rev-parse HEAD)
tools/install-deps.sh other-release

# The archive this machine's own apt uses: deb822 sources first (Debian 12's and 13's
# own form), then one-line ones, skipping security and updates suites.
mirror=$(awk -v suite="$this" 'BEGIN { RS = ""; FS = "\n" }
    { types = uris = suites = ""
      for (i = 1; i <= NF; i++) {
          if ($i ~ /^Types:/) types = $i; else if ($i ~ /^URIs:/) uris = $i; else if ($i ~ /^Suites:/) suites = $i
      }
      if (types ~ /[ \t]deb([ \t]|$)/ && (suites " ") ~ ("[ \t]" suite "[ \t]")) { split(uris, u, /[ \t]+/); print u[2]; exit } }' \
    /etc/apt/sources.list.d/*.sources 2>/dev/null || true)
[ -n "$mirror" ] || mirror=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null \
    | sed -E 's/\[[^]]*\]//' | awk -v suite="$this" '$1 == "deb" && $3 == suite { print $2; exit }' || true)
mirror=${mirror:-http://deb.debian.org/debian}

run=$(mktemp -d /var/tmp/orx-tk-other-release.XXXXXX)
root="$run/root"
fresh=
cleanup() {
    local pid mount mounts
    set +e
    # Whatever the command left running in the chroot holds its mounts.
    for pid in /proc/[0-9]*; do
        [ "$(readlink "$pid/root" 2>/dev/null)" = "$root" ] && kill -KILL "${pid#/proc/}" 2>/dev/null
    done
    for mount in "$root/dev/pts" "$root/dev" "$root/proc"; do
        mountpoint -q "$mount" 2>/dev/null && { umount "$mount" || umount -l "$mount"; }
    done
    [ -n "$fresh" ] && rm -rf --one-file-system "$fresh"
    # Never remove a folder something is still mounted under: that would reach /dev.
    mounts=$(awk -v run="$run/" 'index($2 "/", run) == 1' /proc/self/mounts)
    if [ -z "$mounts" ]; then
        rm -rf --one-file-system "$run"
    else
        echo "other-release: still mounted, $run left in place:" >&2
        echo "$mounts" >&2
    fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

base=/var/tmp/orx-tk-base-$suite
if [ ! -x "$base/bin/bash" ]; then
    echo "other-release: making the base system of Debian $suite from $mirror (kept as $base)"
    fresh=$(mktemp -d "$base.XXXXXX")
    if ! debootstrap --variant=minbase "$suite" "$fresh" "$mirror" >"$run/debootstrap.log" 2>&1; then
        tail -n 20 "$run/debootstrap.log" >&2
        echo "other-release: debootstrap of $suite failed" >&2
        exit 2
    fi
    # Named only when whole: a run starting meanwhile makes its own rather than use
    # half of this one. Another run that finished first keeps its own.
    mv -T "$fresh" "$base" 2>/dev/null && fresh=
fi

echo "other-release: '$command' on a fresh Debian $suite, commit $(git rev-parse --short HEAD)"
cp -a "$base" "$root"
# mktemp made the base's folder for root only; as the chroot's / it must be open to all.
chmod 0755 "$root"
cp /etc/resolv.conf "$root/etc/resolv.conf"
git clone -q --no-checkout "$PWD" "$root/ci/project"
git -C "$root/ci/project" checkout -q --detach "$commit"
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
# Pseudo-terminals of its own (script(1) in the tests), not the machine's.
mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts "$root/dev/pts"
start=$SECONDS
status=0
chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root CI=true \
    /bin/bash -c "cd /ci/project && $command" </dev/null || status=$?
echo "other-release: '$command' exited $status after $((SECONDS - start)) s on Debian $suite"
exit "$status"
