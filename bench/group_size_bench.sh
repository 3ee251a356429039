#!/usr/bin/env bash
# The cost of a lot step against the size of the tool group that runs it.
#
#   bash bench/group_size_bench.sh [binary] [days]
#
# Builds two model folders that differ only in the size of their one tool
# group: 10 tools and 400 identical tools (one group, no dedication, FIFO,
# unit tools). Both get the same lot flow: one product whose route has 20
# steps on that group, 3 minutes each, and a lot of 25 wafers every 10
# minutes: 60 minutes of tool time every 10 minutes, so the 10-tool group
# runs at about 60% load and the 400-tool group mostly idles. Each model
# runs three times with every statistics output off; the script prints the
# median CPU seconds (user+sys), the lot steps (the lots started times the
# steps they finished) and the CPU microseconds per lot step of each size,
# then the ratio of the two. A lot
# step whose cost grows with the group shows here as a ratio well above 1.
#
# Defaults: build/release/zelmoria (built when missing), 60 days.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
binary="${1:-$root/build/release/zelmoria}"
days="${2:-60}"
if [ ! -x "$binary" ]; then
  cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$root/build/release" --target zelmoria >/dev/null
fi
binary="$(cd "$(dirname "$binary")" && pwd)/$(basename "$binary")"
work="$root/out/bench/group_size"
rm -rf "$work"
mkdir -p "$work"

python3 - "$work" "$days" <<'EOF'
import datetime, os, sys

work, days = sys.argv[1], int(sys.argv[2])
steps, step_minutes, start_every_minutes = 20, 3, 10
fmt = "%d/%m/%Y %H:%M:%S"
start = datetime.datetime(2024, 1, 1)
end = start + datetime.timedelta(days=days)

def write(folder, name, header, rows):
    with open(os.path.join(folder, name), "w", newline="") as f:
        f.write(",".join(header) + "\r\n")
        for row in rows:
            f.write(",".join(str(c) for c in row) + "\r\n")

for tools in (10, 400):
    folder = os.path.join(work, f"g{tools}")
    os.makedirs(folder)
    tables = ["model_config", "simulator_output", "product", "wafer_start_schedule",
              "equipmentgroup_info", "equipment_info", "equipment_equipmentgroup_mapping",
              "equipment_dispatch", "equipment_time", "process_flow", "wip"]
    write(folder, "VORTELIX.cfg", ["TABLE_NAME", "FILE_PATH"], [[t, t + ".csv"] for t in tables])
    write(folder, "model_config.csv", ["PARAMETER", "VALUE"], [
        ["START_TIME", start.strftime(fmt)], ["END_TIME", end.strftime(fmt)],
        ["REPORT_INTERVAL_HOUR", 24], ["RANDOM_SEED", 7],
        ["START_PRINT_TRACE", start.strftime(fmt)], ["END_PRINT_TRACE", start.strftime(fmt)],
        ["REPORT_START_TIME", start.strftime(fmt)], ["STATISTICS_RESET", 0],
        ["DISPATCH_DLL", '""']])
    outputs = ["STAT_LOTEVENT", "STAT_LOT", "STAT_FAB", "STAT_EQPTGROUP", "STAT_EQPT",
               "STAT_PRODUCT", "STAT_ROUTE", "STAT_RECIPE", "STAT_RECIPEEQPT",
               "STAT_RECIPEEQPTGROUP", "STAT_VARIABLE_1", "STAT_VARIABLE_2", "STAT_VARIABLE_3",
               "STAT_OPTGROUP", "STAT_WIP", "STAT_TIMEWINDOW", "STAT_WORKCENTER",
               "STAT_EQPT_TRACE", "STAT_LOTTYPE", "STAT_PRODUCT_LOTTYPE", "STAT_ROLLING",
               "DISPATCH_TRACE", "TRACE_TIME_MEMORY", "WARNING_FILE", "TRACE_PROCESS_FLOW",
               "STAT_SIMULATOR"]
    write(folder, "simulator_output.csv", ["PARAMETER", "VALUE"], [[o, 0] for o in outputs])
    write(folder, "product.csv",
          ["FAB", "PRODUCT", "ROUTE", "PRODUCT_GROUP", "TARGET_CYCLE_TIME_IN_DAYS"],
          [["FAB", "P", "R", "G", 10]])
    starts = []
    t, n = start, 0
    while t < end:
        n += 1
        starts.append(["FAB", f"L{n:06d}", "Production", "P", t.strftime(fmt), 25,
                       (t + datetime.timedelta(days=10)).strftime(fmt), ""])
        t += datetime.timedelta(minutes=start_every_minutes)
    write(folder, "wafer_start_schedule.csv",
          ["FAB", "LOT_ID", "LOT_TYPE", "PRODUCT", "START_TIME", "LOT_SIZE", "DUE_DATE",
           "PRIORITY"], starts)
    write(folder, "equipmentgroup_info.csv", ["FAB", "EQPT_GROUP_NAME", "LOCATION", "REMARK"],
          [["FAB", "G", "Fab", ""]])
    names = [f"T_{i:03d}" for i in range(1, tools + 1)]
    info_header = ["FAB", "EQPT_ID", "LOCATION", "CAPACITY", "EQPT_TYPE",
                   "MAX_WAIT_MAX_BATCH_IN_MINS", "MAX_WAIT_MIN_BATCH_IN_MINS", "MIN_BATCH_SIZE",
                   "MAX_BATCH_SIZE", "CONCURRENT_WAFERS", "MODE_TYPE", "LOAD_TIME",
                   "LOAD_TIME_DIST", "UNLOAD_TIME", "UNLOAD_TIME_DIST",
                   "BATCH_WAIT_BY_EARLIEST_ARRIVAL", "RESUME_PTIME", "BATCH_SIZE_TYPE"]
    write(folder, "equipment_info.csv", info_header,
          [["FAB", e, "Fab", 1, 1, "", "", 1, 1, 25, 1, 0, 0, 0, 0, "", 1, 0] for e in names])
    write(folder, "equipment_equipmentgroup_mapping.csv",
          ["FAB", "EQPT_GROUP_NAME", "EQPT_ID", "CHAMBER", "START_DATE", "END_DATE"],
          [["FAB", "G", e, "", "", ""] for e in names])
    write(folder, "equipment_dispatch.csv", ["EQPT_ID", "POLICY", "RANK"],
          [[e, "FIFODispatch", 1] for e in names])
    write(folder, "equipment_time.csv",
          ["FAB", "EQPT_ID", "EQPT_GROUP_NAME", "RECIPE", "PRODUCT",
           "FULL_RAW_PROCESS_TIME_IN_MINS", "FULL_INTERVAL_IN_MINS",
           "FULL_RAW_PROCESS_TIME_DIST", "FULL_INTERVAL_DIST"],
          [["FAB", "", "G", f"RC{s}", "*", step_minutes, step_minutes, 0, 0]
           for s in range(1, steps + 1)])
    flow_header = ["FAB", "ROUTE", "STEP", "SUB_STEP", "ALTERNATIVE_NO", "RATE_TO_ALTERNATIVE",
                   "EQPT_GROUP_NAME", "RECIPE", "SETUP", "BATCH_SETUP", "SAMPLING_RATE",
                   "SAMPLING_RATE_DIST", "SAMPLING_SIZE", "REWORK_RATE", "REWORK_RATE_DIST",
                   "REWORK_ROUTE", "REWORK_STEP", "REWORK_RETURN_ROUTE", "REWORK_RETURN_STEP",
                   "SPLIT_RATE", "SPLIT_RATE_DIST", "SPLIT_SIZE", "MERGE_STEP", "HOLD_RATE",
                   "HOLD_RATE_DIST", "HOLD_DURATION", "SCRAP_RATE", "SCRAP_RATE_DIST",
                   "SCRAP_SIZE", "STANDARD_LEAD_TIME", "ODD", "STAGE", "MASK_LAYER", "RTD_VAR",
                   "STATS_VAR_1", "WORK_CENTER", "OPERATION_SEQ_NR", "IS_LITHO"]
    flow = []
    for s in range(1, steps + 1):
        row = [""] * len(flow_header)
        row[0], row[1], row[2] = "FAB", "R", s * 10
        row[6], row[7], row[10], row[11] = "G", f"RC{s}", 1, 0
        row[29], row[30], row[32] = step_minutes, step_minutes * s, 0
        row[35], row[36], row[37] = "W", s, 0
        flow.append(row)
    write(folder, "process_flow.csv", flow_header, flow)
    write(folder, "wip.csv",
          ["FAB", "LOT_ID", "PRODUCT", "ARRIVAL_TIME", "LOT_SIZE", "LOT_TYPE",
           "START_PROCESS_TIME", "STEP", "SUB_STEP", "PRIORITY", "SCHEDULE_TIME",
           "EXPECTED_RELEASE_TIME", "EQPT_ID", "REWORK_ROUTE", "REWORK_RETURN_STEP",
           "FAB_START_DATE", "FAB_DUE_DATE", "HOLD", "HOLD_DURATION", "ORIG_PLAN_FAB_OUT_DATE",
           "CURR_PLAN_FAB_OUT_DATE"], [])
EOF

median() { sort -g | sed -n 2p; }
declare -A cpu
for tools in 10 400; do
  folder="$work/g$tools"
  : >"$folder/cpu.txt"
  for run in 1 2 3; do
    if ! (cd "$folder" && /usr/bin/time -f "%U %S" -o "$folder/time.txt" "$binary" "$folder" \
      >"$folder/run.log" 2>&1); then
      echo "the run of $folder failed; last lines of its log:" >&2
      tail -5 "$folder/run.log" >&2
      exit 1
    fi
    awk '{ printf "%.3f\n", $1 + $2 }' "$folder/time.txt" >>"$folder/cpu.txt"
  done
  cpu[$tools]="$(median <"$folder/cpu.txt")"
done

# Lot steps: every lot started runs the same 20 steps; the lots still in the
# fab at the end count with the steps of the lots that finished, which is
# close enough for a ratio of two runs of the same flow.
lots=$(($(wc -l <"$work/g10/wafer_start_schedule.csv") - 1))
lot_steps=$((lots * 20))
printf '%-6s %10s %10s %12s\n' tools cpu_s lot_steps us_per_step
for tools in 10 400; do
  awk -v t="$tools" -v c="${cpu[$tools]}" -v n="$lot_steps" \
    'BEGIN { printf "%-6s %10.3f %10d %12.2f\n", t, c, n, c * 1e6 / n }'
done
awk -v a="${cpu[10]}" -v b="${cpu[400]}" 'BEGIN { printf "ratio 400/10: %.2f\n", b / a }'
