#!/usr/bin/env bash
# Drives the real program through the moments where a page, a dialog or a
# whole show leaves the window, over and over, and fails on any crash, any
# abort and any QML warning. Each road runs in a network namespace of its
# own with Xvfb and openbox (scripts/lib/xvfb-netns.sh); the remote roads
# run two instances, paired beforehand, in two namespaces joined by veth.
#
#   sudo tests/stress/render_stress.sh [build dir]
#
#   ROUNDS=N        rounds of each road (default 5: the short run CI makes;
#                   tests/stress/render_stress_long.sh makes 200)
#   ROADS="..."     only these of: welcome back local transition
#                   remote-end display-end display-term display-gone
#   RENDERER=software|opengl
#                   Qt Quick's software renderer (default, as the program
#                   chooses without a GPU) or Qt's OpenGL through Mesa's
#                   llvmpipe
#   STRESS_ENV="A=1 B=2"
#                   more variables for the program (QSG_RENDER_LOOP=threaded
#                   shows what the road catches on Qt's threaded software loop)
#   CORES=1         a crash leaves a core file
#   STOP_SECONDS=N  how long a program may take to end after SIGTERM (10)
#   SHOTS=1         a picture of the screen after each step of a local round
#   OUT=folder      where the logs are kept (default: a temporary folder,
#                   kept when a road fails)
#
# Prints one line per road ("road welcome: 5 rounds, 0 crashes, 0
# warnings") and exits 1 when any road saw a crash, a warning or a round
# that could not be driven.
set -euo pipefail

here=$(dirname "$(realpath "$0")")
root=$(realpath "$here/../..")
build=$(realpath "${1:-$root/build}")
app="$build/bin/lumenhost"
rounds=${ROUNDS:-5}
roads=${ROADS:-"welcome back local transition remote-end display-end display-term display-gone"}
renderer=${RENDERER:-software}

# shellcheck source=../../scripts/lib/xvfb-netns.sh
source "$root/scripts/lib/xvfb-netns.sh"
xns_needs ip Xvfb xdotool xprop openbox python3 openssl "$app" || exit 1

# CORES=1 lets a crash leave a core file (where the kernel's core_pattern
# says) for a debugger.
[[ -n ${CORES:-} ]] && ulimit -c unlimited
out=${OUT:-$(mktemp -d /tmp/vfstress.XXXXXX)}
mkdir -p "$out"
failed=0

# The warnings a QML file or the engine prints at run time; any message
# placed at a line of a QML file is one ("qrc:/.../X.qml:38:5: QML
# QQuickImage*: Failed to get image from provider: ...").
warning_pattern='qrc:.*(Error|Warning|TypeError)|QML.*(warning|error)|Unable to assign|is not a type|ReferenceError|Binding loop|\.qml:[0-9]+(:[0-9]+)?: '

source "$here/stress_lib.sh"

# The roads run at once, each in namespaces of its own; PARALLEL=1 runs
# them one after the other.
run_road() {
    failed=0
    case $1 in
        welcome | back | local | transition) run_single_road "$1" ;;
        remote-end | display-end | display-term | display-gone) run_remote_road "$1" ;;
        *) echo "unknown road $1" >&2; return 2 ;;
    esac
    return "$failed"
}
pids=()
for road in $roads; do
    if [[ ${PARALLEL:-} == 1 ]]; then
        run_road "$road" || failed=1
    else
        run_road "$road" &
        pids+=($!)
    fi
done
for pid in "${pids[@]}"; do
    wait "$pid" || failed=1
done

if [[ $failed -ne 0 ]]; then
    echo "render stress failed; logs in $out" >&2
    exit 1
fi
[[ -z ${OUT:-} ]] && rm -rf "$out"
exit 0
