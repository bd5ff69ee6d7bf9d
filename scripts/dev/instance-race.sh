#!/usr/bin/env bash
# Two starts of the real program at the same moment on one HOME, 100 times
# on a fresh HOME and 100 times on one that already holds an identity, each
# pair inside a network namespace of its own (root): counts the tries that
# left one process and served the identity stored on disk, and how long the
# second start took to hand off and end. Runs the case of the namespace test
# (tests/startup/tst_netns_starts.cpp) with more tries.
#   bash scripts/dev/instance-race.sh [tries]
set -euo pipefail
HERE="$(cd "$(dirname "$0")" && pwd)"
BUILD="${VF_BUILD_DIR:-$HERE/../../build}"
TEST="$BUILD/tests/tst_startup_netns_starts"
[ -x "$TEST" ] || { echo "build tst_startup_netns_starts first" >&2; exit 1; }
export QT_QPA_PLATFORM=offscreen
export VF_BIN_DIR="${VF_BIN_DIR:-$BUILD/bin}"
export VF_INSTANCE_RACE_TRIES="${1:-100}"
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
# 100 tries of a case take a few minutes, beyond Qt Test's 5 minutes.
export QTEST_FUNCTION_TIMEOUT=3600000
"$TEST" twoStartsAtOnceLeaveOne -maxwarnings 0 | grep -E '^(RACE|PASS|FAIL|Totals)'
