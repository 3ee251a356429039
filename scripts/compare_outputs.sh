#!/usr/bin/env bash
# Checks that a change leaves the simulator's results alone: builds a git
# commit and the working tree (uncommitted edits included), runs both
# binaries on the same models and compares every file the runs write.
#
#   bash scripts/compare_outputs.sh [COMMIT] [--days N] [--example-only]
#
#   COMMIT          what to compare against (default HEAD)
#   --days N        simulated days of the full-size model (default 30)
#   --example-only  only examples/minimal, not the full-size model
#   JOBS=N          environment: build jobs (default 4)
#
# Models: a fresh copy of examples/minimal (of the working tree, for both
# sides) and a copy of ../shared/models/smt2020-hvlm (beside the project
# folder) whose END_TIME is moved to START_TIME + N days. Each binary runs
# inside its own copy, as `cd COPY && zelmoria COPY`, both sides at once.
#
# Compared: every file under the copy that the run created or changed (the
# input tables it left alone are not outputs), byte for byte, plus the
# console output (stdout and stderr) after masking. A file written by one
# side only counts as a difference, and so does a different exit code.
#
# Wall-clock fields: running one binary twice on both models (the example
# also with every output switch on) gives byte-identical files, so files are
# compared unmasked; the SystemTime column of the trace files is written
# empty. Only the console carries wall-clock values, masked before comparing:
#   "==== <step> : <local time>[,MEMORY:<bytes>]"  time and memory masked
#   "====NOW,<local time>,...,MEMORY:<bytes>"      time and memory masked
#   "execution time = <seconds> second"            seconds masked
#   "Generate End Report: <local time>"            line dropped: the
#     statistics thread prints it, so its place among the other lines varies
# Console lines are compared as a multiset: lines of the two threads may
# interleave differently from run to run, which alone is only noted.
#
# Where things go (all git-ignored): the commit's sources are exported with
# git archive and mirrored by content into build/compare-base-src, so that
# an unchanged file keeps its time stamp and the build of the commit stays
# incremental; builds in build/compare-base and build/compare-tree; runs in
# out/compare/<model>/{input,base,tree} with base.log and tree.log beside
# them, kept until the next comparison for a closer look.
#
# Exit status: 0 identical, 1 differences, 2 could not compare.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/model_copy.sh"

commit=HEAD
days=30
example_only=0
while [ $# -gt 0 ]; do
  case "$1" in
    --days) days="${2:?--days needs a number}"; shift 2 ;;
    --days=*) days="${1#--days=}"; shift ;;
    --example-only) example_only=1; shift ;;
    -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    -*) echo "unknown option $1 (see --help)" >&2; exit 2 ;;
    *) commit="$1"; shift ;;
  esac
done
case "$days" in '' | *[!0-9]*) echo "--days wants a whole number, not '$days'" >&2; exit 2 ;; esac
jobs="${JOBS:-4}"

sha="$(git -C "$root" rev-parse --verify --quiet "$commit^{commit}")" || {
  echo "not a commit: $commit" >&2; exit 2; }
shared_model="$root/../shared/models/smt2020-hvlm"
if [ "$example_only" -eq 0 ] && [ ! -f "$shared_model/VORTELIX.cfg" ]; then
  echo "no full-size model at $shared_model (use --example-only)" >&2; exit 2
fi

out="$root/out/compare"
mkdir -p "$out" "$root/build"
dirty=""
[ -n "$(git -C "$root" status --porcelain)" ] && dirty=", with uncommitted changes"
short="$(git -C "$root" rev-parse --short "$sha")"
case "$sha" in "$commit"*) named="" ;; *) named=" ($commit)" ;; esac
echo "comparing $short$named with the working tree$dirty"

. "$root/scripts/base_and_tree.sh"
mirror_commit "$sha"
build_side base
build_side tree

# Runs both binaries on copies of one prepared input folder, then compares.
status=0
compare_model() {  # label, prepared input folder
  local label="$1" input="$2" dir side
  dir="$(dirname "$input")"
  for side in base tree; do
    rm -rf "${dir:?}/$side"
    cp -r "$input" "$dir/$side"
    (
      cd "$dir/$side"
      began=$(date +%s.%N)
      code=0
      "$root/build/compare-$side/zelmoria" "$dir/$side" >"$dir/$side.log" 2>&1 </dev/null || code=$?
      echo "$code $began $(date +%s.%N)" >"$dir/$side.status"
    ) &
  done
  wait
  local rc=0
  python3 - "$label" "$dir" <<'PY' || rc=$?
import os, re, sys
label, folder = sys.argv[1], sys.argv[2]
sides = ("base", "tree")

def read(path):
    with open(path, "rb") as f:
        return f.read()

def outputs(side):
    """The files of the run folder that the run created or changed."""
    found = {}
    top = os.path.join(folder, side)
    for sub, _, files in os.walk(top):
        for name in files:
            rel = os.path.relpath(os.path.join(sub, name), top)
            data = read(os.path.join(top, rel))
            before = os.path.join(folder, "input", rel)
            if not os.path.isfile(before) or read(before) != data:
                found[rel] = data
    return found

MASKS = [
    (re.compile(rb"^(==== .* : )\d{4}-\d\d-\d\d \d\d:\d\d:\d\d"), rb"\1<wall>"),
    (re.compile(rb"^(====NOW,)[^,]*"), rb"\1<wall>"),
    (re.compile(rb"MEMORY:\d+"), rb"MEMORY:<bytes>"),
    (re.compile(rb"^(execution time = )\S+"), rb"\1<wall>"),
]

def console(side):
    lines = []
    for line in read(os.path.join(folder, side + ".log")).split(b"\n"):
        if line.startswith(b"Generate End Report: "):
            continue
        for pattern, replacement in MASKS:
            line = pattern.sub(replacement, line)
        lines.append(line)
    return lines

def first_difference(a, b):
    la, lb = a.split(b"\n"), b.split(b"\n")
    for i, (x, y) in enumerate(zip(la, lb)):
        if x != y:
            return "differs from line %d" % (i + 1)
    return "differs in length (%d and %d lines)" % (len(la), len(lb))

status = {}
for side in sides:
    code, began, ended = read(os.path.join(folder, side + ".status")).split()
    status[side] = (int(code), float(ended) - float(began))
problems = []
if status["base"][0] != status["tree"][0]:
    problems.append(("exit code", "base %d, tree %d" % (status["base"][0], status["tree"][0])))
written = {side: outputs(side) for side in sides}
names = sorted(set(written["base"]) | set(written["tree"]))
for name in names:
    a, b = written["base"].get(name), written["tree"].get(name)
    if a is None or b is None:
        problems.append((name, "written by %s only" % ("tree" if a is None else "base")))
    elif a != b:
        problems.append((name, first_difference(a, b)))
notes = []
ca, cb = console("base"), console("tree")
if sorted(ca) != sorted(cb):
    problems.append(("console", first_difference(b"\n".join(ca), b"\n".join(cb))))
elif ca != cb:
    notes.append("console lines in another order (threads interleave)")
if status["base"][0] != 0 and status["base"][0] == status["tree"][0]:
    notes.append("both runs exited with code %d" % status["base"][0])

times = "base %.1f s, tree %.1f s" % (status["base"][1], status["tree"][1])
rel = os.path.relpath(folder)
if problems:
    print("%-12s DIFFERENT  (%s)" % (label, times))
    width = max(len(n) for n, _ in problems)
    for name, what in problems:
        print("    %-*s  %s" % (width, name, what))
    print("    look: diff -r %s/{base,tree}  (consoles: %s/{base,tree}.log)" % (rel, rel))
else:
    print("%-12s identical  (%d files and the console; %s)" % (label, len(names), times))
for note in notes:
    print("    note: " + note)
sys.exit(10 if problems else 0)
PY
  case "$rc" in
    0) ;;
    10) status=1 ;;
    *) echo "comparing the $label runs failed (python exit $rc)" >&2; exit 2 ;;
  esac
}

prepare() {  # name, source folder -> prints the prepared input folder
  local dir="$out/$1"
  rm -rf "$dir"
  model_copy "$2" "$dir/input"
  echo "$dir/input"
}

cd "$root"
compare_model example "$(prepare example "$root/examples/minimal")"
if [ "$example_only" -eq 0 ]; then
  input="$(prepare hvlm "$shared_model")"
  python3 "$root/scripts/set_end_time.py" "$input" "$days"
  compare_model "hvlm ${days}d" "$input"
fi

if [ "$status" -eq 0 ]; then echo "RESULT: identical"; else echo "RESULT: DIFFERENT"; fi
exit "$status"
