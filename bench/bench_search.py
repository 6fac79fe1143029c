#!/usr/bin/env python3
"""Search effort on the end-to-end models.

Runs the zantro binary on every model of tests/models/expected.tsv and on the other search
models of tests/models (search_*.zan), each in its own scratch directory, and prints per
model the termination status, the model status, the nodes processed, the largest number of
open nodes, the node of the best point, the final bounds, and the CPU and wall-clock
seconds, all read from the time file. Run it before and after a change to see its effect
on the node counts and times.

Usage: bench/bench_search.py [path/to/zantro] [models...]
       bench/bench_search.py --local [path/to/zantro] [models...]

With --local every model runs twice, with the filter-SQP local solver alone (the default) and
with Ipopt alone, and the nodes and seconds of both runs are printed side by side.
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


FILTERSD_ONLY = ""
IPOPT_ONLY = "allowipopt: 1; allowfiltersd: 0;"


def write_model(model, tmp, options):
    """Copies the model, with options added to its options block (or a new block)."""
    with open(os.path.join(MODELS, model + ".zan")) as f:
        text = f.read()
    if options:
        at = text.find("OPTIONS {")
        if at < 0:
            text = "OPTIONS { " + options + " }\n" + text
        else:
            text = text[:at + 9] + " " + options + text[at + 9:]
    with open(os.path.join(tmp, model + ".zan"), "w") as f:
        f.write(text)


def run(binary, model, options=""):
    """Time-file fields of one run: name, sizes, bounds, statuses, counts, times."""
    with tempfile.TemporaryDirectory() as tmp:
        write_model(model, tmp, options)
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


def compare_local(binary, models):
    print(f"{'model':<22}{'filterSD nodes':>15}{'cpu':>8}{'upper':>18}"
          f"{'Ipopt nodes':>13}{'cpu':>8}{'upper':>18}")
    for model in models:
        row = f"{model:<22}"
        for options, width in ((FILTERSD_ONLY, 15), (IPOPT_ONLY, 13)):
            _, _, t = run(binary, model, options)
            if len(t) < 15:
                row += f"{'-':>{width}}{'-':>8}{'-':>18}"
            else:
                row += f"{t[10]:>{width}}{t[13]:>8}{t[6]:>18}"
        print(row)


def main(argv):
    local = bool(argv) and argv[0] == "--local"
    if local:
        argv = argv[1:]
    binary, models = find_binary(argv)
    models = models or default_models()
    if local:
        compare_local(binary, models)
        return
    print(f"{'model':<22}{'exit':>5}{'status':>7}{'mstat':>6}{'nodes':>8}{'maxopen':>8}"
          f"{'best':>7} {'lower':>18} {'upper':>18}{'cpu':>8}{'wall':>8}")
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
