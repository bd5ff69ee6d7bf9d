#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over the C++ files of app/
# and host/, with the compile commands of a build (./build or
# $VF_BUILD_DIR, configured and built: the moc and QML outputs must exist).
# The commands lose gcc's precompiled header, which clang cannot read; every
# file includes what it uses anyway. Fails on any finding. VF_JOBS files at
# once (all cores unless set).
#
# VF_TIDY_SINCE=<commit> checks only what changed since that commit: the
# .cpp files changed, and those that include a changed header directly.
# .ci/run passes the commit in .clang-tidy-checked, the last one whose whole
# tree was seen clean: a whole run takes 20 to 40 minutes on two cores, and
# CI must stay within its time. After a whole run ends clean, write its
# commit into that file.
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
since="${VF_TIDY_SINCE:-}"
changed="$work/changed.txt"
: >"$changed"
if [[ -n $since ]] && ! git -C "$root" cat-file -e "$since^{commit}" 2>/dev/null; then
  echo "clang-tidy: $since is not in this clone's history: the whole tree" >&2
  since=""
fi
if [[ -n $since ]]; then
  git -C "$root" diff --name-only "$since" -- app host >"$changed"
fi
python3 - "$build/compile_commands.json" "$root" "$work/compile_commands.json" "$since" "$changed" <<'PY'
import json, os, re, sys
commands, root, out, since, changed_list = sys.argv[1:6]
changed = set(open(changed_list).read().split())
headers = {c for c in changed if c.endswith(".h")}
def wanted(path):
    if not since or path in changed:
        return True
    if not headers:
        return False
    try:
        text = open(os.path.join(root, path), encoding="utf-8").read()
    except OSError:
        return False
    return any('#include "' + h + '"' in text for h in headers)
keep = []
for entry in json.load(open(commands)):
    path = os.path.relpath(entry["file"], root)
    if not re.match(r"(app|host)/.*\.cpp$", path) or not wanted(path):
        continue
    command = re.sub(r"\s-include\s+\S*cmake_pch\.hxx", "", entry["command"])
    command = command.replace(" -Winvalid-pch", "")
    keep.append(dict(entry, command=command))
json.dump(keep, open(out, "w"), indent=0)
scope = f" changed since {since[:12]}" if since else ""
print(f"clang-tidy: {len(keep)} files of app/ and host/{scope}")
PY
if [[ -n $since ]] && ! python3 -c 'import json,sys; sys.exit(0 if json.load(open(sys.argv[1])) else 1)' \
    "$work/compile_commands.json"; then
  exit 0  # nothing of app/ or host/ changed
fi
run-clang-tidy -quiet -p "$work" -j "${VF_JOBS:-$(nproc)}" \
  -extra-arg=-Wno-unknown-warning-option "$root/(app|host)/"
