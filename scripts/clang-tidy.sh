#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over the C++ files of app/
# and host/, with the compile commands of a build (./build or
# $VF_BUILD_DIR, configured and built: the moc and QML outputs must exist).
# The commands lose gcc's precompiled header, which clang cannot read; every
# file includes what it uses anyway. Fails on any finding. VF_JOBS files at
# once (all cores unless set).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VF_BUILD_DIR:-$root/build}"
command -v run-clang-tidy >/dev/null || {
  echo "missing run-clang-tidy (package clang-tidy, scripts/packages.txt)" >&2
  exit 2
}
[[ -f $build/compile_commands.json ]] || { echo "no $build/compile_commands.json: build first" >&2; exit 2; }
# The commands clang-tidy reads, beside the build's own.
work="$build/clang-tidy"
mkdir -p "$work"
python3 - "$build/compile_commands.json" "$root" "$work/compile_commands.json" <<'PY'
import json, os, re, sys
commands, root, out = sys.argv[1], sys.argv[2], sys.argv[3]
keep = []
for entry in json.load(open(commands)):
    path = os.path.relpath(entry["file"], root)
    if not re.match(r"(app|host)/.*\.cpp$", path):
        continue
    command = re.sub(r"\s-include\s+\S*cmake_pch\.hxx", "", entry["command"])
    command = command.replace(" -Winvalid-pch", "")
    keep.append(dict(entry, command=command))
json.dump(keep, open(out, "w"), indent=0)
print(f"clang-tidy: {len(keep)} files of app/ and host/")
PY
run-clang-tidy -quiet -p "$work" -j "${VF_JOBS:-$(nproc)}" \
  -extra-arg=-Wno-unknown-warning-option "$root/(app|host)/"
