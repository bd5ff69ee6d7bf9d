#!/usr/bin/env bash
# Prints the application's layer targets and the layers each one links,
# from CMake's own target graph (cmake --graphviz). A layer only ever
# names layers below it. It configures a folder of its own (./build-layers,
# or $VF_LAYERS_BUILD_DIR), so the build in ./build is left as it is.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VF_LAYERS_BUILD_DIR:-$root/build-layers}"
cmake -S "$root" -B "$build" -G Ninja --graphviz="$build/targets.dot" >/dev/null
python3 - "$build/targets.dot" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
names = dict(re.findall(r'"(node\d+)" \[ label = "([^"]+)"', text))
edges = {}
for a, b in re.findall(r'"(node\d+)" -> "(node\d+)"', text):
    layer = lambda n: n.startswith("vf_") and not n.startswith(("vf_host", "vf_test", "vf_screen", "vf_fuzz"))
    if layer(names[a]) and layer(names[b]):
        edges.setdefault(names[a], set()).add(names[b])
for layer in sorted(edges, key=lambda n: len(edges[n])):
    print(f"{layer} -> {', '.join(sorted(edges[layer]))}")
PY
