#!/usr/bin/env bash
# Start-up benchmark: warm starts of the real program under Xvfb inside a
# network namespace of its own, in a temporary HOME that one unmeasured
# start filled first. For each of 5 runs it measures, from exec:
#   - the first frame of the home page (the log line "Home page shown"),
#   - the server answering its info route on 127.0.0.1,
# and prints the medians, then the resident memory after 10 s idle.
# Needs root, Xvfb and curl. Prints numbers only; it asserts nothing.
set -u
HERE="$(cd "$(dirname "$0")" && pwd)"
BUILD="${VF_BUILD_DIR:-$HERE/../build}"
RUNS="${VF_BENCH_RUNS:-5}"
NS=vf-bench-startup
if [ -z "${VF_IN_NETNS:-}" ]; then
  ip netns delete "$NS" 2>/dev/null
  ip netns add "$NS" || { echo "needs root and ip netns"; exit 1; }
  ip netns exec "$NS" ip link set lo up
  VF_IN_NETNS=1 ip netns exec "$NS" bash "$0"; rc=$?
  ip netns delete "$NS"
  exit $rc
fi

now_ms() { date +%s%3N; }
TMPROOT=$(mktemp -d)
trap 'kill $XPID 2>/dev/null; rm -rf "$TMPROOT"' EXIT
Xvfb :78 -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
XPID=$!
for _ in $(seq 100); do [ -e /tmp/.X11-unix/X78 ] && break; sleep 0.05; done
export DISPLAY=:78
PORT=41287
INFO="https://127.0.0.1:$PORT/tarnwell/lumora/info"

frames=(); infos=()
# One cold start first (fills the page cache and writes the identity); the
# measured runs reuse its HOME, as a user's later starts do.
HOMEDIR="$TMPROOT/home"; mkdir -p "$HOMEDIR"; chmod 700 "$HOMEDIR"
export HOME="$HOMEDIR" XDG_RUNTIME_DIR="$HOMEDIR" XDG_CONFIG_HOME="$HOMEDIR/.config"
run_once() {
  local log="$TMPROOT/run.log" start frame="" info="" t
  start=$(now_ms)
  "$BUILD/bin/lumenhost" > "$log" 2>&1 &
  PID=$!
  for _ in $(seq 2000); do
    t=$(now_ms)
    if [ -z "$frame" ] && grep -q "Home page shown" "$log"; then frame=$((t - start)); fi
    if [ -z "$info" ] && curl -sk -o /dev/null --max-time 0.2 "$INFO"; then info=$((t - start)); fi
    [ -n "$frame" ] && [ -n "$info" ] && break
    sleep 0.005
  done
  FRAME=${frame:-NA}; INFOT=${info:-NA}
}
stop_app() { kill -TERM "$PID" 2>/dev/null; wait "$PID" 2>/dev/null; }

run_once; sleep 1; stop_app
for i in $(seq "$RUNS"); do
  run_once
  frames+=("$FRAME"); infos+=("$INFOT")
  if [ "$i" -lt "$RUNS" ]; then stop_app; fi
done
sleep 10
RSS_KB=$(awk '/VmRSS/ {print $2}' /proc/$PID/status 2>/dev/null)
stop_app

median() { printf '%s\n' "$@" | grep -v NA | sort -n | awk '{a[NR]=$1} END {if (NR==0) print "NA"; else print a[int((NR+1)/2)]}'; }
echo "runs: $RUNS"
echo "first frame ms: ${frames[*]}  median $(median "${frames[@]}")"
echo "info route ms:  ${infos[*]}  median $(median "${infos[@]}")"
echo "resident MB after 10 s idle: $(awk -v k="${RSS_KB:-0}" 'BEGIN {printf "%.1f", k/1024}')"
