#!/usr/bin/env bash
# Kills the real program with SIGKILL at random moments while it rewrites
# its settings and saves its library, and checks after each kill that
# nothing it acknowledged was lost (root; Xvfb, openbox, xdotool, openssl,
# python3).
#
#   sudo bash scripts/dev/kill-run.sh [build dir]
#   KILLS=N   how many kills (default 200)
#   KILL_MIN=S, KILL_MAX=S
#             the kill's moment after a start, in seconds (0.3 and 9)
#   OUT=dir   where the logs are kept (default a temporary folder)
#
# Two instances in two network namespaces of the script's own joined by a
# veth pair, their HOMEs on a tmpfs, paired with each other beforehand: A,
# the one killed, on an Xvfb with openbox in its namespace, and B, the
# display A's shows go to (headless; started again when a kill of A left a
# show on it). A third paired device, hidden on A's home page, is played by
# hello_writer.py from B's namespace (from an address of its own): it sends
# A one paired hello after the other, each under a new alias, and journals
# those A answered with 200 (a settings write acknowledged). Each round
# starts A, clicks B's tile as soon as the window is there (a show, which A
# records in its library: "PREP recent write completed" once saved) and
# kills A at a random moment 0.3 to 9 s after its start (on a loaded
# machine the window comes about 2 s after the start, the library save 1 to
# 2 s later), so that kills land in the start-up, between hellos, in the
# settings writes and in the library saves. Then check_stores.py reads A's
# files as the kill left them: settings.json and the library parse, the
# identity (fingerprint, certificate, key) and the paired devices are the
# ones A started with, the alias of the last acknowledged hello is there,
# and the library counts every show whose save A logged.
#
# Prints the counts: kills, losses (each with its files kept), hellos and
# library saves acknowledged, and the load average. Exit 1 on a loss.
set -euo pipefail

here=$(dirname "$(realpath "$0")")
root=$(realpath "$here/../..")
build=$(realpath "${1:-$root/build}")
app="$build/bin/lumenhost"
kills=${KILLS:-200}
# The kill comes this many seconds after a start, uniformly at random.
kill_min=${KILL_MIN:-0.3} kill_max=${KILL_MAX:-9}
renderer=software
warning_pattern='qrc:.*(Error|Warning|TypeError)|QML.*(warning|error)'
rounds=1

[[ $(id -u) -eq 0 ]] || { echo "needs root for its network namespaces" >&2; exit 1; }
for tool in ip Xvfb xdotool xprop openbox python3 openssl; do
    command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
done
[[ -x $app ]] || { echo "build lumenhost first ($app)" >&2; exit 1; }

# No D-Bus of the machine's own for any start, the first ones included.
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent
out=${OUT:-$(mktemp -d /tmp/vfkill.XXXXXX)}
mkdir -p "$out"
# shellcheck source=../lib/xvfb-netns.sh
source "$root/scripts/lib/xvfb-netns.sh"
# shellcheck source=../../tests/stress/stress_lib.sh
source "$root/tests/stress/stress_lib.sh"

ns_a="vfka-$$" ns_b="vfkb-$$"
homes="$out/homes"
pid_a="" pid_b="" writer=""
cleanup() {
    local pid
    for pid in $writer $pid_a $pid_b; do
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    xns_stop
    ip netns delete "$ns_a" 2>/dev/null || true
    ip netns delete "$ns_b" 2>/dev/null || true
    umount "$homes" 2>/dev/null || true
}
trap cleanup EXIT

join_namespaces "$ns_a" 10.89.0.1 "$ns_b" 10.89.0.2
# The hellos' device has an address of its own beside B's.
ip -n "$ns_b" addr add 10.89.0.3/24 dev vf0
mkdir -p "$homes"
mount -t tmpfs -o size=256m,mode=700 tmpfs "$homes"
work=$out
mkdir -p "$out/x-a" "$homes/home-a" "$homes/home-b"
chmod 700 "$homes/home-a" "$homes/home-b"
xns_in_namespace "$ns_a" 1280x1024 "$out/x-a"
env_a=("${xns_env[@]}")
first_start "$ns_a" "$homes/home-a"
first_start "$ns_b" "$homes/home-b"
pair_homes "$homes/home-a" 10.89.0.1 "$homes/home-b" 10.89.0.2
data_a="$homes/home-a/.local/share/Tarnwell/Vistafold"
python3 "$root/tests/screens/recent_library.py" selection "$homes/home-a" "$data_a" >/dev/null

# The hellos' device: an identity of its own, paired on A and hidden there.
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$out/kiosk.key" -out "$out/kiosk.crt" \
    -subj /CN=Kiosk -days 30 2>/dev/null
kiosk_fp=$(openssl x509 -in "$out/kiosk.crt" -outform DER | sha1sum | cut -c1-40)
python3 - "$data_a/settings.json" "$kiosk_fp" <<'PY'
import json, secrets, sys
path, fingerprint = sys.argv[1:3]
s = json.load(open(path))
s["devices"].append(json.dumps({
    "id": secrets.token_hex(16), "fingerprint": fingerprint, "ip": "10.89.0.3",
    "port": 41288, "alias": "Kiosk 0", "deviceType": "linux", "deviceModel": None,
    "pairId": secrets.token_hex(16), "allowStartShow": False, "allowControlShow": False,
    "hideDevice": True, "editedAlias": None}))
json.dump(s, open(path, "w"))
PY
state="$out/state.json"
python3 "$here/check_stores.py" baseline "$data_a" "$state"

journal="$out/hellos.journal"
: >"$journal"
ip netns exec "$ns_b" python3 "$here/hello_writer.py" 10.89.0.1 41287 "$out/kiosk.crt" \
    "$out/kiosk.key" "$kiosk_fp" "$journal" 10.89.0.3 >"$out/hello_writer.log" 2>&1 &
writer=$!

# B, headless; started again (after SIGKILL) when A's kill left a show on
# it, so that the next round's show is not refused as busy for the 30 s
# B's peer-loss clock would take.
b_starts=0
start_b_in_background() {
    b_starts=$((b_starts + 1))
    log_b="$out/b-$b_starts.log"
    ip netns exec "$ns_b" env QT_QPA_PLATFORM=offscreen HOME="$homes/home-b" \
        XDG_DATA_HOME="$homes/home-b/.local/share" XDG_CACHE_HOME="$homes/home-b/.cache" \
        XDG_CONFIG_HOME="$homes/home-b/.config" XDG_RUNTIME_DIR="$homes/home-b" \
        "$app" -v >"$log_b" 2>&1 &
    pid_b=$!
}
start_b_in_background
wait_for_count "$log_b" 'Server started' 1 20 || { echo "B did not start its server" >&2; exit 1; }

losses=0 early_ends=0 library_acks=0 shows_started=0
damaged_starts=0
damage='WARNING.*(could not be read|last good copy|new settings|starts empty|not saved in this run|set it aside|moved to)'
load_start=$(cut -d' ' -f1-3 /proc/loadavg)
for round in $(seq "$kills"); do
    log="$out/a-$round.log"
    if [[ -n ${b_starting:-} ]]; then
        wait_for_count "$log_b" 'Server started' 1 20 || { echo "round $round: B did not start again" >&2; break; }
        b_starting=""
    fi
    delay=$(awk -v lo="$kill_min" -v hi="$kill_max" -v r="$RANDOM$RANDOM" \
        'BEGIN { srand(r); printf "%.2f", lo + (hi - lo) * rand() }')
    ip netns exec "$ns_a" "${env_a[@]}" QT_QUICK_BACKEND=software HOME="$homes/home-a" \
        XDG_DATA_HOME="$homes/home-a/.local/share" XDG_CACHE_HOME="$homes/home-a/.cache" \
        XDG_CONFIG_HOME="$homes/home-a/.config" XDG_RUNTIME_DIR="$homes/home-a" \
        "$app" -v >"$log" 2>&1 &
    pid_a=$!
    (sleep "$delay"; kill -KILL "$pid_a" 2>/dev/null) &
    killer=$!
    # The window, then B's tile, while A lives.
    window=""
    for _ in $(seq 80); do
        kill -0 "$pid_a" 2>/dev/null || break
        window=$(ip netns exec "$ns_a" "${env_a[@]}" xdotool search --onlyvisible \
            --name '^Vistafold$' 2>/dev/null | head -n1 || true)
        [[ -n $window ]] && break
        sleep 0.1
    done
    if [[ -n $window ]] && kill -0 "$pid_a" 2>/dev/null; then
        ip netns exec "$ns_a" "${env_a[@]}" xdotool windowmove --sync "$window" 0 0 \
            windowsize --sync "$window" 820 680 2>/dev/null || true
        sleep 1.2
        xns_env=("${env_a[@]}")
        act "$ns_a" "$window" click $peer_tile
    fi
    { wait "$killer"; } 2>/dev/null || true
    status=0
    { wait "$pid_a"; } 2>/dev/null || status=$?
    pid_a=""
    if [[ $status -ne 137 ]]; then
        echo "round $round: A ended with $status before its kill at $delay s" >&2
        early_ends=$((early_ends + 1))
    fi
    # A show that A's kill left on B: B starts again meanwhile.
    if [[ $(count_lines "$log_b" '\[Gallery\] START') -gt $(count_lines "$log_b" '\[Gallery\] STOP') ]]; then
        kill -KILL "$pid_b" 2>/dev/null || true
        { wait "$pid_b"; } 2>/dev/null || true
        start_b_in_background
        b_starting=1
    fi
    # Nothing reaches A now; the writer's journal is complete for it.
    sleep 0.3
    acks=$(count_lines "$log" 'PREP recent write completed')
    library_acks=$((library_acks + acks))
    [[ $(count_lines "$log" '\[Gallery\] START outgoing|outgoing preparing') -gt 0 ]] &&
        shows_started=$((shows_started + 1))
    if [[ $(count_lines "$log" "$damage") -gt 0 ]]; then
        damaged_starts=$((damaged_starts + 1))
        grep -E "$damage" "$log" | sed "s/^/round $round: /" >&2
    fi
    if ! python3 "$here/check_stores.py" check "$data_a" "$state" "$journal" "$acks" \
        >"$out/check-$round.txt"; then
        losses=$((losses + 1))
        cp -a "$data_a" "$out/loss-$round"
        sed "s/^/round $round (killed at $delay s): /" "$out/check-$round.txt" >&2
    fi
    if ! kill -0 "$pid_b" 2>/dev/null; then
        echo "round $round: B is gone" >&2
        break
    fi
    (( round % 20 == 0 )) && echo "after $round kills: $losses losses ($(cut -d' ' -f1-3 /proc/loadavg))"
done
hellos=$(grep -c '^ack ' "$journal" || true)
refused=$(grep -c '^status ' "$journal" || true)
echo "kills: $round, losses: $losses, A ended before its kill: $early_ends," \
    "starts that found a damaged store: $damaged_starts"
echo "hellos acknowledged (settings writes): $hellos, answered otherwise: $refused;" \
    "library saves acknowledged: $library_acks; rounds that started a show: $shows_started;" \
    "starts of B: $b_starts"
echo "load average at the start: $load_start, at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "logs: $out"
[[ $losses -eq 0 && $damaged_starts -eq 0 ]]
