#!/usr/bin/env python3
"""Shortens (or lengthens) the run of a model folder in place.

    python3 scripts/set_end_time.py FOLDER DAYS [--stats-off | --stats-all]

END_TIME becomes START_TIME + DAYS (both "%d/%m/%Y %H:%M:%S"); --stats-off
also switches every output of the simulator_output table off; --stats-all
switches the statistics outputs (STAT_LOTEVENT to STAT_ROLLING) that the
table lists on and leaves the trace and warning outputs as they are. The tables are
found through FOLDER/VORTELIX.cfg; bare file names there are taken relative
to FOLDER, as a run started inside the folder takes them. Only the changed
lines are rewritten, so the rest of each table stays byte for byte (line
endings included).
"""
import csv
import datetime
import os
import sys

FORMAT = "%d/%m/%Y %H:%M:%S"
FLAGS = ("--stats-off", "--stats-all")
STATISTICS_OUTPUTS = (
    "STAT_LOTEVENT", "STAT_LOT", "STAT_FAB", "STAT_EQPTGROUP", "STAT_EQPT", "STAT_PRODUCT",
    "STAT_ROUTE", "STAT_RECIPE", "STAT_RECIPEEQPT", "STAT_RECIPEEQPTGROUP", "STAT_VARIABLE_1",
    "STAT_VARIABLE_2", "STAT_VARIABLE_3", "STAT_OPTGROUP", "STAT_WIP", "STAT_TIMEWINDOW",
    "STAT_WORKCENTER", "STAT_EQPT_TRACE", "STAT_LOTTYPE", "STAT_PRODUCT_LOTTYPE", "STAT_ROLLING",
)


def table_paths(folder):
    paths = {}
    with open(os.path.join(folder, "VORTELIX.cfg"), newline="") as f:
        for row in csv.reader(f):
            if len(row) >= 2:
                paths[row[0].strip()] = os.path.join(folder, row[1].strip())
    return paths


def rewrite(path, change):
    """Passes each line (without its line ending) through change."""
    with open(path, newline="") as f:
        lines = f.read().split("\n")
    out = []
    for line in lines:
        ending = "\r" if line.endswith("\r") else ""
        out.append(change(line[: len(line) - len(ending)]) + ending)
    with open(path, "w", newline="") as f:
        f.write("\n".join(out))


def key(line):
    return line.split(",")[0].strip()


def main(argv):
    args = [a for a in argv if a not in FLAGS]
    if len(args) != 2 or ("--stats-off" in argv and "--stats-all" in argv):
        sys.exit("usage: python3 scripts/set_end_time.py FOLDER DAYS [--stats-off | --stats-all]")
    folder, days = args[0], int(args[1])
    paths = table_paths(folder)

    start = None
    with open(paths["model_config"], newline="") as f:
        for row in csv.reader(f):
            if row and row[0].strip() == "START_TIME":
                start = datetime.datetime.strptime(row[1].strip(), FORMAT)
    if start is None:
        sys.exit(paths["model_config"] + ": no START_TIME")
    end = (start + datetime.timedelta(days=days)).strftime(FORMAT)
    rewrite(paths["model_config"], lambda l: "END_TIME," + end if key(l) == "END_TIME" else l)

    if "--stats-off" in argv and "simulator_output" in paths:
        def switch_off(line):
            if key(line) in ("PARAMETER", "") or "," not in line:
                return line
            return key(line) + ",0"
        rewrite(paths["simulator_output"], switch_off)
    if "--stats-all" in argv and "simulator_output" in paths:
        def switch_on(line):
            if key(line) not in STATISTICS_OUTPUTS or "," not in line:
                return line
            return key(line) + ",1"
        rewrite(paths["simulator_output"], switch_on)


if __name__ == "__main__":
    main(sys.argv[1:])
