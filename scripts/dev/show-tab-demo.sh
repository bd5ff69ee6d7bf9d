#!/usr/bin/env bash
# The show tab of the real program under Xvfb with peers found for real:
# three network namespaces of the script's own on one bridge (in a fourth,
# the hub). The display instance runs in the first with Xvfb; in the second
# runs an unpaired peer named `<i>Bob</i> & <b>x</b>`, in the third a peer
# "Carol" that the display has paired (its record, with a pair id, is put
# into the display's settings once Carol has made its identity). Discovery
# is multicast on the bridge only. Screenshots, light and dark, of the tab
# with both peers, with the hidden section open and with the filter menu
# open go to $VF_SHOTS (/tmp/vf-show-tab), the logs beside them.
# Root, Xvfb, xdotool. Nothing leaves the namespaces.
#
#   sudo scripts/dev/show-tab-demo.sh [build dir]
set -u
HERE="$(cd "$(dirname "$0")" && pwd)"
BUILD=$(realpath "${1:-$HERE/../../build}")
APP="$BUILD/bin/lumenhost"
GALLERY="$BUILD/tests/vf_screens_gallery"
SHOTS=${VF_SHOTS:-/tmp/vf-show-tab}
HUB=vf-st-hub-$$
NS=(vf-st-display-$$ vf-st-bob-$$ vf-st-carol-$$)
ADDR=(10.231.17.1 10.231.17.2 10.231.17.3)

[ "$(id -u)" -eq 0 ] || { echo "needs root for its network namespaces" >&2; exit 1; }
[ -x "$APP" ] && [ -x "$GALLERY" ] || { echo "build lumenhost and vf_screens_gallery first" >&2; exit 1; }
mkdir -p "$SHOTS"
WORK=$(mktemp -d /tmp/vf-show-tab.XXXXXX)
PIDS=()
cleanup() {
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  for ns in "${NS[@]}" "$HUB"; do ip netns delete "$ns" 2>/dev/null; done
  rm -rf "$WORK"
}
trap cleanup EXIT

# The bridge and the veth pairs are made inside the namespaces.
ip netns add "$HUB" && ip -n "$HUB" link set lo up
ip -n "$HUB" link add br0 type bridge && ip -n "$HUB" link set br0 up
for i in 0 1 2; do
  ns=${NS[$i]}
  ip netns add "$ns" && ip -n "$ns" link set lo up
  ip -n "$HUB" link add "p$i" type veth peer name eth0 netns "$ns"
  ip -n "$HUB" link set "p$i" master br0 && ip -n "$HUB" link set "p$i" up
  ip -n "$ns" addr add "${ADDR[$i]}/24" dev eth0 && ip -n "$ns" link set eth0 up
  ip -n "$ns" route add 224.0.0.0/4 dev eth0
done

settings() {  # settings <home> <alias> <theme> [extra json lines]
  local dir="$1/.local/share/Tarnwell/Vistafold"
  mkdir -p "$dir" && chmod 700 "$1"
  {
    echo '{'
    echo '  "version": 1,'
    echo "  \"alias\": $(python3 -c 'import json,sys; print(json.dumps(sys.argv[1]))' "$2"),"
    echo '  "welcome_completed": true,'
    echo '  "autostart": false,'
    echo '  "multicast_scan": true,'
    echo '  "mdns_scan": false,'
    echo '  "full_net_scan": false,'
    [ -n "${4:-}" ] && echo "$4"
    echo "  \"theme_mode\": \"$3\""
    echo '}'
  } >"$dir/settings.json"
}
run_in() {  # run_in <namespace index> <home> <log> [env…]: starts lumenhost, PID in $!
  local ns=${NS[$1]} home=$2 log=$3; shift 3
  ip netns exec "$ns" env HOME="$home" XDG_RUNTIME_DIR="$home" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" XDG_CONFIG_HOME="$home/.config" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$WORK/no-bus" DBUS_SYSTEM_BUS_ADDRESS="unix:path=$WORK/no-bus" \
    "$@" "$APP" -v >"$log" 2>&1 &
}

# shellcheck source=../lib/xvfb-netns.sh
source "$(dirname "$(realpath "$0")")/../lib/xvfb-netns.sh"
xns_in_namespace "${NS[0]}" 1024x720 "$WORK" no-wm
PIDS+=("${xns_pids[@]}")
DISPLAY_NO=$xns_display
in_display() {
  ip netns exec "${NS[0]}" env DISPLAY="$DISPLAY_NO" QT_QPA_PLATFORM=xcb QT_QUICK_BACKEND=software "$@"
}

# Carol first, so that its identity exists before the display pairs it.
settings "$WORK/carol" "Carol" light
run_in 2 "$WORK/carol" "$SHOTS/carol.log" QT_QPA_PLATFORM=offscreen
PIDS+=($!)
CAROL_SETTINGS="$WORK/carol/.local/share/Tarnwell/Vistafold/settings.json"
for _ in $(seq 100); do grep -q '"fingerprint"' "$CAROL_SETTINGS" 2>/dev/null && break; sleep 0.1; done
CAROL_FP=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["fingerprint"])' "$CAROL_SETTINGS")
CAROL_RECORD=$(python3 -c 'import json,sys
print(json.dumps(json.dumps({"id": "c0ffee00c0ffee00c0ffee00c0ffee00", "fingerprint": sys.argv[1],
  "ip": sys.argv[2], "port": 41287, "alias": "Carol", "deviceType": "linux", "deviceModel": "Linux",
  "pairId": "ca201ca201ca201ca201ca201ca201ca", "allowStartShow": True, "allowControlShow": True,
  "hideDevice": False, "editedAlias": None})))' "$CAROL_FP" "${ADDR[2]}")

settings "$WORK/bob" '<i>Bob</i> & <b>x</b>' light
run_in 1 "$WORK/bob" "$SHOTS/bob.log" QT_QPA_PLATFORM=offscreen
PIDS+=($!)
sleep 2

for mode in light dark; do
  home="$WORK/display-$mode"
  settings "$home" "Display" "$mode" "  \"devices\": [$CAROL_RECORD],"
  run_in 0 "$home" "$SHOTS/display-$mode.log" DISPLAY="$DISPLAY_NO" QT_QPA_PLATFORM=xcb QT_QUICK_BACKEND=software
  pid=$!
  PIDS+=("$pid")
  WIN=$(in_display timeout 30 xdotool search --sync --onlyvisible --name '^Vistafold$' | head -n1)
  in_display xdotool windowfocus --sync "$WIN"
  in_display xdotool windowsize --sync "$WIN" 900 700 || true
  # The peers answer the start's announcement; then the scan's ring ends.
  sleep 6
  grab() { in_display "$GALLERY" --grab-window "$WIN" "$SHOTS/$1-$mode.png" >/dev/null 2>&1; echo "$SHOTS/$1-$mode.png"; }
  click() { in_display xdotool mousemove --window "$WIN" "$1" "$2" click 1; sleep "${3:-1.5}"; }
  grab show-tab-peers
  click "${EXPAND_X:-560}" "${EXPAND_Y:-408}"
  grab show-tab-hidden-open
  click "${FILTER_X:-800}" "${FILTER_Y:-126}"
  grab show-tab-filter-menu
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
done
grep -h "Bob\|Carol" "$SHOTS/display-light.log" | head -5
