#!/usr/bin/env python3
"""Long run of the relaxation soundness test on random models.

Draws random small models with optima known by enumeration (the generator of the unit test
test_relaxprop) and runs each without local searches, once with every relaxation family and
once with each family alone. Inside every search the node observer checks that no node whose
box holds a feasible point has a bound above that point's value, and every run must end at
the optimum (a model unbounded along an integer with one bound: unbounded, or with the warned
answer of a point within the program's own bounds). Every failing model is written as a model file into the output folder (the
options of the failing run in its options block) and its name and faults are printed.

Usage: bench/bench_relaxprop.py [--bin build/tests/unit/search/test_relaxprop]
                                [--seeds FIRST:COUNT] [--time SECONDS] [--model FAMILY]
                                [--jobs J] [--out DIR]

FAMILY is one of mixed (default), uniprod, logpow, quotient, trilinear, quadratic, packing,
factorprod, intpow, pooling, quotbelow, expnear, condprod, blending, rootprod, persp, logpersp,
eigform, onesided.
--time stops drawing new models after that many seconds (per job). --jobs splits the seeds
over J test processes.

For a failing model the output folder also gets FAMILY-SEED.zan and FAMILY-SEED.points: the
model without the run's options and its enumerated feasible points, the form of the suite's
regression fixtures in tests/models (add a comment block at the top of the model file, and its
name to the fixture table of tests/unit/search/test_zanrelaxprop.cpp).
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_BIN = os.path.join(HERE, "..", "build", "tests", "unit", "search", "test_relaxprop")


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--bin", default=DEFAULT_BIN, help="the test_relaxprop program")
    p.add_argument("--seeds", default="1000:200", help="FIRST:COUNT (default 1000:200)")
    p.add_argument("--time", type=float, default=None, help="seconds per job")
    p.add_argument("--model", default="mixed", help="term family of the models")
    p.add_argument("--jobs", type=int, default=1)
    p.add_argument("--out", default=None, help="folder of the failing models")
    a = p.parse_args()
    m = re.fullmatch(r"(\d+):(\d+)", a.seeds)
    if not m:
        sys.exit("--seeds takes FIRST:COUNT")
    first, count = int(m.group(1)), int(m.group(2))
    out = a.out or tempfile.mkdtemp(prefix="relaxprop-")
    os.makedirs(out, exist_ok=True)
    jobs = max(1, min(a.jobs, count))
    per = (count + jobs - 1) // jobs
    procs = []
    for j in range(jobs):
        start = first + j * per
        n = min(per, first + count - start)
        if n <= 0:
            break
        env = dict(os.environ, RELAXPROP_SEEDS=f"{start}:{n}", RELAXPROP_MODEL=a.model,
                   RELAXPROP_OUT=out)
        if a.time is not None:
            env["RELAXPROP_TIME"] = str(a.time)
        procs.append(subprocess.Popen(
            [a.bin, "--gtest_filter=RelaxationSoundness.Bench"], env=env,
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True))
    models = failed = 0
    for pr in procs:
        text, _ = pr.communicate()
        for line in text.splitlines():
            s = re.match(r"\[ seed (\d+) \] (\w+)", line)
            if s:
                models += 1
                failed += s.group(2) == "FAILED"
        for block in re.findall(r"Failure\n(.*?)(?=\n\S+\.cpp:\d+: Failure|\n\[  FAILED|\Z)",
                                text, re.S):
            print(block.strip())
            print()
    print(f"{models} models, {failed} failing; failing model files in {out}:")
    for name in sorted(os.listdir(out)):
        print("  " + os.path.join(out, name))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
