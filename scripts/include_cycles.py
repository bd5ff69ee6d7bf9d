#!/usr/bin/env python3
"""Usage: include_cycles.py [ROOT]. Include graph of app/ and host/: units are a .h/.cpp pair (path without extension).
Prints the strongly connected components with more than one unit, and the folder-level cycles
(a folder = the path's directory). Exit 1 when any cycle exists, of units or of folders
(.ci/run runs it; the tree has none of either)."""
import os, re, sys
root = sys.argv[1] if len(sys.argv) > 1 else "."
inc = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
files = {}
for top in ("app", "host"):
    for d, _, fs in os.walk(os.path.join(root, top)):
        for f in fs:
            if f.endswith((".h", ".cpp", ".hpp")):
                p = os.path.relpath(os.path.join(d, f), root)
                files[p] = open(os.path.join(root, p), errors="replace").read()
unit = lambda p: os.path.splitext(p)[0]
units = {unit(p) for p in files}
g = {u: set() for u in units}
for p, text in files.items():
    for i in inc.findall(text):
        cand = [i] + [os.path.join(os.path.dirname(p), i)]
        for c in cand:
            c = os.path.normpath(c)
            if c in files and unit(c) != unit(p):
                g[unit(p)].add(unit(c)); break
# Tarjan
idx, low, st, on, comps, n = {}, {}, [], set(), [], [0]
sys.setrecursionlimit(10000)
def sc(v):
    idx[v] = low[v] = n[0]; n[0] += 1; st.append(v); on.add(v)
    for w in g[v]:
        if w not in idx: sc(w); low[v] = min(low[v], low[w])
        elif w in on: low[v] = min(low[v], idx[w])
    if low[v] == idx[v]:
        c = []
        while True:
            w = st.pop(); on.discard(w); c.append(w)
            if w == v: break
        if len(c) > 1: comps.append(sorted(c))
for v in sorted(g):
    if v not in idx: sc(v)
fg = {}
for u, ws in g.items():
    for w in ws:
        a, b = os.path.dirname(u), os.path.dirname(w)
        if a != b: fg.setdefault(a, set()).add(b)
fcyc = sorted({tuple(sorted((a, b))) for a in fg for b in fg[a] if a in fg.get(b, ())})
for c in comps: print("unit cycle:", " <-> ".join(c))
for a, b in fcyc: print("folder cycle:", a, "<->", b)
print("units %d, unit cycles %d, folder pairs including each other %d" % (len(units), len(comps), len(fcyc)))
sys.exit(1 if comps or fcyc else 0)
