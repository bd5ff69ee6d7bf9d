#!/usr/bin/env bash
# Demonstrates the desktop integration of the real program under Xvfb, inside
# a network namespace of its own with a temporary HOME (root, Xvfb, xdotool,
# trayer, x11-utils, x11-apps):
#   1. first start on 1920 x 1080: 820 x 680, centred; moved and resized,
#      quit with Ctrl+Q, started again: the same place and size; with the
#      stored place on a monitor that is gone: the default size, centred;
#   2. without a tray host: a hidden start shows the window minimised, and
#      closing minimises it;
#   3. with trayer as tray host: /startup shows only the tray icon, a click
#      on it toggles the window, "Show Vistafold" brings it forward with a
#      quick scan, "Quit" ends the program;
#   4. a second start in the same HOME hands over and ends with 0;
#   5. a peer in a second namespace (joined by a veth pair) logs the exit
#      announcement when the tray instance quits from its menu.
# Screenshots (light and dark) and the logs go to $VF_SHOTS (/tmp/vf-desktop).
set -u
HERE="$(cd "$(dirname "$0")" && pwd)"
BUILD="${VF_BUILD_DIR:-$HERE/../../build}"
NS=vf-desktop-demo
PEER_NS=vf-desktop-peer
if [ -z "${VF_IN_NETNS:-}" ]; then
  ip netns add $NS || exit 1
  ip netns add $PEER_NS || { ip netns delete $NS; exit 1; }
  for ns in $NS $PEER_NS; do ip netns exec $ns ip link set lo up; done
  # The veth pair is made inside the namespaces: nothing of it in the machine's.
  ip -n $NS link add vf0 type veth peer name vf0 netns $PEER_NS
  ip -n $NS addr add 10.231.9.1/24 dev vf0 && ip -n $NS link set vf0 up
  ip -n $PEER_NS addr add 10.231.9.2/24 dev vf0 && ip -n $PEER_NS link set vf0 up
  ip -n $NS route add 224.0.0.0/4 dev vf0
  ip -n $PEER_NS route add 224.0.0.0/4 dev vf0
  VF_IN_NETNS=1 ip netns exec $NS bash "$0" "$@"; rc=$?
  ip netns delete $NS
  ip netns delete $PEER_NS
  exit $rc
fi

SHOTS="${VF_SHOTS:-/tmp/vf-desktop}"
mkdir -p "$SHOTS"
TMPHOME=$(mktemp -d)
chmod 700 "$TMPHOME"
SETTINGS="$TMPHOME/.local/share/Tarnwell/Vistafold/settings.json"
DISPLAYNO=:79
Xvfb $DISPLAYNO -nolisten tcp -screen 0 1920x1080x24 >/dev/null 2>&1 &
XPID=$!
trap 'kill $XPID 2>/dev/null; rm -rf "$TMPHOME"' EXIT
sleep 1
# No D-Bus daemon of the machine: unix sockets would cross the namespace.
export DISPLAY=$DISPLAYNO HOME="$TMPHOME" XDG_RUNTIME_DIR="$TMPHOME" \
  XDG_CONFIG_HOME="$TMPHOME/.config" XDG_DATA_HOME="$TMPHOME/.local/share" \
  DBUS_SYSTEM_BUS_ADDRESS="unix:path=$TMPHOME/no-bus" DBUS_SESSION_BUS_ADDRESS="unix:path=$TMPHOME/no-bus"
HOST="$BUILD/bin/lumenhost"
RUN=0

start() {  # start <log name> [arguments]
  RUN=$((RUN + 1))
  LOG="$SHOTS/$1.log"; shift
  "$HOST" -v "$@" > "$LOG" 2>&1 &
  HPID=$!
}
window() {  # the main window's id once it exists (mapped or not)
  for _ in $(seq 100); do
    WID=$(xdotool search --name '^Vistafold$' 2>/dev/null | head -1)
    [ -n "$WID" ] && return 0
    sleep 0.1
  done
  return 1
}
wait_log() {  # wait_log <text> [tenths]
  for _ in $(seq "${2:-150}"); do grep -qF "$1" "$LOG" && return 0; sleep 0.1; done
  echo "  (not seen: $1)"; return 1
}
geometry() {  # the client area's place and size as X sees it
  xwininfo -id "$WID" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4}
    /Width/{w=$2} /Height/{h=$2} /Map State/{m=$3} END{printf "%sx%s at (%s,%s) %s\n", w, h, x, y, m}'
}
shot() {  # shot <name>
  xwd -root -silent > "$SHOTS/$1.xwd" && python3 "$HERE/xwd2png.py" "$SHOTS/$1.xwd" "$SHOTS/$1.png"
  rm -f "$SHOTS/$1.xwd"
  echo "  screenshot $SHOTS/$1.png"
}
quit_keys() {
  xdotool windowactivate --sync "$WID" 2>/dev/null || xdotool windowfocus --sync "$WID"
  xdotool key ctrl+q
}
ended() {  # waits for the program's end and prints its exit code
  for _ in $(seq 50); do kill -0 $HPID 2>/dev/null || break; sleep 0.1; done
  wait $HPID; echo "  exit code $?"
}
set_theme() {  # set_theme light|dark
  python3 - "$SETTINGS" "$1" <<'PY'
import json, sys
p, mode = sys.argv[1], sys.argv[2]
d = json.load(open(p)); d["theme_mode"] = mode
json.dump(d, open(p, "w"), indent=2)
PY
}
stored() { python3 -c "import json,sys; print(json.load(open(sys.argv[1])).get('window_dimensions'))" "$SETTINGS"; }

echo "== 1. geometry (no window manager, no tray host)"
start first-start
window && wait_log "Starting application services"
sleep 1
echo "  first start: $(geometry)"
shot 1-first-start-light
xdotool windowmove "$WID" 100 150
xdotool windowsize "$WID" 900 700
sleep 1
echo "  moved and resized: $(geometry)"
quit_keys; ended
echo "  stored window_dimensions: $(stored)"
set_theme dark
start second-start
window && wait_log "Starting application services"
sleep 1
echo "  started again: $(geometry)"
echo "  frame variant: $(xprop -id "$WID" _GTK_THEME_VARIANT)"
shot 1-restored-dark
quit_keys; ended
python3 - "$SETTINGS" <<'PY'
import json, sys
p = sys.argv[1]; d = json.load(open(p))
d["window_dimensions"] = json.dumps({"x": 2600.0, "y": 100.0, "width": 900.0, "height": 700.0})
json.dump(d, open(p, "w"), indent=2)
PY
set_theme light
start vanished-monitor
window && wait_log "Starting application services"
sleep 1
echo "  stored on a vanished monitor: $(geometry)"
echo "  frame variant: $(xprop -id "$WID" _GTK_THEME_VARIANT)"

echo "== 4. second start in the same HOME"
T0=$(date +%s%N)
"$HOST" -v > "$SHOTS/second-instance.log" 2>&1; rc=$?
T1=$(date +%s%N)
echo "  second start ended with $rc after $(( (T1 - T0) / 1000000 )) ms"
sleep 0.5
grep -F "/show" "$LOG" | tail -1 | sed 's/^/  first instance: /'
quit_keys; ended

echo "== 2. no tray host"
start hidden-no-tray /startup
window && wait_log "Starting application services"
sleep 1
echo "  hidden start without a tray host: $(geometry)"
echo "  $(xprop -id "$WID" WM_HINTS | grep -i 'initial state')"
python3 "$HERE/wm_close.py" "$WID"
sleep 1
echo "  after a close request: $(geometry); still running: $(kill -0 $HPID && echo yes)"
echo "  $(xprop -id "$WID" _NET_WM_STATE WM_HINTS | tr '\n' ' ')"
grep -F "WARNING" "$LOG" | sed 's/^/  /' | head -5
kill -TERM $HPID; ended

echo "== 3. trayer as tray host"
trayer --edge top --align right --widthtype pixel --width 120 --height 36 --tint 0x303030 \
  --transparent false >/dev/null 2>&1 &
TPID=$!
sleep 1.5
start tray /startup
window && wait_log "Starting application services"
sleep 1.5
echo "  /startup with a tray: $(geometry)"
shot 3-tray-only-light
ICON=$(xdotool search --classname 'lumenhost' 2>/dev/null | while read -r w; do
  [ "$w" != "$WID" ] && xwininfo -id "$w" | grep -q 'Width: [0-9][0-9]$' && echo "$w"; done | head -1)
if [ -n "$ICON" ]; then
  eval "$(xdotool getwindowgeometry --shell "$ICON")"
  CX=$((X + WIDTH / 2)); CY=$((Y + HEIGHT / 2))
  echo "  tray icon window $ICON at ($X,$Y) ${WIDTH}x$HEIGHT"
  xdotool mousemove $CX $CY click 1; sleep 1
  echo "  after a click: $(geometry)"
  shot 3-after-click-light
  xdotool mousemove $CX $CY click 1; sleep 1
  echo "  after a second click: $(geometry)"
  xdotool mousemove $CX $CY click 3; sleep 1
  shot 3-menu-light
  xdotool key Down Return 2>/dev/null; sleep 1
  echo "  after \"Show Vistafold\": $(geometry)"
  grep -F "forced quick scan" "$LOG" | sed 's/^/  /'
  xdotool windowactivate --sync "$WID" 2>/dev/null || xdotool windowfocus --sync "$WID"
  xdotool key ctrl+w; sleep 1
  echo "  after Ctrl+W (close to the tray): $(geometry)"
  xdotool mousemove $CX $CY click 1; sleep 1
  echo "  after a click: $(geometry)"
  echo "== 5. quitting from the tray, seen by a peer"
  PEER_HOME=$(mktemp -d); chmod 700 "$PEER_HOME"
  ip netns exec $PEER_NS env HOME="$PEER_HOME" XDG_RUNTIME_DIR="$PEER_HOME" \
    XDG_CONFIG_HOME="$PEER_HOME/.config" XDG_DATA_HOME="$PEER_HOME/.local/share" \
    QT_QPA_PLATFORM=offscreen DISPLAY= \
    "$HOST" -v > "$SHOTS/peer.log" 2>&1 &
  PEER=$!
  for _ in $(seq 300); do grep -q "\[TCP\] Discovered .*10.231.9.1" "$SHOTS/peer.log" && break; sleep 0.1; done
  grep -m1 "\[TCP\] Discovered" "$SHOTS/peer.log" | sed 's/^/  peer: /'
  xdotool mousemove $CX $CY click 3; sleep 1
  xdotool key Down Down Return
  ended
  sleep 1
  grep -m1 "Exit announcement to" "$LOG" | sed 's/^/  tray instance: /'
  grep -m1 "Exit announcement from 10.231.9.1" "$SHOTS/peer.log" | sed 's/^/  peer: /'
  kill -TERM $PEER; wait $PEER; echo "  peer ended with $? after SIGTERM"
  rm -rf "$PEER_HOME"
else
  echo "  no tray icon window found"
  kill -TERM $HPID; ended
fi
kill $TPID 2>/dev/null
echo "logs and screenshots in $SHOTS"
