#!/usr/bin/env bash
# Demonstrates the settings page on the real program under Xvfb, inside a
# network namespace of its own (only its loopback) with a temporary HOME
# (root, Xvfb, xdotool, curl):
#   1. a new port in the Port & Discovery dialog restarts the server on it
#      (curl -k to the info route answers there, the old port is closed);
#   2. the range 192.168.0.99-1 gives "Invalid IP range", the dialog stays
#      open and settings.json is unchanged;
#   3. autostart on and off creates and removes the XDG autostart entry;
#   4. choosing Japanese relabels the window;
#   5. a drag on the accent wheel recolours the window, Cancel brings the
#      old colours back (no primary_color stored);
#   6. Reset on the network info page, then a new start: the welcome again,
#      with a new fingerprint.
# Screenshots and the program's output go to $VF_SHOTS (/tmp/vf-settings).
# The row positions below are first guesses, not yet checked against a run:
# look at settings-page.png and pass the right ones (PORT_ROW="x y", …).
set -u
HERE="$(cd "$(dirname "$0")" && pwd)"
BUILD="${VF_BUILD_DIR:-$HERE/../../build}"
NS=vf-settings-demo-$$
if [ -z "${VF_IN_NETNS:-}" ]; then
  ip netns add "$NS" || exit 1
  ip netns exec "$NS" ip link set lo up
  VF_IN_NETNS=1 ip netns exec "$NS" bash "$0" "$@"; rc=$?
  ip netns delete "$NS"
  exit $rc
fi

SHOTS="${VF_SHOTS:-/tmp/vf-settings}"
mkdir -p "$SHOTS"
TMPHOME=$(mktemp -d)
chmod 700 "$TMPHOME"
DATA="$TMPHOME/.local/share/Tarnwell/Vistafold"
SETTINGS="$DATA/settings.json"
mkdir -p "$DATA"
cat >"$SETTINGS" <<'EOF'
{
  "version": 1,
  "alias": "Demo",
  "welcome_completed": true,
  "autostart": false,
  "multicast_scan": false,
  "mdns_scan": false,
  "full_net_scan": true,
  "scan_ip_range": "127.0.0.1-1",
  "theme_mode": "light"
}
EOF
Xvfb -displayfd 3 -nolisten tcp -screen 0 1000x1400x24 3>"$TMPHOME/display" >/dev/null 2>&1 &
XPID=$!
trap 'kill $HPID 2>/dev/null; kill $XPID 2>/dev/null; rm -rf "$TMPHOME"' EXIT
for _ in $(seq 100); do [ -s "$TMPHOME/display" ] && break; sleep 0.1; done
# No D-Bus daemon of the machine: unix sockets would cross the namespace.
export DISPLAY=":$(tr -d '[:space:]' <"$TMPHOME/display")" HOME="$TMPHOME" \
  XDG_RUNTIME_DIR="$TMPHOME" XDG_CONFIG_HOME="$TMPHOME/.config" \
  XDG_DATA_HOME="$TMPHOME/.local/share" XDG_CACHE_HOME="$TMPHOME/.cache" \
  QT_QPA_PLATFORM=xcb QT_QUICK_BACKEND=software \
  DBUS_SYSTEM_BUS_ADDRESS="unix:path=$TMPHOME/no-bus" DBUS_SESSION_BUS_ADDRESS="unix:path=$TMPHOME/no-bus"
HOST="$BUILD/bin/lumenhost"
GRAB="$BUILD/tests/vf_screens_gallery"
HPID=0
RUN=0

start() {
  RUN=$((RUN + 1))
  "$HOST" -v >"$SHOTS/run-$RUN.log" 2>&1 &
  HPID=$!
  WIN=$(timeout 30 xdotool search --sync --onlyvisible --name '^Vistafold$' | head -n1)
  xdotool windowfocus --sync "$WIN"
  xdotool windowsize --sync "$WIN" 900 1380
  xdotool windowmove --sync "$WIN" 0 0
  sleep 3
}
stop() { xdotool key --window "$WIN" ctrl+q; wait "$HPID" 2>/dev/null; HPID=0; }
click() { xdotool mousemove --window "$WIN" "$1" "$2" click 1; sleep "${3:-1}"; }
shot() { sleep 0.5; "$GRAB" --grab-window "$WIN" "$SHOTS/$1.png"; echo "  screenshot $SHOTS/$1.png"; }
typed() { xdotool type --delay 40 "$1"; }
code() { curl -sk -o /dev/null -w '%{http_code}' --max-time 3 "https://127.0.0.1:$1/tarnwell/lumora/info"; }
fingerprint() { python3 -c 'import json,sys; print(json.load(open(sys.argv[1])).get("fingerprint","-"))' "$SETTINGS"; }

# Where the rows stand in the wide layout (900 wide, the settings page open).
SETTINGS_TAB="90 199"
PORT_ROW="${PORT_ROW:-500 520}"
AUTOSTART_ROW="${AUTOSTART_ROW:-500 1050}"
LANGUAGE_ROW="${LANGUAGE_ROW:-500 770}"
ACCENT_ROW="${ACCENT_ROW:-500 890}"
LOG_ROW="${LOG_ROW:-500 700}"

start
click $SETTINGS_TAB
shot settings-page

echo "1. port 41287 -> 42000"
echo "   before: 41287 answers $(code 41287), 42000 answers $(code 42000)"
click $PORT_ROW
xdotool key ctrl+a; typed 42000; xdotool key Return
sleep 4
echo "   after:  41287 answers $(code 41287), 42000 answers $(code 42000)"
grep -o '"port": *[0-9]*' "$SETTINGS" | sed 's/^/   stored /'

echo "2. the range 192.168.0.99-1"
click $PORT_ROW
before=$(md5sum <"$SETTINGS")
xdotool key Tab Tab Tab Tab Tab Tab; xdotool key ctrl+a; typed 192.168.0.99-1; xdotool key Return
sleep 1
shot port-invalid-range
after=$(md5sum <"$SETTINGS")
[ "$before" = "$after" ] && echo "   settings.json unchanged" || echo "   settings.json CHANGED"
xdotool key Escape; sleep 1

echo "3. autostart"
entry="$XDG_CONFIG_HOME/autostart/Vistafold.desktop"
click $AUTOSTART_ROW 2
[ -f "$entry" ] && { echo "   on: entry made"; sed 's/^/     /' "$entry"; } || echo "   on: NO entry"
click $AUTOSTART_ROW 2
[ -f "$entry" ] && echo "   off: entry still there" || echo "   off: entry removed"

echo "4. Japanese"
click $LANGUAGE_ROW 2
shot language-dialog
click 450 "${JA_ENTRY_Y:-700}" 2
shot japanese

echo "5. accent wheel and Cancel"
click $ACCENT_ROW 2
shot accent-before
xdotool key Tab
click "${CUSTOM_TAB:-510 560}"
xdotool mousemove --window "$WIN" ${WHEEL_FROM:-360 700} mousedown 1
for x in 380 400 420 440; do xdotool mousemove --window "$WIN" $x 660; sleep 0.2; done
shot accent-live
xdotool mouseup 1
click ${ACCENT_CANCEL:-560 960} 2
shot accent-cancelled
grep -q primary_color "$SETTINGS" && echo "   primary_color stored" || echo "   no primary_color stored"

echo "6. reset and a new start"
old=$(fingerprint)
click $LOG_ROW 2
click ${INFO_TAB:-675 90}
shot info-tab
click ${RESET_BUTTON:-500 1300} 2
shot reset-question
click ${RESET_OK:-560 800} 2
stop
start
shot after-reset
echo "   fingerprint before $old, after $(fingerprint)"
stop
