#!/usr/bin/env python3
"""Search effort on the end-to-end models.

Runs the zantro binary on every model of tests/models/expected.tsv and on the other search
models of tests/models (search_*.zan), each in its own scratch directory, and prints per
model the termination status, the model status, the nodes processed, the largest number of
open nodes, the node of the best point, the final bounds, and the CPU and wall-clock
seconds, all read from the time file. Run it before and after a change to see its effect
on the node counts and times.

Usage: bench/bench_search.py [path/to/zantro] [models...]
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
MODELS = os.path.join(HERE, "..", "tests", "models")


def default_models():
    names = []
    with open(os.path.join(MODELS, "expected.tsv")) as f:
        next(f)
        for line in f:
            if line.strip():
                names.append(line.split()[0])
    for entry in sorted(os.listdir(MODELS)):
        stem, ext = os.path.splitext(entry)
        if ext == ".zan" and stem.startswith("search_") and stem not in names:
            names.append(stem)
    return names


def find_binary(argv):
    if argv and os.path.isfile(argv[0]) and os.access(argv[0], os.X_OK):
        return argv[0], argv[1:]
    for build in sorted(os.listdir(os.path.join(HERE, ".."))):
        path = os.path.join(HERE, "..", build, "src", "frontend", "zantro")
        if build.startswith("build") and os.access(path, os.X_OK):
            return path, argv
    sys.exit("zantro binary not found: pass its path as the first argument")


def run(binary, model):
    """Time-file fields of one run: name, sizes, bounds, statuses, counts, times."""
    with tempfile.TemporaryDirectory() as tmp:
        shutil.copy(os.path.join(MODELS, model + ".zan"), tmp)
        start = time.monotonic()
        proc = subprocess.run([os.path.abspath(binary), model], cwd=tmp,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wall = time.monotonic() - start
        try:
            with open(os.path.join(tmp, "tim.lst")) as f:
                fields = f.read().split()
        except OSError:
            fields = []
    return proc.returncode, wall, fields


def main(argv):
    binary, models = find_binary(argv)
    models = models or default_models()
    print(f"{'model':<22}{'exit':>5}{'status':>7}{'mstat':>6}{'nodes':>8}{'maxopen':>8}"
          X
    for model in models:
        code, wall, t = run(binary, model)
        if len(t) < 15:
            print(f"{model:<22}{code:>5}  (no time record)  wall {wall:.2f}")
            continue
        lower, upper, status, mstat = t[5], t[6], t[7], t[8]
        nodes, bestat, maxopen, cpu = t[10], t[11], t[12], t[13]
        print(f"{model:<22}{code:>5}{status:>7}{mstat:>6}{nodes:>8}{maxopen:>8}{bestat:>7}"
              f" {lower:>18} {upper:>18}{cpu:>8}{wall:>8.2f}")


if __name__ == "__main__":
    main(sys.argv[1:])
