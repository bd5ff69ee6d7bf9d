#!/usr/bin/env bash
# Large working selection benchmark: the real program under Xvfb inside a
# network namespace of its own, started as a returning user's with a
# gallery library whose working selection holds 100,000 photos
# ($VF_SELECTION_COUNT), and in the same run with one of 3 photos. For each
# of 3 rounds ($VF_BENCH_RUNS) it prints, 10 s after exec, each program's
# resident memory, the heap's private dirty part and the CPU time it used.
# The floors, in the same run: for memory the 3-photo program plus the
# library file's size (the file held once); for CPU the 3-photo program
# plus a plain load of the file (the JSON library alone parsing it, printed
# by build/bin/bench_selection_file, which also writes the files), with
# the ratios. A start that shows no home page within the 10 s is named
# with its last log line and left out of the medians. Needs root and Xvfb. Prints numbers only; asserts nothing.
set -u
HERE="$(cd "$(dirname "$0")" && pwd)"
BUILD="${VF_BUILD_DIR:-$HERE/../build}"
APP="${VF_APP_BIN:-$BUILD/bin/lumenhost}"
WRITER="${VF_WRITER_BIN:-$BUILD/bin/bench_selection_file}"
RUNS="${VF_BENCH_RUNS:-3}"
COUNT="${VF_SELECTION_COUNT:-100000}"
# shellcheck source=../scripts/lib/xvfb-netns.sh
source "$HERE/../scripts/lib/xvfb-netns.sh"
xns_reenter vf-bench-selection "$0"

TMPROOT=$(mktemp -d)
PID=""
trap 'kill $PID "${xns_pids[@]}" 2>/dev/null; rm -rf "$TMPROOT"' EXIT
mkdir "$TMPROOT/x"
xns_in_namespace "$VF_IN_NETNS" 1920x1080 "$TMPROOT/x" no-wm || exit 1
export DISPLAY=$xns_display
echo "load average: $(cat /proc/loadavg)"
TICK=$(getconf CLK_TCK)

use_home() { export HOME="$1" XDG_RUNTIME_DIR="$1" XDG_CONFIG_HOME="$1/.config"; }
SUPPORT=".local/share/Tarnwell/Vistafold"
# A returning user's HOME: one unmeasured start writes its files, then the
# welcome is marked completed; the library file is written afterwards.
make_home() {
  mkdir -p "$1"; chmod 700 "$1"; use_home "$1"
  "$APP" > "$TMPROOT/first.log" 2>&1 &
  PID=$!
  for _ in $(seq 200); do grep -q -F "Home page shown" "$TMPROOT/first.log" && break; sleep 0.05; done
  sleep 1; kill -TERM "$PID"; wait "$PID" 2>/dev/null; PID=""
  sed -i 's/"welcome_completed":false/"welcome_completed":true/' "$1/$SUPPORT/settings.json"
}
make_home "$TMPROOT/small"; "$WRITER" 3 "$TMPROOT/small/$SUPPORT" > /dev/null
make_home "$TMPROOT/large"; "$WRITER" "$COUNT" "$TMPROOT/large/$SUPPORT" > "$TMPROOT/writer.txt"
FILE_BYTES=$(awk '$1 == "file_bytes" {print $2}' "$TMPROOT/writer.txt")
PLAIN_MS=$(awk '$1 == "plain_load_ms" {print $2}' "$TMPROOT/writer.txt")
DECODE_MS=$(awk '$1 == "library_decode_ms" {print $2}' "$TMPROOT/writer.txt")

heap_dirty() {
  awk '/^[0-9a-f]+-[0-9a-f]+ / {heap = ($6 == "[heap]")} heap && $1 == "Private_Dirty:" {s += $2}
       END {print s + 0}' "/proc/$1/smaps" 2>/dev/null
}
# measure <home>: RSS, HEAP (kB) and CPU (ms) of a start 10 s after exec.
measure() {
  use_home "$1"
  "$APP" > "$TMPROOT/run.log" 2>&1 &
  PID=$!
  sleep 10
  RSS=$(awk '$1 == "VmRSS:" {print $2}' "/proc/$PID/status")
  HEAP=$(heap_dirty "$PID")
  CPU=$(awk -v t="$TICK" '{print int(($14 + $15) * 1000 / t)}' "/proc/$PID/stat")
  SHOWN=1
  grep -q -F "Home page shown" "$TMPROOT/run.log" || SHOWN=0
  kill -TERM "$PID"; wait "$PID" 2>/dev/null; PID=""
  if [ "$SHOWN" = 0 ]; then
    echo "  a start in $1 showed no home page within 10 s (not counted); its last line:"
    echo "    $(tail -n1 "$TMPROOT/run.log")"
  fi
}
mb() { awk -v k="$1" 'BEGIN {printf "%.1f", k / 1024}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (b == 0) print "NA"; else printf "%.2f", a / b}'; }
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

large_rss=(); large_heap=(); large_cpu=(); small_rss=(); small_heap=(); small_cpu=()
for i in $(seq "$RUNS"); do
  measure "$TMPROOT/small"; S_LAST="$(mb "$RSS") MB, heap $(mb "$HEAP") MB, CPU $CPU ms"
  [ "$SHOWN" = 1 ] && { small_rss+=("$RSS"); small_heap+=("$HEAP"); small_cpu+=("$CPU"); }
  measure "$TMPROOT/large"
  [ "$SHOWN" = 1 ] && { large_rss+=("$RSS"); large_heap+=("$HEAP"); large_cpu+=("$CPU"); }
  echo "round $i: $COUNT photos $(mb "$RSS") MB resident, heap $(mb "$HEAP") MB, CPU $CPU ms;" \
    "3 photos $S_LAST"
done
L_RSS=$(median "${large_rss[@]}"); S_RSS=$(median "${small_rss[@]}")
L_CPU=$(median "${large_cpu[@]}"); S_CPU=$(median "${small_cpu[@]}")
FLOOR_RSS=$((S_RSS + FILE_BYTES / 1024))
FLOOR_CPU=$(awk -v a="$S_CPU" -v b="$PLAIN_MS" 'BEGIN {printf "%d", a + b}')
echo "library file: $COUNT photos, $(awk -v b="$FILE_BYTES" 'BEGIN {printf "%.1f", b / 1e6}') MB;" \
  "plain load (the JSON library parsing it) $PLAIN_MS ms, the library's decode $DECODE_MS ms"
echo "after 10 s, medians of ${#large_rss[@]} and ${#small_rss[@]}:   $COUNT photos / floor (ratio)"
echo "  resident MB:  $(mb "$L_RSS") / $(mb "$FLOOR_RSS") ($(ratio "$L_RSS" "$FLOOR_RSS"))" \
  "floor: 3 photos $(mb "$S_RSS") + the file"
echo "  heap MB:      $(mb "$(median "${large_heap[@]}")") (3 photos $(mb "$(median "${small_heap[@]}")"))"
echo "  CPU ms:       $L_CPU / $FLOOR_CPU ($(ratio "$L_CPU" "$FLOOR_CPU"))" \
  "floor: 3 photos $S_CPU + a plain load"
echo "load average: $(cat /proc/loadavg)"
