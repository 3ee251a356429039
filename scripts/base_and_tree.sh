# Sourced by scripts/compare_outputs.sh and bench/before_after.sh: the two
# optimised binaries they set side by side. Needs $root (the project folder),
# $out (a scratch folder for logs) and $jobs.
#
# The commit's sources live in build/compare-base-src, mirrored by content so
# that its build in build/compare-base stays incremental; the working tree is
# built in build/compare-tree.

# Copies the sources of commit $1 into the mirror, touching only files whose
# content changed (a fresh time stamp, so the build sees them).
mirror_commit() {
  local sha="$1" mirror="$root/build/compare-base-src" tmp
  mkdir -p "$mirror" "$out"
  tmp="$(mktemp -d "$out/archive.XXXXXX")"
  git -C "$root" archive --format=tar "$sha" | tar -x -C "$tmp"
  python3 - "$tmp" "$mirror" <<'PY'
import filecmp, os, shutil, sys
src, dst = sys.argv[1], sys.argv[2]
wanted = set()
for folder, _, files in os.walk(src):
    rel = os.path.relpath(folder, src)
    os.makedirs(os.path.join(dst, rel), exist_ok=True)
    for name in files:
        a, b = os.path.join(folder, name), os.path.normpath(os.path.join(dst, rel, name))
        wanted.add(b)
        if not os.path.isfile(b) or not filecmp.cmp(a, b, shallow=False):
            shutil.copyfile(a, b)
            shutil.copymode(a, b)
for folder, dirs, files in os.walk(dst, topdown=False):
    for name in files:
        if os.path.join(folder, name) not in wanted:
            os.remove(os.path.join(folder, name))
    if folder != dst and not os.listdir(folder):
        os.rmdir(folder)
PY
  rm -rf "$tmp"
}

# Builds the Release binary of one side: base from the mirror, tree from the
# working tree. Stops the calling script with exit 2 when the build fails.
build_side() {  # base | tree
  local side="$1" src dir="$root/build/compare-$1" log="$out/build-$1.log" began=$SECONDS
  if [ "$side" = base ]; then src="$root/build/compare-base-src"; else src="$root"; fi
  if cmake -S "$src" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >"$log" 2>&1 &&
     cmake --build "$dir" --target zelmoria -j "$jobs" >>"$log" 2>&1; then
    echo "built $side in $((SECONDS - began)) s"
  else
    echo "build of $side failed; last lines of $log:" >&2
    tail -15 "$log" >&2
    exit 2
  fi
}
