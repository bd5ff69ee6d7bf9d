#!/usr/bin/env bash
# The slideshow opening full screen and given back, as a person sees it:
# Xvfb with openbox in a network namespace of its own, the gallery's
# full-screen pieces, and the X screen captured every few milliseconds
# from the moment the show opens (frame-NNN.png), plus the gallery's own
# shot at the end.
#
#   sudo tests/screens/fullscreen_frames.sh [build dir] [output dir]
#
# PIECES="show-fullscreen show-fullscreen-ended" by default; light and dark.
set -euo pipefail

build=$(realpath "${1:-build}")
out=${2:-/tmp/vistafold-fullscreen}
gallery="$build/tests/vf_screens_gallery"
pieces=${PIECES:-"show-fullscreen show-fullscreen-ended"}

if [[ $(id -u) -ne 0 ]]; then
    echo "needs root for its network namespace" >&2
    exit 1
fi
for tool in ip Xvfb openbox xwd xdotool python3; do
    command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
done
mkdir -p "$out"

# shellcheck source=../../scripts/lib/xvfb-netns.sh
source "$(dirname "$(realpath "$0")")/../../scripts/lib/xvfb-netns.sh"
work=$(mktemp -d /tmp/vffull.XXXXXX)
cleanup() {
    xns_stop
    rm -rf "$work"
}
trap cleanup EXIT
xns_start "vffull-$$" 1280x800 "$work"

for mode in light dark; do
    flag=()
    [[ $mode == dark ]] && flag=(--dark)
    for piece in $pieces; do
        dir="$out/$piece-$mode"
        rm -rf "$dir"
        mkdir -p "$dir"
        ip netns exec "$xns_name" "${xns_env[@]}" HOME="$work" \
            "$gallery" --piece "$piece" "${flag[@]}" --out "$dir/final.png" \
            >"$dir/gallery.log" 2>&1 &
        gpid=$!
        # The window as the X server shows it, as often as xwd manages, from
        # its first map on (the root's image leaves out windows of another
        # depth).
        window=$(in_ns timeout 10 xdotool search --sync --onlyvisible --classname vf_screens_gallery | head -n1 || true)
        n=0
        end=$((SECONDS + 4))
        while kill -0 "$gpid" 2>/dev/null && ((SECONDS < end)); do
            in_ns xwd -id "$window" -silent >"$dir/frame-$(printf %03d $n).xwd" 2>/dev/null || true
            n=$((n + 1))
        done
        wait "$gpid" || echo "gallery failed for $piece-$mode" >&2
        python3 - "$dir"/frame-*.xwd <<'PY'
# A 24/32-bit TrueColor xwd dump as a PNG, with the standard library only.
import struct, sys, zlib
for path in sys.argv[1:]:
    data = open(path, 'rb').read()
    h = struct.unpack('>25I', data[:100])
    size, order, bpp, stride = h[0], h[7], h[11], h[12]
    width, height, ncolors = h[4], h[5], h[19]
    pixels = data[size + 12 * ncolors:]
    rows = []
    for y in range(height):
        line = pixels[y * stride:y * stride + width * 4]
        row = bytearray(b'\0')
        for x in range(0, width * 4, 4):
            b, g, r = (line[x], line[x + 1], line[x + 2]) if order == 0 else (line[x + 3], line[x + 2], line[x + 1])
            row += bytes((r, g, b))
        rows.append(bytes(row))
    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
    png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0))
    png += chunk(b'IDAT', zlib.compress(b''.join(rows), 6)) + chunk(b'IEND', b'')
    open(path[:-4] + '.png', 'wb').write(png)
PY
        rm -f "$dir"/frame-*.xwd
        echo "$dir: $n frames"
    done
done
