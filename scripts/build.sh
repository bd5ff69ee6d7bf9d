#!/usr/bin/env bash
# Configures and builds everything into ./build (or $VF_BUILD_DIR); any
# arguments go to the configure step (e.g. -DCMAKE_INSTALL_PREFIX=/usr),
# VF_BUILD_TARGETS="a b" builds only those targets.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VF_BUILD_DIR:-$root/build}"
bash "$root/scripts/install-deps.sh"
# Through ccache (in the package list) when it is there.
source "$root/scripts/lib/ccache.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@"
targets=()
[[ -n ${VF_BUILD_TARGETS:-} ]] && read -ra targets <<<"--target $VF_BUILD_TARGETS"
cmake --build "$build" --parallel "${VF_JOBS:-$(nproc)}" "${targets[@]}"
