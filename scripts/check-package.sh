#!/usr/bin/env bash
# Checks what `cmake --install` lays out: installs the build (./build or
# $VF_BUILD_DIR) into a temporary folder, looks for every file the desktop
# needs, and validates the menu entry (desktop-file-validate) and the
# AppStream component (appstreamcli validate --no-net).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VF_BUILD_DIR:-$root/build}"
for tool in desktop-file-validate appstreamcli; do
    command -v "$tool" >/dev/null || { echo "missing $tool (scripts/packages.txt)" >&2; exit 1; }
done
stage=$(mktemp -d /tmp/vf-check-package.XXXXXX)
trap 'rm -rf "$stage"' EXIT

DESTDIR="$stage" cmake --install "$build" >/dev/null
# Everything lies below the configured prefix, but the ufw profile may be in /etc.
prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
usr="${prefix#/}"
id=com.tarnwell.vistafold
failed=0
expect() {
    if [[ ! -e $stage/$1 && ! -L $stage/$1 ]]; then
        echo "not installed: $1" >&2
        failed=1
    fi
}
expect "$usr/share/applications/$id.desktop"
expect "$usr/share/metainfo/$id.metainfo.xml"
for size in 16 22 24 32 48 64 128 256 512; do
    expect "$usr/share/icons/hicolor/${size}x${size}/apps/$id.png"
done
expect "$usr/share/icons/hicolor/scalable/apps/$id.svg"
expect "$usr/lib/firewalld"/services/vistafold.xml
expect "$usr/bin/vistafold"
[[ $failed -eq 0 ]] || exit 1
ufw=$(find "$stage" -path '*/ufw/applications.d/vistafold' | head -n1)
[[ -n $ufw ]] || { echo "not installed: the ufw profile" >&2; exit 1; }

# The launcher leads to the host program, with the application library beside it.
program=$(readlink -f "$stage/$usr/bin/vistafold")
[[ -x $program && $(basename "$program") == lumenhost && -f $(dirname "$program")/data/libapp.so ]] || {
    echo "$usr/bin/vistafold does not lead to lumenhost with data/libapp.so beside it" >&2
    exit 1
}

desktop-file-validate "$stage/$usr/share/applications/$id.desktop"
appstreamcli validate --no-net "$stage/$usr/share/metainfo/$id.metainfo.xml"
echo "check-package: installed files complete, desktop entry and AppStream component valid"
