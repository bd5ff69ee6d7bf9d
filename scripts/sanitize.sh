#!/usr/bin/env bash
# Builds the application and the tests with AddressSanitizer and
# UndefinedBehaviorSanitizer into ./build-asan (or $VF_ASAN_BUILD_DIR) and
# runs the unit tests (CTest label `unit`: no root, network namespaces or
# display), then starts the real program and quits it (as root, inside a
# network namespace of the script's own, with a temporary HOME) and drives
# it through the render stress's roads. Any
# sanitizer report fails its test or the start, and so the run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VF_ASAN_BUILD_DIR:-$root/build-asan}"
jobs="${VF_JOBS:-$(nproc)}"
bash "$root/scripts/install-deps.sh"

# Through ccache (in the package list) when it is there.
source "$root/scripts/lib/ccache.sh"
flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined"
cmake --build "$build" --parallel "$jobs"

# The unit tests: those that need root and network namespaces (label netns)
# or an X server (label xvfb) are left to scripts/test.sh.
label="${VF_ASAN_LABEL:-unit}"

supp="$root/scripts/sanitizers"
# intercept_tls_get_addr=0: with GCC 12's runtime on Debian 12's glibc the
# leak check's thread walk reads a bogus range for a thread's dynamic TLS
# and dies at exit ("Tracer caught signal 11", "LeakSanitizer has
# encountered a fatal error", exit 1) without a report. Left unscanned,
# dynamic TLS can only add leak reports, never hide one.
export ASAN_OPTIONS="suppressions=$supp/asan.supp:detect_leaks=1:abort_on_error=0:halt_on_error=1:strict_string_checks=1:detect_stack_use_after_return=0:check_initialization_order=1:intercept_tls_get_addr=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$supp/ubsan.supp${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
(cd "$build" && ctest --output-on-failure --parallel "$jobs" --timeout 900 -L "$label")

bash "$root/scripts/sanitizers/start-and-quit.sh" "$build/bin/lumenhost"

# The roads of the render stress (tests/stress/render_stress.sh) on the
# sanitized program: VF_ASAN_STRESS_ROUNDS rounds of each (default 2; 0
# leaves them out). Its teardown bound is a minute, so that the leak check
# at the end runs.
stress_rounds="${VF_ASAN_STRESS_ROUNDS:-2}"
if [ "$stress_rounds" -gt 0 ]; then
  VF_TEARDOWN_BOUND_MS=60000 STOP_SECONDS=90 ROUNDS="$stress_rounds" \
    bash "$root/tests/stress/render_stress.sh" "$build"
fi
