#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang 14 into ./build-fuzz (or
# $VF_FUZZ_BUILD_DIR) and runs each for the given number of seconds
# (default 60), one after the other ($VF_FUZZ_PARALLEL targets at once).
# Each run starts from a temporary copy of the target's corpus in
# fuzz/corpus/<target>/, so the committed corpus is never written. Prints each
# target's executions and any crash with its input; exits non-zero when a
# target crashed. Crashing inputs are kept in <build>/fuzz-findings/<target>/.
# `fuzz.sh --build-only` builds the targets and runs none.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
build_only=0
[ "$seconds" = "--build-only" ] && build_only=1
build="${VF_FUZZ_BUILD_DIR:-$root/build-fuzz}"
parallel="${VF_FUZZ_PARALLEL:-1}"
bash "$root/scripts/install-deps.sh"

# Through ccache (in the package list) when it is there.
source "$root/scripts/lib/ccache.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVF_FUZZ=ON "${launcher[@]}" \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build "$build" --parallel "${VF_JOBS:-$(nproc)}"
[ "$build_only" -eq 1 ] && exit 0

# The dictionary of a target: its own, else the JSON one (the JSON readers).
dictionary_of() {
  if [ -f "$root/fuzz/dict/$1.dict" ]; then
    echo "$root/fuzz/dict/$1.dict"
  else
    echo "$root/fuzz/dict/json.dict"
  fi
}

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
findings="$build/fuzz-findings"

# Runs one target; its report goes to $work/<name>.report, "crash" to
# $work/<name>.failed when it found something.
run_target() {
  local name="$1" binary="$build/fuzz/fuzz_$1"
  local corpus="$work/$name/corpus" out="$findings/$name"
  mkdir -p "$corpus" "$out"
  cp -r "$root/fuzz/corpus/$name/." "$corpus/" 2>/dev/null || true
  local dict
  dict="$(dictionary_of "$name")"
  local args=(-max_total_time="$seconds" -timeout=25 -rss_limit_mb=4096 -print_final_stats=1
    -artifact_prefix="$out/")
  [ -n "$dict" ] && args+=(-dict="$dict")
  local status=0
  (cd "$work/$name" && "$binary" "${args[@]}" "$corpus" >"$work/$name.log" 2>&1) || status=$?
  {
    local runs
    runs="$(grep -a 'stat::number_of_executed_units' "$work/$name.log" | awk '{print $2}' | tail -1)"
    echo "== $name: ${runs:-?} executions in ${seconds} s, exit status $status"
    local crashes
    crashes="$(grep -a -o 'Test unit written to .*' "$work/$name.log" | sed 's/Test unit written to //' || true)"
    if [ "$status" -ne 0 ] || [ -n "$crashes" ]; then
      echo "crash" >"$work/$name.failed"
      grep -a -E '^==[0-9]+==ERROR|^SUMMARY|runtime error|invariant broken|deadly signal|timeout|out-of-memory' \
        "$work/$name.log" | head -5 || true
      grep -a -E '^    #[0-9]+ ' "$work/$name.log" | head -12 | cut -c1-240 || true
      for file in $crashes; do
        echo "input: $file ($(stat -c %s "$file") bytes), base64 of its first 1 KiB:"
        head -c 1024 "$file" | base64 -w 76
      done
      echo "log: kept at $out/$name.log"
      cp "$work/$name.log" "$out/$name.log"
    fi
  } >"$work/$name.report"
}

names=()
for binary in "$build"/fuzz/fuzz_*; do
  # Next to the executables lie the folders of their generated sources.
  [ -f "$binary" ] && [ -x "$binary" ] || continue
  names+=("$(basename "$binary" | sed 's/^fuzz_//')")
done
running=0
pids=()
for name in "${names[@]}"; do
  run_target "$name" &
  pids+=("$!")
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
# Each run by its own id: a bare `wait` after `wait -n` was seen to return
# while runs were still going.
for pid in "${pids[@]}"; do
  wait "$pid" || true
done

failed=0
for name in "${names[@]}"; do
  if [ -f "$work/$name.report" ]; then
    cat "$work/$name.report"
  else
    echo "== $name: no report (the run ended without one)"
    failed=1
  fi
  [ -f "$work/$name.failed" ] && failed=1
done
if [ "$failed" -ne 0 ]; then
  echo "fuzzing found crashes (inputs in $findings)"
fi
exit "$failed"
