#!/usr/bin/env bash
# A local show's first photo beside a plain image viewer's, as a person sees
# them: Xvfb at 1920 x 1080 with openbox in a network namespace of its own,
# three generated 24-megapixel JPEGs in the working selection, the program's
# window at 820 x 680. Each run starts the program on a new HOME (empty
# caches), opens the show tab's hidden section and taps "This Device"; from
# the tap the screen is read as often as the X server gives it
# (bench/screen_frames.py) until it settled on the photo full screen. In the
# same run the peer, feh, is launched full screen on the first photo and
# timed the same way from its launch.
#
#   sudo bash bench/bench_local_show.sh [build dir]
#
#   RUNS=N       runs (default 3)
#   FRAMES=DIR   the frames drawn on the way of each run's show and of the
#                peer's, as PNG under DIR/run-<n>/{show,peer}
#
# Per run it prints the program's FINE "ROAD" steps in milliseconds from the
# tap, the tap to the first changed frame and to the settled photo, the
# peer's launch to its photo, and their ratio; last the medians and the load
# average before and after.
set -euo pipefail

here=$(dirname "$(realpath "$0")")
root=$(realpath "$here/..")
build=$(realpath "${1:-$root/build}")
app="$build/bin/lumenhost"
photos_tool="$build/bin/local_show_photos"
runs=${RUNS:-3}

# shellcheck source=../scripts/lib/xvfb-netns.sh
source "$root/scripts/lib/xvfb-netns.sh"
xns_needs || exit 1
# The project's packages, and the peer viewer, which only this benchmark uses.
bash "$root/scripts/install-deps.sh"
if ! command -v feh >/dev/null; then
    apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends feh
fi
xns_needs ip Xvfb openbox xdotool python3 feh "$app" "$photos_tool" || exit 1

work=$(mktemp -d /tmp/vflocalshow.XXXXXX)
app_pid=""
cleanup() {
    [[ -n $app_pid ]] && kill -KILL "$app_pid" 2>/dev/null
    xns_stop
    rm -rf "$work"
}
trap cleanup EXIT

QT_QPA_PLATFORM=offscreen "$photos_tool" "$work/photos" 3
mkdir -p "$work/x"
xns_start "vfls-$$" 1920x1080 "$work/x"

# A HOME whose welcome is completed, with the photos in the working
# selection and no scans.
make_home() {
    local home=$1 dir="$1/.local/share/Tarnwell/Vistafold"
    mkdir -p "$dir"
    chmod 700 "$home"
    cat >"$dir/settings.json" <<JSON
{"version": 1, "alias": "Bench", "welcome_completed": true, "autostart": false,
 "multicast_scan": false, "mdns_scan": false, "full_net_scan": false, "theme_mode": "light"}
JSON
    python3 "$here/selection_library.py" "$work/photos" "$dir/gallery_library_v1.json"
}

# The places at 820 x 680: the show tab's "more" and its "This Device".
readonly show_more="520 333" this_device="420 410"

median() {
    sort -n | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)]; else print "-" }'
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
shows=() peers=()
for run in $(seq "$runs"); do
    home="$work/home-$run"
    make_home "$home"
    log="$work/app-$run.log"
    ip netns exec "$xns_name" "${xns_env[@]}" HOME="$home" XDG_DATA_HOME="$home/.local/share" \
        XDG_CACHE_HOME="$home/.cache" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home" \
        "$app" -v >"$log" 2>&1 &
    app_pid=$!
    window=$(in_ns timeout 30 xdotool search --sync --onlyvisible --name '^Vistafold$' | head -n1)
    in_ns xdotool windowactivate --sync "$window" 2>/dev/null || true
    in_ns xdotool windowmove --sync "$window" 0 0 windowsize --sync "$window" 820 680
    sleep 2
    # shellcheck disable=SC2086
    in_ns xdotool mousemove --window "$window" $show_more click 1
    sleep 1.5
    # shellcheck disable=SC2086
    in_ns xdotool mousemove --window "$window" $this_device
    sleep 0.5
    frames=()
    [[ -n ${FRAMES:-} ]] && frames=(--frames "$FRAMES/run-$run/show")
    show=$(in_ns python3 "$here/screen_frames.py" tap 4 "${frames[@]}")
    kill -TERM "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
    app_pid=""
    sleep 0.5
    [[ -n ${FRAMES:-} ]] && frames=(--frames "$FRAMES/run-$run/peer")
    peer=$(in_ns python3 "$here/screen_frames.py" launch 8 "${frames[@]}" -- \
        feh --fullscreen --auto-zoom --hide-pointer "$work/photos/photo-1.jpg")
    tap_ms=$(sed -n 's/.*tapAtMs \([0-9]*\).*/\1/p' <<<"$show")
    echo "run $run (load $(cut -d' ' -f1 /proc/loadavg)):"
    grep -o 'ROAD .* atMs=[0-9]*' "$log" | awk -v tap="$tap_ms" '{
        at = $NF; sub("atMs=", "", at); $NF = ""; sub("^ROAD ", "")
        printf "  %6d ms  %s\n", at - tap, $0 }'
    show_settled=$(sed -n 's/.* settled \([0-9-]*\).*/\1/p' <<<"$show")
    peer_settled=$(sed -n 's/.* settled \([0-9-]*\).*/\1/p' <<<"$peer")
    echo "  show: $show"
    echo "  peer (feh): $peer"
    ratio=$(awk -v a="$show_settled" -v b="$peer_settled" 'BEGIN {
        if (b > 0 && a != "-") printf "%.2f", a / b; else print "-" }')
    echo "  tap to the photo settled $show_settled ms, feh's launch to its photo" \
        "$peer_settled ms, ratio $ratio"
    shows+=("$show_settled")
    peers+=("$peer_settled")
done
show_median=$(printf '%s\n' "${shows[@]}" | median)
peer_median=$(printf '%s\n' "${peers[@]}" | median)
echo "median: tap to the photo $show_median ms, feh $peer_median ms, ratio" \
    "$(awk -v a="$show_median" -v b="$peer_median" 'BEGIN { if (b > 0) printf "%.2f", a / b }')"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
