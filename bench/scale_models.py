#!/usr/bin/env python3
"""Writes a model folder that stresses one size, from examples/minimal.

  python3 bench/scale_models.py volume OUT DAYS
      One group of 200 identical unit tools, one product with one
      10-minute step, a lot started every minute for DAYS days, hourly
      report periods over the same DAYS: the per-period statistics meet a
      number of finished lots that grows with the run.
  python3 bench/scale_models.py chain OUT CHAIN
      The example with a 3,300-step route and time windows over it: a chain
      of CHAIN windows, each from one step to the next, then windows that
      are not linked over the rest of the route.

A cost that grows linearly with the size doubles when the size doubles;
bench/scale_cliffs.sh runs both at two sizes and prints the ratios.
"""
import csv
import datetime
import os
import shutil
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
EXAMPLE = os.path.join(ROOT, "examples", "minimal")
DATE = "%d/%m/%Y %H:%M:%S"


def write(folder, name, text):
    with open(os.path.join(folder, name), "w") as out:
        out.write(text)


def volume(out, days):
    os.makedirs(out)
    tables = ["model_config", "simulator_output", "product", "wafer_start_schedule",
              "equipmentgroup_info", "equipment_info", "equipment_equipmentgroup_mapping",
              "equipment_dispatch", "equipment_time", "process_flow", "wip"]
    write(out, "VORTELIX.cfg", "TABLE_NAME,FILE_PATH\n" + "".join(f"{t},{t}.csv\n" for t in tables))
    start = datetime.datetime(2024, 1, 1)
    end = (start + datetime.timedelta(days=days)).strftime(DATE)
    write(out, "model_config.csv",
          "PARAMETER,VALUE\nSTART_TIME,01/01/2024 00:00:00\n"
          f"END_TIME,{end}\nREPORT_INTERVAL_HOUR,1\nRANDOM_SEED,7\n"
          "START_PRINT_TRACE,01/01/2024 00:00:00\nEND_PRINT_TRACE,01/01/2024 00:00:00\n"
          "REPORT_START_TIME,01/01/2024 00:00:00\nSTATISTICS_RESET,0\nDISPATCH_DLL,\"\"\n")
    shutil.copy(os.path.join(EXAMPLE, "simulator_output.csv"), out)
    write(out, "product.csv",
          "FAB,PRODUCT,ROUTE,PRODUCT_GROUP,TARGET_CYCLE_TIME_IN_DAYS\nFAB,P1,R1,Logic,1\n")
    write(out, "equipmentgroup_info.csv", "FAB,EQPT_GROUP_NAME,LOCATION,REMARK\nFAB,FAST,Fab,X\n")
    lines = open(os.path.join(EXAMPLE, "equipment_info.csv")).read().split("\n")
    tool = next(line for line in lines if line.startswith("FAB,CLEAN_1,"))
    tools = [f"F_{i}" for i in range(200)]
    write(out, "equipment_info.csv",
          lines[0] + "\n" + "".join(tool.replace("CLEAN_1", t) + "\n" for t in tools))
    write(out, "equipment_equipmentgroup_mapping.csv",
          "FAB,EQPT_GROUP_NAME,EQPT_ID,CHAMBER,START_DATE,END_DATE\n" +
          "".join(f"FAB,FAST,{t},,,\n" for t in tools))
    write(out, "equipment_dispatch.csv",
          "EQPT_ID,POLICY,RANK\n" + "".join(f"{t},FIFODispatch,1\n" for t in tools))
    write(out, "equipment_time.csv",
          "FAB,EQPT_ID,EQPT_GROUP_NAME,RECIPE,PRODUCT,FULL_RAW_PROCESS_TIME_IN_MINS,"
          "FULL_INTERVAL_IN_MINS,FULL_RAW_PROCESS_TIME_DIST,FULL_INTERVAL_DIST\n"
          "FAB,,FAST,R1_10,*,10,10,0,0\n")
    flow = open(os.path.join(EXAMPLE, "process_flow.csv")).read().split("\n")
    write(out, "process_flow.csv",
          flow[0] + "\nFAB,R1,10,,,,FAST,R1_10,,,1,0,,,,,,,,,,,,,,,,,,10,10,,0,,,Wet,1,0\n")
    write(out, "wip.csv", open(os.path.join(EXAMPLE, "wip.csv")).read().split("\n")[0] + "\n")
    rows = ["FAB,LOT_ID,LOT_TYPE,PRODUCT,START_TIME,LOT_SIZE,DUE_DATE,PRIORITY"]
    for minute in range(days * 24 * 60):
        at = start + datetime.timedelta(minutes=minute)
        due = (at + datetime.timedelta(minutes=5)).strftime(DATE)
        rows.append(f"FAB,L{minute:07d},Production,P1,{at.strftime(DATE)},25,{due},")
    write(out, "wafer_start_schedule.csv", "\n".join(rows) + "\n")


def chain(out, length, steps=3300):
    shutil.copytree(EXAMPLE, out)
    with open(os.path.join(out, "process_flow.csv"), newline="") as source:
        flow = list(csv.reader(source))
    logic = [row for row in flow[1:] if row[1] == "R_LOGIC"]
    other = [row for row in flow[1:] if row[1] != "R_LOGIC"]
    rows = [flow[0]]
    for i in range(steps):
        row = list(logic[i % len(logic)])
        row[2] = str((i + 1) * 10)
        row[36] = str(i + 1)
        rows.append(row)
    windows = [["FAB", "TIME_WINDOW_NAME", "ROUTE", "START_STEP", "END_STEP", "TIME_CONSTRAINT",
                "PRIORITY", "TRIGGER_TIME"]]
    for i in range(steps - 1):
        if i < length or (i > length and i % 2 == 0):
            windows.append(["FAB", f"TW{i}", "R_LOGIC", str((i + 1) * 10), str((i + 2) * 10),
                            "24", "9999", ""])
    for name, table in (("process_flow.csv", rows + other), ("time_window_info.csv", windows)):
        with open(os.path.join(out, name), "w", newline="") as target:
            csv.writer(target, lineterminator="\n").writerows(table)
    with open(os.path.join(out, "VORTELIX.cfg"), "a") as config:
        config.write("time_window_info,time_window_info.csv\n")


if __name__ == "__main__":
    if len(sys.argv) != 4 or sys.argv[1] not in ("volume", "chain"):
        sys.exit(__doc__)
    kind, folder, size = sys.argv[1], sys.argv[2], int(sys.argv[3])
    if os.path.exists(folder):
        shutil.rmtree(folder)
    (volume if kind == "volume" else chain)(folder, size)
