#!/usr/bin/env bash
# Builds what it starts (the host program `lumenhost` and the application
# library `app` it loads, with what they need; not the tests or the
# benchmarks) and starts it. Arguments go to the application (for example
# -v for verbose logging, /startup for a hidden start).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VF_BUILD_DIR:-$root/build}"
VF_BUILD_DIR="$build" VF_BUILD_TARGETS="lumenhost app" bash "$root/scripts/build.sh"
exec "$build/bin/lumenhost" "$@"
