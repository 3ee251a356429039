#!/usr/bin/env bash
# Checks the layering of the zm_* libraries: each library may depend only on
# the ones below it, so that each can be built and tested on its own.
#
#   bash scripts/check_layers.sh
#
# 1. Links: CMake's dependency graph of the zm_* targets (cmake --graphviz
#    on a configure in build/layers) must have no cycle; each cycle found is
#    printed as a chain of links.
# 2. Includes: a file of a library (its folder's .h and .cpp, not those of
#    subfolders, as zelmoria_library globs them) may include headers of its
#    own library and of the libraries it links, directly or through others,
#    and headers of include/ (the plug-in interface). The allowed set comes
#    from the graph, not from a list here, so a library that is added or
#    moved is checked by its CMakeLists.txt alone. A folder belongs to the
#    library its CMakeLists.txt makes with zelmoria_library.
#
# Exit status: 0 clean, 1 a cycle or an include across the layers, 2 the
# configure failed.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
scratch="$root/build/layers"
mkdir -p "$scratch"
# One graph file only, not one per target.
printf 'set(GRAPHVIZ_GENERATE_PER_TARGET FALSE)\nset(GRAPHVIZ_GENERATE_DEPENDERS FALSE)\n' \
  >"$scratch/CMakeGraphVizOptions.cmake"
rm -f "$scratch/targets.dot"
if ! cmake -S "$root" -B "$scratch" -G Ninja --graphviz="$scratch/targets.dot" \
    >"$scratch/configure.log" 2>&1; then
  echo "check_layers: configure failed; see $scratch/configure.log" >&2
  tail -10 "$scratch/configure.log" >&2
  exit 2
fi

python3 - "$root" "$scratch/targets.dot" <<'PY'
import os
import re
import sys

root, dot = sys.argv[1], sys.argv[2]
src = os.path.join(root, "src")

# ---- the link graph of the zm_* targets
labels, edges = {}, {}
with open(dot) as f:
    for line in f:
        node = re.match(r'\s*"(node\d+)" \[ label = "([^"]*)"', line)
        if node:
            labels[node.group(1)] = node.group(2)
            continue
        edge = re.match(r'\s*"(node\d+)" -> "(node\d+)"', line)
        if edge:
            edges.setdefault(edge.group(1), set()).add(edge.group(2))
links = {}
for a, tos in edges.items():
    for b in tos:
        la, lb = labels.get(a, ""), labels.get(b, "")
        if la.startswith("zm_") and lb.startswith("zm_"):
            links.setdefault(la, set()).add(lb)
libraries = sorted(l for l in labels.values() if l.startswith("zm_"))
for lib in libraries:
    links.setdefault(lib, set())


def components():
    """Strongly connected components (Tarjan), each as a sorted list."""
    index, low, stack, on, found = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on.add(v)
        for w in sorted(links[v]):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            part = []
            while True:
                w = stack.pop()
                on.discard(w)
                part.append(w)
                if w == v:
                    break
            found.append(sorted(part))

    for v in libraries:
        if v not in index:
            visit(v)
    return found


def cycles(part):
    """The simple cycles inside one component, each starting at its least member."""
    members, found = set(part), []

    def walk(path):
        for w in sorted(links[path[-1]] & members):
            if w == path[0]:
                found.append(path + [w])
            elif w > path[0] and w not in path:
                walk(path + [w])

    for start in part:
        walk([start])
    return found


failed = False
for part in components():
    if len(part) > 1 or part[0] in links[part[0]]:
        failed = True
        print("link cycle among " + ", ".join(part) + ":")
        for cycle in cycles(part)[:20]:
            print("    " + " -> ".join(cycle))


def reach(lib):
    seen, todo = set(), [lib]
    while todo:
        for w in links[todo.pop()]:
            if w not in seen:
                seen.add(w)
                todo.append(w)
    return seen


allowed = {lib: reach(lib) | {lib} for lib in libraries}

# ---- which folder holds which library
owner = {}  # folder (absolute) -> library
call = re.compile(r"zelmoria_library\(\s*(\w+)\s+(\S+)")
for folder, _, files in os.walk(src):
    if "CMakeLists.txt" in files:
        with open(os.path.join(folder, "CMakeLists.txt")) as f:
            for name, where in call.findall(f.read()):
                where = where.replace("${CMAKE_CURRENT_SOURCE_DIR}", folder)
                owner[os.path.normpath(os.path.join(folder, where))] = name
for lib in libraries:
    if lib not in owner.values():
        print("note: %s is not made by zelmoria_library in src/; its includes are not checked" % lib)


def library_of(path):
    return owner.get(os.path.dirname(os.path.normpath(path)))


# ---- the includes
include = re.compile(r'\s*#\s*include\s*([<"])([^">]+)[">]')
roots = [src, os.path.join(root, "include")]
crossings = {}  # (library, included library) -> ["file:line header", ...]
checked = 0
for folder, lib in sorted(owner.items()):
    if lib not in allowed or not os.path.isdir(folder):
        continue
    for name in sorted(os.listdir(folder)):
        if not name.endswith((".h", ".hpp", ".cpp")):
            continue
        path = os.path.join(folder, name)
        checked += 1
        with open(path, errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = include.match(line)
                if not m:
                    continue
                bases = ([folder] if m.group(1) == '"' else []) + roots
                target = next((os.path.join(b, m.group(2)) for b in bases
                               if os.path.isfile(os.path.join(b, m.group(2)))), None)
                if target is None:
                    continue  # a system or third-party header
                other = library_of(target)
                if other is None or other in allowed[lib]:
                    continue
                where = "%s:%d %s" % (os.path.relpath(path, root), number, m.group(2))
                crossings.setdefault((lib, other), []).append(where)

for (lib, other), places in sorted(crossings.items()):
    failed = True
    print("%s includes headers of %s, which it does not link (%d %s):"
          % (lib, other, len(places), "include" if len(places) == 1 else "includes"))
    for place in places[:5]:
        print("    " + place)
    if len(places) > 5:
        print("    ...")

if failed:
    sys.exit(1)
print("layers: %d libraries, no link cycle; the includes of %d files follow the links"
      % (len(libraries), checked))
PY
