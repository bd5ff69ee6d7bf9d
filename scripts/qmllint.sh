#!/usr/bin/env bash
# Runs qmllint over every QML file of the module `Vistafold` (app/ui/**.qml)
# against the module as built (its qmldir and type description under
# <build>/qml), and fails on any warning. Needs a build of the `app` target.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VF_BUILD_DIR:-$root/build}"
imports="$build/qml"

qmllint="${QMLLINT:-}"
if [[ -z "$qmllint" ]]; then
  for candidate in /usr/lib/qt6/bin/qmllint "$(command -v qmllint6 || true)" \
      "$(command -v qmllint || true)"; do
    if [[ -n "$candidate" && -x "$candidate" ]]; then
      qmllint="$candidate"
      break
    fi
  done
fi
if [[ -z "$qmllint" ]]; then
  echo "qmllint not found (package qt6-declarative-dev-tools; or set QMLLINT)" >&2
  exit 2
fi
if [[ ! -f "$imports/Vistafold/qmldir" ]]; then
  echo "no built QML module in $imports (build the app target first)" >&2
  exit 2
fi

mapfile -t files < <(cd "$root" && find app/ui -name '*.qml' | sort)
if [[ ${#files[@]} -eq 0 ]]; then
  echo "no QML files below app/ui" >&2
  exit 2
fi

# qmllint exits non-zero when a check at level "warning" fires. (Not
# --ignore-settings: qmllint 6.4 then drops the -I import paths.)
status=0
for file in "${files[@]}"; do
  out="$(cd "$root" && "$qmllint" -I "$imports" "$file" 2>&1)" || status=1
  if [[ -n "$out" ]]; then
    printf '%s\n' "$out"
  fi
done
if [[ $status -ne 0 ]]; then
  echo "qmllint: warnings in the QML module" >&2
fi
exit $status
