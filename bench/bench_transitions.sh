#!/usr/bin/env bash
# Runs build/bin/bench_transitions on an X server of its own (Xvfb, no
# window manager) inside a network namespace of its own, both new for every
# run of the script. No renderer variable is set, so the benchmark draws
# with the renderer the program picks for this machine; QT_QUICK_BACKEND,
# QSG_RHI_BACKEND or QSG_RENDER_LOOP set by the caller force another. Needs
# root and Xvfb. Prints the benchmark's numbers and the load average before
# and after; it asserts nothing.
set -u
HERE="$(cd "$(dirname "$0")" && pwd)"
BUILD="${VF_BUILD_DIR:-$HERE/../build}"
BENCH="${VF_BENCH_BIN:-$BUILD/bin/bench_transitions}"
# shellcheck source=../scripts/lib/xvfb-netns.sh
source "$HERE/../scripts/lib/xvfb-netns.sh"
work=$(mktemp -d)
trap 'xns_stop; rm -rf "$work"' EXIT
xns_start "vf-bench-transitions-$$-$(date +%s%N | tail -c 7)" 1920x1080 "$work" no-wm ||
  { echo "needs root, ip netns and Xvfb"; exit 1; }
echo "load average: $(cat /proc/loadavg)"
passed=()
for name in QT_QUICK_BACKEND QSG_RHI_BACKEND QSG_RENDER_LOOP; do
  [ -n "${!name:-}" ] && passed+=("$name=${!name}")
done
ip netns exec "$xns_name" env -u QT_QUICK_BACKEND DISPLAY="$xns_display" QT_QPA_PLATFORM=xcb \
  XDG_RUNTIME_DIR="$work" DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" \
  "${passed[@]}" "$BENCH"
rc=$?
echo "load average: $(cat /proc/loadavg)"
exit $rc
