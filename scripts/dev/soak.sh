#!/usr/bin/env bash
# A long show between two real instances, and how their memory goes (root;
# Xvfb, openbox, xdotool, python3).
#
#   sudo bash scripts/dev/soak.sh [build dir]
#   MINUTES=N   how long the show runs (default 30)
#   WARMUP=N    the minutes left out of the growth figure (default 5)
#   OUT=dir     where the logs are kept (default a temporary folder)
#
# A source and a display in two network namespaces of the script's own
# joined by a veth pair, each on an Xvfb with openbox in its namespace,
# their HOMEs on a tmpfs, paired beforehand. The source starts a show of 14
# photos on the display from its tile, playing at the shortest interval
# (3 s) in a loop; every 5 s a command goes from the source's remote
# control to the display (next and previous by turns, from its buttons).
# The resident memory of both programs (VmRSS) is read every minute; at the
# end the script prints the readings, the first and last, and the growth in
# MiB per hour after the warm-up (a least-squares line through the readings
# from WARMUP on), with the load average. Exit 1 when the show ended early
# or a program died.
set -euo pipefail

here=$(dirname "$(realpath "$0")")
root=$(realpath "$here/../..")
build=$(realpath "${1:-$root/build}")
app="$build/bin/lumenhost"
minutes=${MINUTES:-30}
warmup=${WARMUP:-5}
renderer=software
warning_pattern='qrc:.*(Error|Warning|TypeError)|QML.*(warning|error)'
rounds=1
# The remote control's previous and next buttons in a window of 820 x 680.
remote_previous=${REMOTE_PREVIOUS:-"305 361"}
remote_next=${REMOTE_NEXT:-"513 361"}

[[ $(id -u) -eq 0 ]] || { echo "needs root for its network namespaces" >&2; exit 1; }
for tool in ip Xvfb xdotool xprop openbox python3; do
    command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
done
[[ -x $app ]] || { echo "build lumenhost first ($app)" >&2; exit 1; }

# No D-Bus of the machine's own for any start, the first ones included.
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent
out=${OUT:-$(mktemp -d /tmp/vfsoak.XXXXXX)}
mkdir -p "$out"
# shellcheck source=../lib/xvfb-netns.sh
source "$root/scripts/lib/xvfb-netns.sh"
# shellcheck source=../../tests/stress/stress_lib.sh
source "$root/tests/stress/stress_lib.sh"

ns_a="vfsoa-$$" ns_b="vfsob-$$"
homes="$out/homes"
pid_a="" pid_b=""
cleanup() {
    local pid
    for pid in $pid_a $pid_b; do
        kill -TERM "$pid" 2>/dev/null || true
    done
    sleep 3
    for pid in $pid_a $pid_b; do
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    xns_stop
    ip netns delete "$ns_a" 2>/dev/null || true
    ip netns delete "$ns_b" 2>/dev/null || true
    umount "$homes" 2>/dev/null || true
}
trap cleanup EXIT

join_namespaces "$ns_a" 10.90.0.1 "$ns_b" 10.90.0.2
mkdir -p "$homes"
mount -t tmpfs -o size=256m,mode=700 tmpfs "$homes"
work=$out
mkdir -p "$out/x-a" "$out/x-b" "$homes/home-a" "$homes/home-b"
chmod 700 "$homes/home-a" "$homes/home-b"
xns_in_namespace "$ns_a" 1280x1024 "$out/x-a"
env_a=("${xns_env[@]}")
xns_in_namespace "$ns_b" 1280x1024 "$out/x-b"
env_b=("${xns_env[@]}")
first_start "$ns_a" "$homes/home-a"
first_start "$ns_b" "$homes/home-b"
pair_homes "$homes/home-a" 10.90.0.1 "$homes/home-b" 10.90.0.2
data_a="$homes/home-a/.local/share/Tarnwell/Vistafold"
python3 "$root/tests/screens/recent_library.py" selection "$homes/home-a" "$data_a" >/dev/null
# The shortest interval, playing in a loop, in the window.
python3 - "$data_a/settings.json" <<'PY'
import json, sys
s = json.load(open(sys.argv[1]))
s.update({"slideshow_interval": 3, "slideshow_autoplay": True, "slideshow_loop": True,
          "slideshow_fullscreen": False})
json.dump(s, open(sys.argv[1], "w"))
PY

log_a="$out/source.log" log_b="$out/display.log"
xns_env=("${env_b[@]}")
start_app "$ns_b" "$homes/home-b" "$log_b" || { echo "the display showed no window" >&2; exit 1; }
pid_b=$app_pid
xns_env=("${env_a[@]}")
start_app "$ns_a" "$homes/home-a" "$log_a" || { echo "the source showed no window" >&2; exit 1; }
pid_a=$app_pid window_a=$app_window
# The display is found at its stored address by the first checks.
sleep 4
act "$ns_a" "$window_a" click $peer_tile
wait_for_count "$log_b" '\[Gallery\] START' 1 30 || { echo "the show did not start" >&2; exit 1; }
sleep 3

rss() { awk '/^VmRSS/ {printf "%.1f", $2 / 1024}' "/proc/$1/status" 2>/dev/null || echo "-"; }
samples="$out/rss.tsv"
printf 'minute\tsource_mib\tdisplay_mib\tload\n' >"$samples"
sample() {
    printf '%s\t%s\t%s\t%s\n' "$1" "$(rss "$pid_a")" "$(rss "$pid_b")" \
        "$(cut -d' ' -f1-3 /proc/loadavg)" >>"$samples"
}
load_start=$(cut -d' ' -f1-3 /proc/loadavg)
sample 0
commands=0 died=0
start_s=$SECONDS
for minute in $(seq "$minutes"); do
    for _ in $(seq 12); do
        if [[ $((commands % 2)) -eq 0 ]]; then
            act "$ns_a" "$window_a" click $remote_next
        else
            act "$ns_a" "$window_a" click $remote_previous
        fi
        commands=$((commands + 1))
        # Every 5 s from the start, whatever the click took.
        wait_s=$((start_s + commands * 5 - SECONDS))
        if [[ $wait_s -gt 0 ]]; then sleep "$wait_s"; fi
    done
    if ! kill -0 "$pid_a" 2>/dev/null || ! kill -0 "$pid_b" 2>/dev/null; then
        echo "minute $minute: a program died" >&2
        died=1
        break
    fi
    sample "$minute"
done
stops=$(count_lines "$log_b" '\[Gallery\] STOP')
received=$(count_lines "$log_b" 'ROAD display command received')
cat "$samples"
python3 - "$samples" "$warmup" <<'PY'
import sys
rows = [line.rstrip("\n").split("\t") for line in open(sys.argv[1])][1:]
warmup = int(sys.argv[2])
for column, name in ((1, "source"), (2, "display")):
    points = [(int(r[0]), float(r[column])) for r in rows if r[column] != "-"]
    late = [(m, v) for m, v in points if m >= warmup]
    first, last = points[0], points[-1]
    slope = float("nan")
    if len(late) >= 2:
        n = len(late)
        mx = sum(m for m, _ in late) / n
        my = sum(v for _, v in late) / n
        sxx = sum((m - mx) ** 2 for m, _ in late)
        slope = sum((m - mx) * (v - my) for m, v in late) / sxx * 60
    print("%s: %.1f MiB at minute %d, %.1f MiB at minute %d, %+.1f MiB/h after minute %d" %
          (name, first[1], first[0], last[1], last[0], slope, warmup))
PY
echo "commands clicked: $commands; the display logged $received commands received;" \
    "shows ended on the display: $stops"
echo "load average at the start: $load_start, at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "logs: $out"
[[ $died -eq 0 && $stops -eq 0 ]]
