#!/usr/bin/env bash
# Builds the Debian package: configures ./build (or $VF_BUILD_DIR) for the
# prefix /usr, builds what the package holds (not the tests) and runs
# `cpack -G DEB` there. Prints the path of the .deb.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VF_BUILD_DIR:-$root/build}"
VF_BUILD_DIR="$build" VF_BUILD_TARGETS="lumenhost app vf_desktop_icons" bash "$root/scripts/build.sh" -DCMAKE_INSTALL_PREFIX=/usr
(cd "$build" && cpack -G DEB >/dev/null)
ls -t "$build"/vistafold_*.deb | head -n1
