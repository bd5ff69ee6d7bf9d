#!/usr/bin/env bash
# Starts the given lumenhost (built with the sanitizers) once and quits it
# by SIGTERM, inside a network namespace of this script's own (loopback
# only, so nothing it announces or scans leaves the machine), with a
# temporary HOME and D-Bus addresses that point nowhere. Fails when the
# program does not start or end on its own, ends with another exit code
# than 0, prints any sanitizer report, or had to be ended by its teardown
# bound. Takes the sanitizer options from
# the environment (scripts/sanitize.sh sets them). Needs root for the
# namespace; without it the check is skipped.
set -euo pipefail
program="$1"
start_seconds="${VF_ASAN_START_SECONDS:-180}"

if [ "$(id -u)" -ne 0 ] || ! command -v ip >/dev/null; then
  echo "start and quit: skipped (needs root and the ip tool for a network namespace)"
  exit 0
fi

ns="vf-asan-$$"
home="$(mktemp -d)"
pid=""
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid" 2>/dev/null || true
  fi
  ip netns delete "$ns" 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT
chmod 700 "$home"
ip netns add "$ns"
ip netns exec "$ns" ip link set lo up

log="$home/lumenhost.log"
nowhere="unix:path=$home/no-bus"
# `ip netns exec` runs the program in its own process, so $! is lumenhost.
# Whole stacks for allocations, so that the leak suppressions, which name a
# frame deep inside Qt, match what the program leaves at its quit. The
# teardown after the event loop gets a minute, not 3 s, so the leak check at
# the very end runs; a program ended by that bound fails the check.
ip netns exec "$ns" env ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0" \
  VF_TEARDOWN_BOUND_MS=60000 \
  HOME="$home" XDG_RUNTIME_DIR="$home" \
  XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" \
  XDG_CONFIG_HOME="$home/.config" QT_QPA_PLATFORM=offscreen \
  DBUS_SYSTEM_BUS_ADDRESS="$nowhere" DBUS_SESSION_BUS_ADDRESS="$nowhere" \
  "$program" -v >"$log" 2>&1 &
pid=$!

# Started once its server listens (the first start makes the identity before).
started=0
for _ in $(seq "$((start_seconds * 2))"); do
  if grep -q "Server started" "$log"; then
    started=1
    break
  fi
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.5
done
if [ "$started" -ne 1 ]; then
  echo "start and quit: the program did not start within ${start_seconds} s:"
  tail -40 "$log"
  exit 1
fi
sleep 2
kill -TERM "$pid"
status=0
for _ in $(seq 120); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.5
done
if kill -0 "$pid" 2>/dev/null; then
  echo "start and quit: the program did not end within 60 s of SIGTERM:"
  tail -40 "$log"
  exit 1
fi
wait "$pid" || status=$?
pid=""

reports="$(grep -a -n -E 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|SUMMARY: (AddressSanitizer|UndefinedBehaviorSanitizer|LeakSanitizer)|did not close in time' "$log" || true)"
if [ -n "$reports" ] || [ "$status" -ne 0 ]; then
  echo "start and quit: exit status $status, sanitizer reports:"
  echo "$reports" | head -20
  grep -a -E '^    #[0-9]+ ' "$log" | head -30 | cut -c1-240 || true
  exit 1
fi
echo "start and quit: clean (exit status 0)"
