#!/usr/bin/env bash
# Start-up benchmark: warm starts of the real program under Xvfb inside a
# network namespace of its own, in a temporary HOME that one unmeasured
# start filled first, and in the same run the floor: a bare Material window
# (build/bin/bare_window) on the same renderer. Two kinds of warm start are
# measured: a returning user's (the welcome completed, as the welcome's own
# button leaves the settings) and a start whose welcome is still not
# completed (it shows over the home page). For each of 5 rounds it
# measures, from exec:
#   - for both kinds, the first frame of the home page (the time on its log
#     line "Home page shown"),
#   - for the returning user's, the server answering its info route on
#     127.0.0.1,
#   - the bare window's first frame (the time it prints with "First frame
#     shown"),
# and prints the medians and the ratios of the first frames, then, after
# 10 s idle, the returning user's program's and the bare window's resident
# and private dirty memory (and the heap's share) and their ratios. Nothing
# polls while a program starts: the waits follow its log through inotify. The namespace and the X display are new
# for every run of the script. Needs root, Xvfb and curl. Prints numbers
# only; it asserts nothing.
set -u
HERE="$(cd "$(dirname "$0")" && pwd)"
BUILD="${VF_BUILD_DIR:-$HERE/../build}"
APP="${VF_APP_BIN:-$BUILD/bin/lumenhost}"
BARE="${VF_BARE_BIN:-$BUILD/bin/bare_window}"
RUNS="${VF_BENCH_RUNS:-5}"
# shellcheck source=../scripts/lib/xvfb-netns.sh
source "$HERE/../scripts/lib/xvfb-netns.sh"
xns_reenter vf-bench-startup "$0"

now_ms() { date +%s%3N; }
TMPROOT=$(mktemp -d)
PID="" BARE_PID=""
trap 'kill $PID $BARE_PID "${xns_pids[@]}" 2>/dev/null; rm -rf "$TMPROOT"' EXIT
# Xvfb picks a free display itself (display $VF_X_DISPLAY when that is set).
mkdir "$TMPROOT/x"
xns_in_namespace "$VF_IN_NETNS" 1920x1080 "$TMPROOT/x" no-wm || exit 1
export DISPLAY=$xns_display
PORT=41287
INFO="https://127.0.0.1:$PORT/tarnwell/lumora/info"
echo "load average: $(cat /proc/loadavg)"

frames=(); welcome_frames=(); infos=(); bares=()
# One cold start first (fills the page cache and writes the identity); the
# measured runs reuse its HOME, as a user's later starts do.
HOMEDIR="$TMPROOT/home"; mkdir -p "$HOMEDIR"; chmod 700 "$HOMEDIR"
export HOME="$HOMEDIR" XDG_RUNTIME_DIR="$HOMEDIR" XDG_CONFIG_HOME="$HOMEDIR/.config"
# spawn <program> <log>: starts it with an empty log; START and SPAWNED
# are its start time and pid.
spawn() {
  rm -f "$2"; : > "$2"
  START=$(now_ms)
  "$1" > "$2" 2>&1 &
  SPAWNED=$!
}
# wait_for <log> <text>: returns once the log holds the text (or after 20 s).
# tail follows the file through inotify, so nothing polls while the program
# starts: a loop that spawns a process every few milliseconds slowed this
# machine's starts by a third.
wait_for() {
  local follower
  [ -p "$TMPROOT/follow" ] || mkfifo "$TMPROOT/follow"
  timeout 20 tail -n +1 -f "$1" 2>/dev/null > "$TMPROOT/follow" &
  follower=$!
  grep -q -m1 -F "$2" < "$TMPROOT/follow"
  kill "$follower" 2>/dev/null
  wait "$follower" 2>/dev/null
}
# line_ms <log> <text>: the milliseconds since the epoch on that log line.
line_ms() { date -d "$(grep -m1 -F "$2" "$1" | cut -c1-26)" +%s%3N; }
run_app() {
  local log="$TMPROOT/run.log" start frame="" info="" t
  spawn "$APP" "$log"; start=$START; PID=$SPAWNED
  wait_for "$log" "Home page shown"
  # The log line's own time, not the moment the wait saw it.
  grep -q -F "Home page shown" "$log" && frame=$(( $(line_ms "$log" "Home page shown") - start ))
  # The server starts after the first frame; only then is it asked.
  for _ in $(seq 2000); do
    t=$(now_ms)
    if curl -sk -o /dev/null --max-time 0.2 "$INFO"; then info=$((t - start)); break; fi
    sleep 0.005
  done
  FRAME=${frame:-NA}; INFOT=${info:-NA}
}
run_bare() {
  local log="$TMPROOT/bare.log" start frame=""
  spawn "$BARE" "$log"; start=$START; BARE_PID=$SPAWNED
  wait_for "$log" "First frame shown"
  grep -q -F "First frame shown" "$log" &&
    frame=$(( $(grep -m1 -F "First frame shown" "$log" | awk '{print $4}') - start ))
  BAREFRAME=${frame:-NA}
}
stop() { kill -TERM "$1" 2>/dev/null; wait "$1" 2>/dev/null; }

run_app; sleep 1; stop "$PID"
# The returning user's HOME: the same files with the welcome completed.
WELCOME_HOME="$HOMEDIR" DONE_HOME="$TMPROOT/home-done"
cp -a "$HOMEDIR" "$DONE_HOME"
sed -i 's/"welcome_completed":false/"welcome_completed":true/' \
  "$DONE_HOME/.local/share/Tarnwell/Vistafold/settings.json"
use_home() { export HOME="$1" XDG_RUNTIME_DIR="$1" XDG_CONFIG_HOME="$1/.config"; }
use_home "$DONE_HOME"; run_app; sleep 1; stop "$PID"
run_bare; sleep 1; stop "$BARE_PID"
for i in $(seq "$RUNS"); do
  use_home "$WELCOME_HOME"
  run_app; stop "$PID"
  welcome_frames+=("$FRAME")
  use_home "$DONE_HOME"
  run_app
  frames+=("$FRAME"); infos+=("$INFOT")
  run_bare
  bares+=("$BAREFRAME")
  if [ "$i" -lt "$RUNS" ]; then stop "$PID"; stop "$BARE_PID"; fi
done
sleep 10
# kB of a /proc/<pid> file's field: memory <pid> <file> <field>
memory() { awk -v f="$3:" '$1 == f {s += $2} END {print s + 0}' "/proc/$1/$2" 2>/dev/null; }
heap_dirty() {
  awk '/^[0-9a-f]+-[0-9a-f]+ / {heap = ($6 == "[heap]")} heap && $1 == "Private_Dirty:" {s += $2}
       END {print s + 0}' "/proc/$1/smaps" 2>/dev/null
}
APP_RSS=$(memory "$PID" status VmRSS); APP_DIRTY=$(memory "$PID" smaps_rollup Private_Dirty)
APP_HEAP=$(heap_dirty "$PID")
BARE_RSS=$(memory "$BARE_PID" status VmRSS); BARE_DIRTY=$(memory "$BARE_PID" smaps_rollup Private_Dirty)
BARE_HEAP=$(heap_dirty "$BARE_PID")
stop "$PID"; stop "$BARE_PID"

median() { printf '%s\n' "$@" | grep -v NA | sort -n | awk '{a[NR]=$1} END {if (NR==0) print "NA"; else print a[int((NR+1)/2)]}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (a == "NA" || b == "NA" || b == 0) print "NA"; else printf "%.2f", a / b}'; }
mb() { awk -v k="$1" 'BEGIN {printf "%.1f", k / 1024}'; }
APP_MEDIAN=$(median "${frames[@]}"); BARE_MEDIAN=$(median "${bares[@]}")
WELCOME_MEDIAN=$(median "${welcome_frames[@]}")
echo "runs: $RUNS"
echo "first frame ms, welcome completed:  ${frames[*]}  median $APP_MEDIAN"
echo "first frame ms, welcome shown:      ${welcome_frames[*]}  median $WELCOME_MEDIAN"
echo "info route ms, welcome completed:   ${infos[*]}  median $(median "${infos[@]}")"
echo "bare window first frame ms:         ${bares[*]}  median $BARE_MEDIAN"
echo "first frame / bare window:          $(ratio "$APP_MEDIAN" "$BARE_MEDIAN") welcome completed, $(ratio "$WELCOME_MEDIAN" "$BARE_MEDIAN") welcome shown"
echo "after 10 s idle, MB:         program (welcome completed) / bare window (ratio)"
echo "  resident:                  $(mb "$APP_RSS") / $(mb "$BARE_RSS") ($(ratio "$APP_RSS" "$BARE_RSS"))"
echo "  private dirty:             $(mb "$APP_DIRTY") / $(mb "$BARE_DIRTY") ($(ratio "$APP_DIRTY" "$BARE_DIRTY"))"
echo "  of it heap:                $(mb "$APP_HEAP") / $(mb "$BARE_HEAP") ($(ratio "$APP_HEAP" "$BARE_HEAP"))"
echo "load average: $(cat /proc/loadavg)"
