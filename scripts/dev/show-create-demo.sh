#!/usr/bin/env bash
# Runs the real program as the display of a show, inside a network namespace
# of its own with a temporary HOME, and sends it create requests from a
# scripted source (curl with the source's own key and client certificate).
# A session dbus-daemon started inside the namespace carries the wake lock's
# calls, which dbus-monitor prints. Root only; nothing leaves the namespace.
#
#   sudo scripts/dev/show-create-demo.sh [build/bin/lumenhost]
set -euo pipefail

BIN=$(realpath "${1:-build/bin/lumenhost}")
NS="vfdemo-$$"
WORK=$(mktemp -d)
HOME_DIR="$WORK/home"
DATA_DIR="$HOME_DIR/.local/share/Tarnwell/Vistafold"
PORT=41287
URL="https://127.0.0.1:$PORT/tarnwell/lumora/gallery/session"
PIDS=()

cleanup() {
    for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    ip netns del "$NS" 2>/dev/null || true
    if [ -n "${KEEP:-}" ]; then echo "kept $WORK"; else rm -rf "$WORK"; fi
}
trap cleanup EXIT INT TERM

ip netns add "$NS"
ip -n "$NS" link set lo up
inns() { ip netns exec "$NS" "$@"; }

identity() {  # name -> $WORK/name.key, $WORK/name.pem
    openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj "/CN=$1" \
        -keyout "$WORK/$1.key" -out "$WORK/$1.pem" 2>/dev/null
}
fingerprint() {
    openssl x509 -in "$WORK/$1.pem" -noout -fingerprint -sha1 | cut -d= -f2 | tr -d : |
        tr 'A-F' 'a-f'
}
identity source
identity stranger

SOURCE_FP=$(fingerprint source)
STRANGER_FP=$(fingerprint stranger)
mkdir -p "$DATA_DIR"
chmod 700 "$HOME_DIR" "$DATA_DIR"
WORK="$WORK" SOURCE_FP="$SOURCE_FP" STRANGER_FP="$STRANGER_FP" DATA_DIR="$DATA_DIR" \
    python3 - <<'PY'
import json, os
def device(id_, fingerprint, alias, pair_id, allow_start=True):
    return json.dumps({"id": id_, "fingerprint": fingerprint, "ip": "127.0.0.1",
                       "port": 41288, "alias": alias, "deviceType": "linux",
                       "deviceModel": None, "pairId": pair_id, "allowStartShow": allow_start,
                       "allowControlShow": True, "hideDevice": False, "editedAlias": None})
settings = {
    "alias": "Display", "port": 41287, "multicast_scan": False, "mdns_scan": False,
    "full_net_scan": False, "autostart": False, "welcome_completed": True,
    "devices": [
        device("a" * 32, os.environ["SOURCE_FP"], "Source", "b" * 32),
        device("c" * 32, os.environ["SOURCE_FP"], "Half paired", None),
        device("d" * 32, os.environ["STRANGER_FP"], "No shows", "e" * 32, False),
    ],
}
with open(os.environ["DATA_DIR"] + "/settings.json", "w") as f:
    json.dump(settings, f, indent=2)
os.chmod(os.environ["DATA_DIR"] + "/settings.json", 0o600)
PY

# The display makes its own identity at its first start.

# The session bus of the run, inside the namespace, and its monitor.
BUS="$WORK/session.bus"
cat >"$WORK/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$BUS</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/><allow own="*"/><allow send_destination="*"/>
    <allow receive_sender="*"/><allow eavesdrop="true"/>
  </policy>
</busconfig>
CONF
ip netns exec "$NS" dbus-daemon --config-file="$WORK/bus.conf" --nofork --nopidfile >"$WORK/bus.log" 2>&1 &
PIDS+=($!)
for _ in $(seq 50); do [ -S "$BUS" ] && break; sleep 0.1; done
ip netns exec "$NS" dbus-monitor --address "unix:path=$BUS" \
    "interface='org.freedesktop.ScreenSaver'" >"$WORK/monitor.log" 2>&1 &
PIDS+=($!)

# With VF_SHOT=<file.png> the display runs in a window on an Xvfb of the
# namespace, and the page of the accepted show is saved there.
PLATFORM=offscreen
if [ -n "${VF_SHOT:-}" ]; then
    ip netns exec "$NS" Xvfb :81 -screen 0 1024x720x24 -nolisten tcp >/dev/null 2>&1 &
    PIDS+=($!)
    sleep 1
    PLATFORM=xcb
    export DISPLAY=:81 QT_QUICK_BACKEND=software
fi
HOME="$HOME_DIR" XDG_RUNTIME_DIR="$HOME_DIR" XDG_DATA_HOME="$HOME_DIR/.local/share" \
    XDG_CACHE_HOME="$HOME_DIR/.cache" XDG_CONFIG_HOME="$HOME_DIR/.config" \
    QT_QPA_PLATFORM=$PLATFORM DBUS_SESSION_BUS_ADDRESS="unix:path=$BUS" \
    DBUS_SYSTEM_BUS_ADDRESS="unix:path=$WORK/no-bus" \
    ip netns exec "$NS" "$BIN" >"$WORK/app.log" 2>&1 &
PIDS+=($!)
for _ in $(seq 100); do
    inns curl -sk --max-time 2 -o /dev/null "https://127.0.0.1:$PORT/" && break
    sleep 0.2
done

body() {  # sessionId pairId alias [pad]
    python3 - "$@" <<'PY'
import json, sys
sid, pair, alias = sys.argv[1:4]
pad = int(sys.argv[4]) if len(sys.argv) > 4 else 0
b = {"sessionId": sid, "pairId": pair, "token": "t" * 43, "sourcePort": 41288,
     "sourceFingerprint": None, "sourceAlias": alias, "sourceDeviceType": "Linux",
     "itemCount": 3, "supportsShuffle": True,
     "initialItems": [{"id": f"{i:032x}"} for i in range(3)]}
if pad:
    b["pad"] = "x" * pad
print(json.dumps(b))
PY
}
create() {  # label cert body-args...
    local label=$1 cert=$2
    shift 2
    body "$@" | SOURCE_FP="$SOURCE_FP" python3 -c '
import json, os, sys
b = json.load(sys.stdin); b["sourceFingerprint"] = os.environ["SOURCE_FP"]
if b["pairId"] == "d" * 32: b["sourceFingerprint"] = os.environ["STRANGER_FP"]
print(json.dumps(b))' >"$WORK/body.json"
    local certArgs=()
    if [ "$cert" != none ]; then certArgs=(--cert "$WORK/$cert.pem" --key "$WORK/$cert.key"); fi
    printf '%-44s ' "$label:"
    inns curl -sk --max-time 10 "${certArgs[@]}" -H 'content-type: application/json' \
        --data-binary @"$WORK/body.json" -w ' -> %{http_code}\n' "$URL"
}
export STRANGER_FP
SID=0123456789abcdef0123456789abcdef
create "accepted" source $SID "$(printf 'a%.0s' {1..32})" Source
sleep 1
if [ -n "${VF_SHOT:-}" ]; then
    WIN=$(ip netns exec "$NS" xdotool search --onlyvisible --name '^Vistafold$' | head -1)
    ip netns exec "$NS" "$(dirname "$BIN")/../tests/vf_screens_gallery" --grab-window "$WIN" \
        "$VF_SHOT" >/dev/null 2>&1 && echo "shot $VF_SHOT"
fi
create "same body, another certificate" stranger $SID "$(printf 'a%.0s' {1..32})" Source
create "same body, no certificate" none $SID "$(printf 'a%.0s' {1..32})" Source
create "record without its own pairId" source $SID "$(printf 'c%.0s' {1..32})" Source
create "blank alias (stranger's certificate)" stranger $SID "$(printf 'a%.0s' {1..32})" "   "
create "70,000 bytes" source $SID "$(printf 'a%.0s' {1..32})" Source 70000
create "allowStartShow off" stranger $SID "$(printf 'd%.0s' {1..32})" Stranger
create "a second create while one runs" source ffffffffffffffffffffffffffffffff "$(printf 'a%.0s' {1..32})" Source

# The running show, with the source's token.
TOKEN=$(printf 't%.0s' {1..43})
req() {  # label method path auth [body]
    local label=$1 method=$2 path=$3 auth=$4 data=${5:-}
    local args=(-X "$method" --cert "$WORK/source.pem" --key "$WORK/source.key" -H "authorization: $auth")
    [ -n "$data" ] && args+=(-H 'content-type: application/json' --data-binary "$data")
    printf '%-44s ' "$label:"
    inns curl -sk --max-time 10 "${args[@]}" -w ' -> %{http_code}\n' "$URL/$SID$path"
}
req "state" GET /state "Bearer $TOKEN"
req "command next" POST /command "Bearer $TOKEN" '{"action":"next"}'
req "full screen with {}" POST /display "Bearer $TOKEN" '{}'
req "lower-case bearer" GET /state "bearer $TOKEN"
req "Bearer with two spaces" GET /state "Bearer  $TOKEN"
req "end (DELETE)" DELETE "" "Bearer $TOKEN"
sleep 1

echo "--- network log lines of the show"
grep -E '\[Gallery\]' "$WORK/app.log" || true
echo "--- screen saver calls on the run's session bus"
grep -E 'member=(Inhibit|UnInhibit)' "$WORK/monitor.log" || true
