#!/usr/bin/env python3
"""Times whole processes in pairs: command A, then command B, then A again, and so on, so that a drift
of the machine's speed during the runs moves both sides alike. Prints one line of JSON with the median
wall seconds of each side and the median of the pair ratios A/B (wall, and user + system CPU).

usage: paired.py [--runs N] [--warmup W] [--stdin FILE] [--prepare 'COMMAND'] -- 'COMMAND A' 'COMMAND B'
Each command is split as a shell splits words and run without a shell; what it writes is thrown away.
--prepare runs before every run of A or B, untimed (to empty a folder that both write into, say)."""
import argparse
import json
import os
import resource
import shlex
import statistics
import subprocess
import sys
import time


def run(argv, stdin_path, prepare=None):
    """Wall and CPU seconds of one run; a failing command stops the measurement."""
    if prepare:
        subprocess.run(prepare, check=True)
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    with open(stdin_path or os.devnull, "rb") as stdin:
        done = subprocess.run(argv, stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if done.returncode != 0:
        sys.exit(f"paired.py: {shlex.join(argv)} failed ({done.returncode}): {done.stderr.decode(errors='replace')}")
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--warmup", type=int, default=1)
    parser.add_argument("--stdin")
    parser.add_argument("--prepare")
    parser.add_argument("commands", nargs=2)
    args = parser.parse_args()
    a, b = (shlex.split(c) for c in args.commands)
    prepare = shlex.split(args.prepare) if args.prepare else None
    for _ in range(args.warmup):
        run(a, args.stdin, prepare)
        run(b, args.stdin, prepare)
    pairs = [(run(a, args.stdin, prepare), run(b, args.stdin, prepare)) for _ in range(args.runs)]
    med = statistics.median
    print(json.dumps({
        "a_wall": med(pa[0] for pa, _ in pairs),
        "b_wall": med(pb[0] for _, pb in pairs),
        "ratio_wall": med(pa[0] / pb[0] for pa, pb in pairs),
        "ratio_cpu": med(pa[1] / pb[1] for pa, pb in pairs if pb[1] > 0),
        "runs": args.runs,
    }))


if __name__ == "__main__":
    main()
