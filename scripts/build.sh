#!/usr/bin/env bash
# Configures and builds everything into ./build (or $VF_BUILD_DIR); any
# arguments go to the configure step (e.g. -DCMAKE_INSTALL_PREFIX=/usr),
# VF_BUILD_TARGETS="a b" builds only those targets.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VF_BUILD_DIR:-$root/build}"
bash "$root/scripts/install-deps.sh"
# ccache (in the package list) keeps objects between builds and between the
# gcc and fuzz builds' unchanged files; paths are made relative to the
# checkout so another clone of it hits the same cache.
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$root")}"
  export CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@"
targets=()
[[ -n ${VF_BUILD_TARGETS:-} ]] && read -ra targets <<<"--target $VF_BUILD_TARGETS"
cmake --build "$build" --parallel "${VF_JOBS:-$(nproc)}" "${targets[@]}"
