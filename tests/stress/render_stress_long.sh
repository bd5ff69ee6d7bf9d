#!/usr/bin/env bash
# The long run of tests/stress/render_stress.sh: 200 rounds of every road on
# Qt Quick's software renderer and on OpenGL through Mesa's llvmpipe. A
# road's rounds are shared out over LANES runs at once (each in namespaces
# of its own), so that the display-gone road, whose every round waits out
# the source's 30 s peer loss, ends in reasonable time.
#
#   sudo tests/stress/render_stress_long.sh [build dir]
#
#   ROUNDS=200  rounds of each road and renderer
#   LANES=8     runs at once for each road
#   RENDERERS="software opengl"
#   ROADS=...   as render_stress.sh
#   OUT=folder  the logs (default /tmp/vistafold-stress)
#
# Prints each lane's line and a total per road and renderer; exits 1 when
# any lane failed.
set -uo pipefail
here=$(dirname "$(realpath "$0")")
build=${1:-$(realpath "$here/../../build")}
rounds=${ROUNDS:-200}
lanes=${LANES:-8}
out=${OUT:-/tmp/vistafold-stress}
roads=${ROADS:-"welcome back local transition remote-end display-end display-term display-gone"}
mkdir -p "$out"
status=0
for renderer in ${RENDERERS:-software opengl}; do
    for road in $roads; do
        pids=()
        for lane in $(seq "$lanes"); do
            share=$(((rounds + lanes - lane) / lanes))
            [[ $share -gt 0 ]] || continue
            RENDERER=$renderer ROADS=$road ROUNDS=$share OUT="$out/$renderer-$road-$lane" \
                bash "$here/render_stress.sh" "$build" >"$out/$renderer-$road-$lane.txt" 2>&1 &
            pids+=($!)
        done
        for pid in "${pids[@]}"; do
            wait "$pid" || status=1
        done
        cat "$out/$renderer-$road"-*.txt | grep -E "^road|crash|warning|did not|teardown" | sort | uniq -c
        grep -h "^road" "$out/$renderer-$road"-*.txt | awk -v r="$road" -v g="$renderer" '
            { n += $4; c += $6; w += $8; u += $10; b += $13 }
            END { printf "total %s (%s): %d rounds, %d crashes, %d warnings, %d not driven, %d teardown-bound\n", r, g, n, c, w, u, b }'
    done
done
exit "$status"
