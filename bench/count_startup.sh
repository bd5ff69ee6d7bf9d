#!/usr/bin/env bash
# Start-up in instructions: what bench_startup.sh times, counted under
# callgrind, which the machine's load does not move. Inside a network
# namespace of its own with Xvfb, in a temporary HOME that one unmeasured
# start filled first, it counts from exec to the first frame:
#   - the program with the welcome still shown, up to its log line "Home
#     page shown" (callgrind dumps when the shell's runServices is entered),
#   - the program for a returning user (the welcome completed), the same,
#   - the bare Material window (build/bin/bare_window), up to the slot that
#     prints "First frame shown",
# every thread together, and prints each count and the ratios to the bare
# window's. The profiles stay in the output folder for callgrind_annotate.
# Needs root and Xvfb; installs valgrind when it is missing. Prints numbers
# only; it asserts nothing.
#   bench/count_startup.sh [out]    (default out: a new temporary folder)
#   VF_COUNT="welcome done bare"    only these of the three
set -u
HERE="$(cd "$(dirname "$0")" && pwd)"
BUILD="${VF_BUILD_DIR:-$HERE/../build}"
APP="${VF_APP_BIN:-$BUILD/bin/lumenhost}"
BARE="${VF_BARE_BIN:-$BUILD/bin/bare_window}"
# shellcheck source=../scripts/lib/xvfb-netns.sh
source "$HERE/../scripts/lib/xvfb-netns.sh"
xns_reenter vf-count-startup "$0" "$@"
# valgrind is installed for this benchmark only.
if ! command -v valgrind >/dev/null; then
  apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends valgrind
fi
xns_needs ip Xvfb valgrind "$APP" "$BARE" || exit 1

OUT="${1:-$(mktemp -d)}"
mkdir -p "$OUT"
TMPROOT=$(mktemp -d)
PID=""
trap 'kill $PID "${xns_pids[@]}" 2>/dev/null; rm -rf "$TMPROOT"' EXIT
mkdir "$TMPROOT/x"
xns_in_namespace "$VF_IN_NETNS" 1920x1080 "$TMPROOT/x" no-wm || exit 1
export DISPLAY=$xns_display
echo "load average: $(cat /proc/loadavg)"

use_home() { export HOME="$1" XDG_RUNTIME_DIR="$1" XDG_CONFIG_HOME="$1/.config"; }
# wait_for <file> <text>: returns once the file holds the text (or after 120 s).
wait_for() {
  local _
  for _ in $(seq 1200); do
    grep -q -F "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}
stop() { kill -TERM "$1" 2>/dev/null; wait "$1" 2>/dev/null; }

# One start first, as bench_startup.sh's: it writes the identity and the
# settings, and the renderer's answer is kept.
WELCOME_HOME="$TMPROOT/home" DONE_HOME="$TMPROOT/home-done"
mkdir -p "$WELCOME_HOME"
chmod 700 "$WELCOME_HOME"
use_home "$WELCOME_HOME"
"$APP" > "$TMPROOT/first.log" 2>&1 &
PID=$!
wait_for "$TMPROOT/first.log" "Home page shown"
sleep 1
stop "$PID"
cp -a "$WELCOME_HOME" "$DONE_HOME"
sed -i 's/"welcome_completed":false/"welcome_completed":true/' \
  "$DONE_HOME/.local/share/Tarnwell/Vistafold/settings.json"
"$BARE" > "$TMPROOT/bare.log" 2>&1 &
PID=$!
wait_for "$TMPROOT/bare.log" "First frame shown"
stop "$PID"

# count <name> <program> <function>: the instructions until the function is
# first entered.
count() {
  rm -f "$OUT/$1".out*
  valgrind --tool=callgrind --dump-instr=no --dump-before="$3" \
    --callgrind-out-file="$OUT/$1.out" "$2" > "$OUT/$1.log" 2>&1 &
  PID=$!
  wait_for "$OUT/$1.out.1" "totals:"
  # The dump's last line is there: the program may end.
  stop "$PID"
  awk '/^summary:/ {print $2}' "$OUT/$1.out.1" 2>/dev/null
}
declare -A counts=()
for which in ${VF_COUNT:-welcome done bare}; do
  case $which in
    welcome) use_home "$WELCOME_HOME"; counts[$which]=$(count welcome "$APP" 'vf::AppShell::runServices*') ;;
    done) use_home "$DONE_HOME"; counts[$which]=$(count "done" "$APP" 'vf::AppShell::runServices*') ;;
    bare) use_home "$WELCOME_HOME"; counts[$which]=$(count bare "$BARE" 'QtPrivate::QFunctorSlotObject<main::*') ;;
  esac
done
ratio() { awk -v a="${1:-}" -v b="${2:-}" 'BEGIN {if (a == "" || b == "" || b == 0) print "NA"; else printf "%.2f", a / b}'; }
mega() { awk -v n="${1:-}" 'BEGIN {if (n == "") print "NA"; else printf "%.1f M", n / 1e6}'; }
echo "instructions from exec to the first frame:"
echo "  welcome shown:      $(mega "${counts[welcome]:-}")"
echo "  welcome completed:  $(mega "${counts[done]:-}")"
echo "  bare window:        $(mega "${counts[bare]:-}")"
echo "  / bare window:      $(ratio "${counts[done]:-}" "${counts[bare]:-}") welcome completed, $(ratio "${counts[welcome]:-}" "${counts[bare]:-}") welcome shown"
echo "profiles in $OUT"
