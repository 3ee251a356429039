#!/usr/bin/env python3
"""Feeds the simulator damaged model folders and keeps those it mishandles.

Each case copies a seed model folder, damages one of its tables (a cell
replaced by an odd value or by another cell's, a row deleted, repeated or cut
short, a column or header name lost, the file truncated or emptied; now and
then a second table too), runs the binary on it with a time limit and keeps
the folder when the run ends by a signal, a sanitizer report, the generic
"exception occurred" stop, an exit code other than 0, 1, 2 or 9, or the time
limit. Cases are numbered, and case N always makes the same damage, so a kept
case can be made again from its number.

    python3 scripts/fuzz_tables.py [--binary B] [--seeds DIR,DIR] [--cases N]
                                   [--first K] [--jobs J] [--timeout S] [--out DIR]

Defaults: the sanitizer build (build/asan/zelmoria, made by
`cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZELMORIA_SANITIZE=ON`),
examples/minimal as the only seed, 200 cases from 0, 4 jobs, 120 s, out/fuzz.
Every case's damage and end go to out/fuzz/results.jsonl; a kept case stays
as out/fuzz/bad<N>/ with fuzz.log (the damage and everything the run printed).
A long run is not always a fault: a date is read with the calendar's
carry-over, so an END_TIME of 99/99/9999 is a run of eight thousand years.
"""
import argparse
import glob
import json
import os
import random
import shutil
import subprocess
import time
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

VALUES = ["", "-1", "0", "abc", "99999999999999999999", "1e308", "nan", "inf", "-0",
          " 5", "5 ", "\"q\"", "1.5", "2147483648", "-2147483649", "x" * 3000, "NULL",
          "01/01/2018 00:00:00", "99/99/9999 99:99:99", "-5.5", "0.0000001", "\t", ";", "\u00e9",
          "1e-320", "0x10", "+3", "1,5", "\"", "1000000000"]
KINDS = ['cell', 'cell', 'cell', 'cell', 'samecol', 'delrow', 'duprow', 'delcol', 'truncate',
         'headeronly', 'empty', 'renamecol', 'extracell', 'dropcell']


def read_lines(path):
    with open(path, 'rb') as f:
        return f.read().decode('latin-1').split('\n')


def write_lines(path, lines):
    os.unlink(path)  # the copy is hard-linked to the seed
    with open(path, 'wb') as f:
        f.write('\n'.join(lines).encode('latin-1'))


def damage(rng, folder):
    """Damages one table of the folder; returns what was done."""
    tables = [p for p in glob.glob(os.path.join(folder, '*.csv'))
              if not os.path.basename(p).startswith(('stat_', 'trace_'))]
    tables.append(os.path.join(folder, 'VORTELIX.cfg'))
    path = rng.choice(sorted(tables))
    lines = read_lines(path)
    body = [i for i, line in enumerate(lines) if i > 0 and line.strip()]
    kind = rng.choice(KINDS)
    what = {'file': os.path.basename(path), 'kind': kind}
    if kind in ('cell', 'samecol', 'extracell', 'dropcell') and body:
        i = rng.choice(body)
        cells = lines[i].split(',')
        j = rng.randrange(len(cells))
        if kind == 'extracell':
            cells.insert(j, rng.choice(VALUES))
        elif kind == 'dropcell':
            del cells[j]
        else:
            if kind == 'cell':
                value = rng.choice(VALUES)
            else:
                other = lines[rng.choice(body)].split(',')
                value = other[rng.randrange(len(other))]
            what.update(old=cells[j][:40], new=value[:40])
            cells[j] = value
        what.update(row=i, col=j)
        lines[i] = ','.join(cells)
    elif kind == 'delrow' and body:
        i = rng.choice(body)
        what['row'] = i
        del lines[i]
    elif kind == 'duprow' and body:
        i = rng.choice(body)
        what['row'] = i
        lines.insert(i, lines[i])
    elif kind == 'delcol' and lines:
        j = rng.randrange(len(lines[0].split(',')))
        what['col'] = j
        lines = [','.join(c for k, c in enumerate(line.split(',')) if k != j) if line else line
                 for line in lines]
    elif kind == 'truncate':
        text = '\n'.join(lines)
        cut = rng.randrange(len(text) + 1) if text else 0
        what['at'] = cut
        lines = text[:cut].split('\n')
    elif kind == 'headeronly':
        lines = lines[:1]
    elif kind == 'empty':
        lines = []
    elif kind == 'renamecol' and lines:
        cells = lines[0].split(',')
        j = rng.randrange(len(cells))
        what.update(col=j, old=cells[j])
        cells[j] += 'X'
        lines[0] = ','.join(cells)
    write_lines(path, lines)
    return what


def run_case(n, args, seeds):
    rng = random.Random(n)
    seed = rng.choice(seeds)
    work = os.path.join(args.out, 'w%d' % n)
    shutil.rmtree(work, ignore_errors=True)
    shutil.copytree(seed, work, copy_function=os.link)
    what = damage(rng, work)
    if rng.random() < 0.15:
        what['second'] = damage(rng, work)
    what.update(case=n, seed=os.path.basename(seed))
    env = dict(os.environ, ASAN_OPTIONS='detect_leaks=0:halt_on_error=1',
               UBSAN_OPTIONS='halt_on_error=1:print_stacktrace=1')
    start = time.time()
    try:
        run = subprocess.run([args.binary, '.'], cwd=work, env=env, capture_output=True,
                             timeout=args.timeout)
        code, printed = run.returncode, (run.stdout + run.stderr).decode('latin-1')
    except subprocess.TimeoutExpired as e:
        code, printed = 'timeout', ((e.stdout or b'') + (e.stderr or b'')).decode('latin-1')
    what.update(rc=code, secs=round(time.time() - start, 1))
    bad = (code == 'timeout' or code not in (0, 1, 2, 9) or 'AddressSanitizer' in printed
           or 'runtime error' in printed or 'exception occurred' in printed)
    what['tail'] = [line for line in printed.split('\n') if line.strip()][-3:]
    if bad:
        keep = os.path.join(args.out, 'bad%d' % n)
        shutil.rmtree(keep, ignore_errors=True)
        os.rename(work, keep)
        with open(os.path.join(keep, 'fuzz.log'), 'w') as f:
            f.write(json.dumps(what) + '\n' + printed)
    else:
        shutil.rmtree(work, ignore_errors=True)
    return bad, what


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--binary', default=os.path.join(ROOT, 'build/asan/zelmoria'))
    parser.add_argument('--seeds', default=os.path.join(ROOT, 'examples/minimal'))
    parser.add_argument('--cases', type=int, default=200)
    parser.add_argument('--first', type=int, default=0)
    parser.add_argument('--jobs', type=int, default=4)
    parser.add_argument('--timeout', type=int, default=120)
    parser.add_argument('--out', default=os.path.join(ROOT, 'out/fuzz'))
    args = parser.parse_args()
    args.binary = os.path.abspath(args.binary)
    seeds = [os.path.abspath(s) for s in args.seeds.split(',')]
    os.makedirs(args.out, exist_ok=True)
    kept = 0
    with ThreadPoolExecutor(args.jobs) as pool, \
            open(os.path.join(args.out, 'results.jsonl'), 'a') as log:
        cases = range(args.first, args.first + args.cases)
        for bad, what in pool.map(lambda n: run_case(n, args, seeds), cases):
            log.write(json.dumps(what) + '\n')
            log.flush()
            if bad:
                kept += 1
                print('kept case', what['case'], json.dumps(what)[:300], flush=True)
    print('%d cases, %d kept in %s' % (args.cases, kept, args.out))


if __name__ == '__main__':
    main()
