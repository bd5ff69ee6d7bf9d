#!/usr/bin/env bash
# Fails when a C++ file of the project differs from what clang-format makes
# of it with the root .clang-format (and lists the files that differ). It
# only checks: clang-format comes from scripts/packages.txt, which
# scripts/install-deps.sh installs (as .ci/run does first).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
command -v clang-format >/dev/null || {
  echo "missing clang-format (scripts/packages.txt; bash scripts/install-deps.sh)" >&2
  exit 2
}
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
else
  mapfile -t files < <(find app host tests bench fuzz -name '*.cpp' -o -name '*.h' | sort)
fi
clang-format --dry-run --Werror "${files[@]}"
echo "clang-format: ${#files[@]} files as formatted"
