#!/usr/bin/env bash
# A remote show through the screens of two instances, as a person sees it: a
# source and a display, paired beforehand, each in a network namespace of
# its own with Xvfb at 1920 x 1080 and openbox, the two namespaces joined by
# a veth pair. The source's working selection holds three generated
# 24-megapixel JPEGs and its shows start paused (no step of their own while
# they are timed); both windows are 820 x 680, the display's show goes full
# screen. Each run starts both programs on new HOMEs (empty caches, the
# pairing kept), taps the display's tile on the source and reads the
# display's screen from the tap (bench/screen_frames.py tap --on) until it
# settled on the photo; then taps Next on the source's remote control and
# reads the display's screen again until the new photo settled.
#
#   sudo bash bench/bench_remote_screens.sh [build dir]
#
#   RUNS=N       runs (default 3)
#   FRAMES=DIR   the display's frames of each run as PNG under
#                DIR/run-<n>/{tap,next} (named by ms from the tap), and
#                the source's screen before the Next as DIR/run-<n>/source.png
#   LOGS=DIR     both programs' logs and the steps of each run kept under
#                DIR/run-<n>
#   STRESS_ENV="A=1 B=2"
#                more variables for both programs
#   WIRE=0       without the wire's own benchmark (bench_tap_to_photo,
#                about 20 s) after the runs
#
# Per run it prints both programs' FINE "ROAD" steps in the order they
# happened ([S] the source, [D] the display), in ms from the tap and from
# the Next; then the tap to the display's first changed frame and to its
# settled photo, the Next to its first changed frame and to its settled
# photo, and beside them the wire's times of the same run from the steps
# (the source's create sent to the display's first picture decoded, the
# source's command sent to the display's state changed). Last the medians,
# the wire's floor from bench_tap_to_photo, and the load average before and
# after.
set -euo pipefail

here=$(dirname "$(realpath "$0")")
root=$(realpath "$here/..")
build=$(realpath "${1:-$root/build}")
app="$build/bin/lumenhost"
photos_tool="$build/bin/local_show_photos"
wire_tool="$build/bin/bench_tap_to_photo"
runs=${RUNS:-3}
# Read by stress_lib.sh's start of a program.
# shellcheck disable=SC2034
renderer=software

# shellcheck source=../scripts/lib/xvfb-netns.sh
source "$root/scripts/lib/xvfb-netns.sh"
xns_needs ip Xvfb openbox xdotool xprop python3 "$app" "$photos_tool" || exit 1
if [[ ${WIRE:-1} != 0 && ! -x $wire_tool ]]; then
    echo "build bench_tap_to_photo first, or WIRE=0 ($wire_tool)" >&2
    exit 1
fi

# The pairing, the program's start on a display and the namespaces joined.
# shellcheck source=../tests/stress/stress_lib.sh
source "$root/tests/stress/stress_lib.sh"

base=$(mktemp -d /tmp/vfremotescreens.XXXXXX)
ns_a="vfrsa-$$" ns_b="vfrsb-$$"
pid_a="" pid_b=""
cleanup() {
    [[ -n $pid_a ]] && kill -KILL "$pid_a" 2>/dev/null
    [[ -n $pid_b ]] && kill -KILL "$pid_b" 2>/dev/null
    xns_stop
    ip netns delete "$ns_a" 2>/dev/null || true
    ip netns delete "$ns_b" 2>/dev/null || true
    rm -rf "$base"
}
trap cleanup EXIT

# The places at 820 x 680: the display's tile on the source's home page and
# the remote control's Next.
readonly remote_next="514 366"

QT_QPA_PLATFORM=offscreen "$photos_tool" "$base/photos" 3 >/dev/null
join_namespaces "$ns_a" 10.89.0.1 "$ns_b" 10.89.0.2
mkdir -p "$base/x-a" "$base/x-b" "$base/pristine/home-a" "$base/pristine/home-b"
chmod 700 "$base/pristine/home-a" "$base/pristine/home-b"
xns_in_namespace "$ns_a" 1920x1080 "$base/x-a"
env_a=("${xns_env[@]}") display_a=$xns_display
xns_in_namespace "$ns_b" 1920x1080 "$base/x-b"
env_b=("${xns_env[@]}")

# Two HOMEs, paired, that every run copies: identities made by a first
# start each, the photos in the source's working selection, its shows
# starting paused.
first_start "$ns_a" "$base/pristine/home-a"
first_start "$ns_b" "$base/pristine/home-b"
pair_homes "$base/pristine/home-a" 10.89.0.1 "$base/pristine/home-b" 10.89.0.2
python3 - "$base/pristine/home-a/.local/share/Tarnwell/Vistafold/settings.json" <<'PY'
import json, sys
path = sys.argv[1]
settings = json.load(open(path))
settings["slideshow_autoplay"] = False
json.dump(settings, open(path, "w"))
PY
python3 "$here/selection_library.py" "$base/photos" \
    "$base/pristine/home-a/.local/share/Tarnwell/Vistafold/gallery_library_v1.json"
rm -rf "$base"/pristine/home-*/.cache "$base"/pristine/home-*/first-start.log

median() {
    sort -n | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)]; else print "-" }'
}

# tap_source X Y SECONDS OUT [FRAMES]: the pointer to that place of the
# source's window, then a press there, and the display's screen read from
# the press for SECONDS (bench/screen_frames.py's line lands in OUT).
tap_source() {
    local frames=()
    [[ -n ${5:-} ]] && frames=(--frames "$5")
    ip netns exec "$ns_a" "${env_a[@]}" xdotool mousemove --window "$window_a" "$1" "$2"
    sleep 0.5
    ip netns exec "$ns_b" "${env_b[@]}" python3 "$here/screen_frames.py" tap "$3" \
        --on "$ns_a" "$display_a" "${frames[@]}" >"$4"
}

# field NAME FILE: a value of screen_frames.py's line.
field() {
    sed -n "s/.* *$1 \([0-9-]*\).*/\1/p" "$2" | tail -n1
}

# since FROM AT: AT - FROM, or "-" when either is missing.
since() {
    if [[ $1 =~ ^[0-9]+$ && $2 =~ ^[0-9]+$ ]]; then echo $(($2 - $1)); else echo "-"; fi
}

# The ROAD steps of both logs in their order, [S] the source's and [D] the
# display's: "<atMs> <side> <step>".
road_steps() {
    {
        grep -ho 'ROAD .* atMs=[0-9]*' "$1" | sed 's/^/S /'
        grep -ho 'ROAD .* atMs=[0-9]*' "$2" | sed 's/^/D /'
    } | awk '{ at = $NF; sub("atMs=", "", at); side = $1; $1 = ""; $2 = ""; $NF = "";
              sub("^ *", ""); sub(" *$", ""); print at, side, $0 }' | sort -n -s -k1,1
}

# first_step STEPS PATTERN [AFTER]: the moment of the first step matching
# PATTERN at or after AFTER.
first_step() {
    awk -v pattern="$2" -v after="${3:-0}" '$1 >= after && $0 ~ pattern { print $1; exit }' "$1"
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
tap_settles=() tap_changes=() next_changes=() next_settles=() wire_creates=() wire_nexts=()
for run in $(seq "$runs"); do
    work="$base/run-$run"
    mkdir -p "$work"
    cp -a "$base/pristine/home-a" "$base/pristine/home-b" "$work/"
    log_a="$work/app-a.log" log_b="$work/app-b.log"
    start_side b
    start_side a
    [[ -n $window_a && -n $window_b ]] || { echo "run $run: a window did not show" >&2; exit 1; }
    # The display listed on the source, its tile settled.
    wait_for_count "$log_a" 'Discovered Display' 1 20 ||
        { echo "run $run: the source did not find the display" >&2; exit 1; }
    sleep 1.5

    frames_tap="" frames_next=""
    [[ -n ${FRAMES:-} ]] && frames_tap="$FRAMES/run-$run/tap" frames_next="$FRAMES/run-$run/next"
    # shellcheck disable=SC2086
    tap_source $peer_tile 8 "$work/tap.txt" "$frames_tap"
    if [[ -n ${FRAMES:-} ]]; then
        ip netns exec "$ns_a" "${env_a[@]}" python3 "$here/screen_frames.py" shot \
            "$FRAMES/run-$run/source.png"
    fi
    # The photo looked at, the remote control's Next pressed.
    # shellcheck disable=SC2086
    tap_source $remote_next 3 "$work/next.txt" "$frames_next"

    stop_app "$pid_a" "$log_a"
    stop_app "$pid_b" "$log_b"
    pid_a="" pid_b=""

    road_steps "$log_a" "$log_b" >"$work/steps.txt"
    if [[ -n ${LOGS:-} ]]; then
        mkdir -p "$LOGS/run-$run"
        cp "$log_a" "$log_b" "$work/steps.txt" "$work/tap.txt" "$work/next.txt" "$LOGS/run-$run/"
    fi
    tap_at=$(field tapAtMs "$work/tap.txt") next_at=$(field tapAtMs "$work/next.txt")
    echo "run $run (load $(cut -d' ' -f1 /proc/loadavg)):"
    awk -v tap="$tap_at" -v next_at="$next_at" '{
        at = $1; side = $2; $1 = ""; $2 = ""; sub("^ *", "")
        if (at >= next_at) printf "  Next %+6d ms  [%s] %s\n", at - next_at, side, $0
        else printf "  tap  %+6d ms  [%s] %s\n", at - tap, side, $0 }' "$work/steps.txt"
    tap_changed=$(field changed "$work/tap.txt") tap_settled=$(field settled "$work/tap.txt")
    next_changed=$(field changed "$work/next.txt") next_settled=$(field settled "$work/next.txt")
    wire_create=$(since "$(first_step "$work/steps.txt" 'source create sent')" \
        "$(first_step "$work/steps.txt" 'display picture decoded')")
    wire_next=$(since "$(first_step "$work/steps.txt" 'source command sent next' "$next_at")" \
        "$(first_step "$work/steps.txt" 'display state changed' "$next_at")")
    echo "  tap to the display's first changed frame $tap_changed ms, to its photo settled" \
        "$tap_settled ms; on the wire create sent to the first picture decoded $wire_create ms"
    echo "  Next to the display's first changed frame $next_changed ms, to its photo settled" \
        "$next_settled ms; on the wire command sent to the display's state $wire_next ms"
    tap_settles+=("$tap_settled") tap_changes+=("$tap_changed")
    next_changes+=("$next_changed") next_settles+=("$next_settled")
    wire_creates+=("$wire_create") wire_nexts+=("$wire_next")
done
m() { printf '%s\n' "$@" | median; }
echo "median of $runs: tap to the photo settled $(m "${tap_settles[@]}") ms (first changed" \
    "frame $(m "${tap_changes[@]}") ms), wire create to picture $(m "${wire_creates[@]}") ms;" \
    "Next to the first changed frame $(m "${next_changes[@]}") ms (photo settled" \
    "$(m "${next_settles[@]}") ms), wire command to state $(m "${wire_nexts[@]}") ms"
if [[ ${WIRE:-1} != 0 ]]; then
    echo "the wire alone (bench_tap_to_photo, no screens):"
    "$wire_tool" | grep -E '^(median|floor)' | sed 's/^/  /'
fi
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
