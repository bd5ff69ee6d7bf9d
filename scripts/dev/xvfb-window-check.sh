#!/usr/bin/env bash
# Manual check of the main window under Xvfb: starts the application inside a
# network namespace of its own, prints the window's geometry, asks the window
# to close as a window manager would, and prints the host's exit code.
# Needs root, Xvfb and xdotool.
HERE="$(cd "$(dirname "$0")" && pwd)"
BUILD="${VF_BUILD_DIR:-$HERE/../../build}"
if [ -z "${VF_IN_NETNS:-}" ]; then
  ip netns add vf-window-check
  ip netns exec vf-window-check ip link set lo up
  VF_IN_NETNS=1 ip netns exec vf-window-check bash "$0"; rc=$?
  ip netns delete vf-window-check
  exit $rc
fi
TMPHOME=$(mktemp -d)
chmod 700 "$TMPHOME"
Xvfb :77 -screen 0 1280x800x24 >/dev/null 2>&1 &
XPID=$!
sleep 1
export DISPLAY=:77 HOME="$TMPHOME" XDG_RUNTIME_DIR="$TMPHOME"
"$BUILD/bin/lumenhost" -v > /tmp/host.log 2>&1 &
HPID=$!
sleep 3
WID=$(xdotool search --name '^Vistafold$' | head -1)
echo "window $WID"
xdotool getwindowgeometry $WID
# Ask the window to close the way a window manager does (WM_DELETE_WINDOW).
python3 "$HERE/wm_close.py" $WID
wait $HPID; echo "host exit=$?"
kill $XPID
