#!/usr/bin/env bash
# The pairing-request page of the real program under Xvfb, inside a network
# namespace of its own with a temporary HOME: a scripted requester (curl with
# a client certificate of its own, alias `<b>Eve</b> <i>x</i>`) asks to pair
# three times; the page is answered by Approve, by Decline and by Escape, and
# the requester's status is printed after each. Screenshots go to $VF_SHOTS.
# Root, Xvfb, xdotool, openssl, curl. Nothing leaves the namespace.
set -u
HERE="$(cd "$(dirname "$0")" && pwd)"
APP=$(realpath "${1:-$HERE/../../build/bin/lumenhost}")
GALLERY="$(dirname "$APP")/../tests/vf_screens_gallery"
SHOTS=${VF_SHOTS:-/tmp/vf-pair-page}
NS=vf-pair-page
if [ -z "${VF_IN_NETNS:-}" ]; then
  ip netns delete "$NS" 2>/dev/null
  ip netns add "$NS" && ip netns exec "$NS" ip link set lo up
  VF_IN_NETNS=1 ip netns exec "$NS" bash "$0" "$APP"; rc=$?
  ip netns delete "$NS"
  exit $rc
fi
mkdir -p "$SHOTS"
WORK=$(mktemp -d)
trap 'kill $APPPID $XPID 2>/dev/null; rm -rf "$WORK"' EXIT
Xvfb :79 -screen 0 1024x720x24 -nolisten tcp >/dev/null 2>&1 &
XPID=$!
for _ in $(seq 100); do [ -e /tmp/.X11-unix/X79 ] && break; sleep 0.05; done
export DISPLAY=:79 QT_QUICK_BACKEND=software
H="$WORK/home"; mkdir -p "$H/.local/share/Tarnwell/Vistafold"; chmod 700 "$H"
cat >"$H/.local/share/Tarnwell/Vistafold/settings.json" <<JSON
{"version": 1, "alias": "Display", "welcome_completed": true, "autostart": false,
 "multicast_scan": false, "mdns_scan": false, "theme_mode": "${VF_THEME:-light}"}
JSON
HOME="$H" XDG_RUNTIME_DIR="$H" DBUS_SESSION_BUS_ADDRESS="unix:path=$WORK/none" \
  DBUS_SYSTEM_BUS_ADDRESS="unix:path=$WORK/none" "$APP" >"$WORK/app.log" 2>&1 &
APPPID=$!
for _ in $(seq 100); do curl -sk -o /dev/null --max-time 1 https://127.0.0.1:41287/ && break; sleep 0.2; done
WIN=$(xdotool search --sync --onlyvisible --name '^Vistafold$' | head -1)
xdotool windowfocus --sync "$WIN"
openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=Eve -days 2 \
  -keyout "$WORK/eve.key" -out "$WORK/eve.pem" 2>/dev/null
FP=$(openssl x509 -in "$WORK/eve.pem" -noout -fingerprint -sha1 | sed 's/.*=//; s/://g' | tr A-F a-f)
ask() {  # pairId → prints the status when answered
  local body
  body=$(printf '{"info":{"alias":"<b>Eve</b> <i>x</i>","deviceModel":"Test","deviceType":"linux","fingerprint":"%s","port":41290,"version":"K10"},"pairId":"%s"}' "$FP" "$1")
  curl -sk --max-time 60 --cert "$WORK/eve.pem" --key "$WORK/eve.key" \
    -H 'content-type: application/json' --data-binary "$body" \
    -o "$WORK/reply.json" -w '%{http_code}' https://127.0.0.1:41287/tarnwell/lumora/pair
}
grab() { "$GALLERY" --grab-window "$WIN" "$SHOTS/$1.png" >/dev/null 2>&1; echo "shot $SHOTS/$1.png"; }
answer_with() {  # label pairId action...
  local label=$1 pair=$2; shift 2
  ask "$pair" >"$WORK/status" &
  local asker=$!
  sleep 3
  grab "pair-page-$label"
  "$@"
  wait $asker
  echo "$label: requester got $(cat "$WORK/status") $(cat "$WORK/reply.json" 2>/dev/null)"
  sleep 1
}
click_text() { xdotool mousemove --window "$WIN" "$1" "$2" click 1; }
answer_with approve aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa click_text "${APPROVE_X:-410}" "${APPROVE_Y:-526}"
grab after-approve
answer_with decline bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb click_text "${DECLINE_X:-410}" "${DECLINE_Y:-640}"
answer_with escape cccccccccccccccccccccccccccccccc xdotool key --window "$WIN" Escape
grep -E "Paired|pair" "$WORK/app.log" | tail -5
