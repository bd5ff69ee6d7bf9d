#!/usr/bin/env bash
# Builds the application and starts it. Arguments go to the application
# (for example -v for verbose logging, /startup for a hidden start).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VF_BUILD_DIR:-$root/build}"
bash "$root/scripts/build.sh"
exec "$build/bin/lumenhost" "$@"
