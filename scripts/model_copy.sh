# Sourced by the bench and comparison scripts: one way to make a writable
# copy of a model folder to run, since the shared models are read-only and a
# run writes its outputs into its folder.
#
#   model_copy SOURCE DEST [DAYS [--stats-off|--stats-all]]
#
# DEST is replaced. With DAYS, END_TIME becomes START_TIME + DAYS (and the
# flag switches the statistics outputs); what scripts/set_end_time.py says
# goes to stderr, so that a caller may capture its own output.
model_copy() {
  local source="$1" dest="$2"
  rm -rf "${dest:?}"
  mkdir -p "$(dirname "$dest")"
  cp -r "$source" "$dest"
  chmod -R u+w "$dest"
  if [ $# -ge 3 ]; then
    python3 "$(dirname "${BASH_SOURCE[0]}")/set_end_time.py" "$dest" "${@:3}" >&2
  fi
}
