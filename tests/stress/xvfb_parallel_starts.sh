#!/usr/bin/env bash
# Starts many X servers at once through scripts/lib/xvfb-netns.sh, each in
# a network namespace of its own with openbox, as the long render stress
# does with its lanes, and fails when any of them did not come up. Every
# such server is display :0 of its own namespace; servers that shared one
# keymap file failed now and then ("Failed to compile keymap").
#
#   sudo tests/stress/xvfb_parallel_starts.sh
#
#   SERVERS=N  servers at once (default 16)
#   WAVES=N    times over (default 1)
set -uo pipefail
here=$(dirname "$(realpath "$0")")
root=$(realpath "$here/../..")
servers=${SERVERS:-16}
waves=${WAVES:-1}

# shellcheck source=../../scripts/lib/xvfb-netns.sh
source "$root/scripts/lib/xvfb-netns.sh"
xns_needs ip Xvfb openbox xprop || exit 1

work=$(mktemp -d /tmp/vfxpar.XXXXXX)
failed=0
for wave in $(seq "$waves"); do
    pids=()
    for i in $(seq "$servers"); do
        (
            mkdir -p "$work/$wave-$i"
            xns_start "vfxp-$$-$wave-$i" 320x240 "$work/$wave-$i" >/dev/null 2>&1
            status=$?
            # The server answers a client, and the window manager holds it.
            if [[ $status -eq 0 ]] && ! timeout 10 ip netns exec "$xns_name" "${xns_env[@]}" \
                xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
                status=1
            fi
            xns_stop
            exit "$status"
        ) &
        pids+=($!)
    done
    for i in "${!pids[@]}"; do
        if ! wait "${pids[$i]}"; then
            echo "wave $wave: server $((i + 1)) did not start:" >&2
            grep -E 'EE|Failed' "$work/$wave-$((i + 1))/xvfb.log" 2>/dev/null | head -n 3 >&2
            failed=$((failed + 1))
        fi
    done
done
echo "$((servers * waves - failed)) of $((servers * waves)) servers started"
if [[ $failed -ne 0 ]]; then
    echo "logs in $work" >&2
    exit 1
fi
rm -rf "$work"
