#!/usr/bin/env python3
"""Growth of memory, relaxation size and build time with the model.

Three generated families, each run in a scratch directory under /usr/bin/time -v:
  qp   dense nonconvex QP: all products x_i*x_j (i <= j) in the objective, bounds [-1, 1];
       reports peak memory, relaxation rows (field 4 of the time file) and the CPU time of
       the first progress line.
  bil  bilinear model on 400 variables with the given number of distinct products, rows of
       100 products each; reports the build time ("on parsing") and peak memory.
  lp   an LP of 2n columns and n rows (five entries a row); reports peak memory and the CPU
       time of the time file next to the footer's, which must agree.

Usage: bench/growth_bench.py [--bin path/to/zantro] [--maxtime T] [--limit-kb KB]
                             [--options 'name: value; ...'] qp|bil|lp sizes...
Examples: growth_bench.py qp 100 200 300;  growth_bench.py bil 10000 20000 40000;
          growth_bench.py lp 100000;  growth_bench.py --options 'lpalg: 2;' qp 300
Run one large case at a time: the old program needed 6.7 GB for the QP of 500 variables.
"""
import argparse
import os
import random
import re
import resource
import subprocess
import sys
import tempfile


def write_qp(path, n, maxtime, options=""):
    r = random.Random(1)
    with open(path, "w") as f:
        f.write(f"OPTIONS {{ maxtime: {maxtime}; {options} }}\n")
        f.write("VARIABLES " + ", ".join(f"x{i}" for i in range(1, n + 1)) + ";\n")
        f.write("LOWER_BOUNDS { " + " ".join(f"x{i}: -1;" for i in range(1, n + 1)) + " }\n")
        f.write("UPPER_BOUNDS { " + " ".join(f"x{i}: 1;" for i in range(1, n + 1)) + " }\n")
        terms = []
        for i in range(1, n + 1):
            for j in range(i, n + 1):
                terms.append(f"{r.randint(-9, 9) or 1:+d}*x{i}*x{j}")
        f.write("OBJ: minimize " + " ".join(terms) + ";\n")


def write_bil(path, terms, maxtime, options="", n=400, per=100):
    r = random.Random(7)
    pairs = set()
    while len(pairs) < terms:
        i, j = r.randint(1, n), r.randint(1, n)
        if i != j:
            pairs.add((min(i, j), max(i, j)))
    pairs = sorted(pairs, key=lambda p: r.random())
    rows = [pairs[k:k + per] for k in range(0, terms, per)]
    with open(path, "w") as f:
        f.write(f"OPTIONS {{ maxtime: {maxtime}; {options} }}\n")
        f.write("VARIABLES " + ", ".join(f"x{i}" for i in range(1, n + 1)) + ";\n")
        f.write("LOWER_BOUNDS { " + " ".join(f"x{i}: 0;" for i in range(1, n + 1)) + " }\n")
        f.write("UPPER_BOUNDS { " +
                " ".join(f"x{i}: {r.randint(1, 20)};" for i in range(1, n + 1)) + " }\n")
        f.write("EQUATIONS " + ", ".join(f"e{k}" for k in range(1, len(rows) + 1)) + ";\n")
        for k, row in enumerate(rows, 1):
            body = " ".join(f"{r.choice('+-')}{r.randint(1, 9)}*x{i}*x{j}" for i, j in row)
            f.write(f"e{k}: {body} + x{r.randint(1, n)} <= {r.randint(10, 100)};\n")
        f.write("OBJ: minimize " +
                " + ".join(f"{r.randint(-5, 5)}*x{i}" for i in range(1, n + 1)) + ";\n")


def write_lp(path, m, maxtime, options=""):
    r = random.Random(5)
    nv = 2 * m
    with open(path, "w") as f:
        f.write(f"OPTIONS {{ maxtime: {maxtime}; {options} }}\n")
        f.write("VARIABLES " + ", ".join(f"x{i}" for i in range(1, nv + 1)) + ";\n")
        f.write("LOWER_BOUNDS { " + " ".join(f"x{i}: 0;" for i in range(1, nv + 1)) + " }\n")
        f.write("UPPER_BOUNDS { " + " ".join(f"x{i}: 10;" for i in range(1, nv + 1)) + " }\n")
        f.write("EQUATIONS " + ", ".join(f"e{k}" for k in range(1, m + 1)) + ";\n")
        for k in range(1, m + 1):
            cols = r.sample(range(1, nv + 1), 5)
            body = " + ".join(f"{r.randint(1, 9)}*x{c}" for c in cols)
            f.write(f"e{k}: {body} >= {r.randint(1, 20)};\n")
        f.write("OBJ: minimize " +
                " + ".join(f"{r.randint(1, 9)}*x{i}" for i in range(1, nv + 1)) + ";\n")


def seconds(text, label):
    m = re.search(re.escape(label) + r".*in seconds:\s*([0-9.]+)", text)
    return float(m.group(1)) if m else float("nan")


def first_progress(text):
    # The first line under the progress header: its time column is h:mm:ss of CPU.
    lines = text.splitlines()
    for k, line in enumerate(lines):
        if line.strip().startswith("Iteration") and k + 1 < len(lines):
            m = re.search(r"(\d+):(\d\d):(\d\d)", lines[k + 1])
            if m:
                h, mi, s = (int(g) for g in m.groups())
                return 3600 * h + 60 * mi + s
    return float("nan")


def run(binary, model, workdir, limit_kb):
    def limit():
        if limit_kb:
            resource.setrlimit(resource.RLIMIT_AS, (limit_kb * 1024, limit_kb * 1024))
    proc = subprocess.run(["/usr/bin/time", "-v", binary, model], cwd=workdir,
                          capture_output=True, text=True, preexec_fn=limit)
    peak = re.search(r"Maximum resident set size \(kbytes\): (\d+)", proc.stderr)
    tim = os.path.join(workdir, "tim.lst")
    record = open(tim).read().split() if os.path.exists(tim) else []
    return proc.returncode, int(peak.group(1)) if peak else -1, proc.stdout, record


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", default=os.path.join(
        os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "build", "src",
        "frontend", "zantro"))
    ap.add_argument("--maxtime", type=float, default=30)
    ap.add_argument("--limit-kb", type=int, default=0, help="address-space limit per run")
    ap.add_argument("--options", default="", help="more options for the model's block")
    ap.add_argument("family", choices=["qp", "bil", "lp"])
    ap.add_argument("sizes", type=int, nargs="+")
    a = ap.parse_args()
    writer = {"qp": write_qp, "bil": write_bil, "lp": write_lp}[a.family]
    print(f"{'size':>8} {'exit':>4} {'peak MiB':>9} {'rows':>10} {'parse s':>8} "
          f"{'first line s':>12} {'footer cpu':>10} {'tim cpu':>8}")
    for size in a.sizes:
        with tempfile.TemporaryDirectory() as d:
            model = os.path.join(d, "bench.zan")
            writer(model, size, a.maxtime, a.options)
            rc, peak, out, rec = run(a.bin, model, d, a.limit_kb)
            rows = rec[3] if len(rec) > 3 else "-"
            timcpu = rec[13] if len(rec) > 13 else "-"
            print(f"{size:>8} {rc:>4} {peak / 1024:>9.1f} {rows:>10} "
                  f"{seconds(out, 'on parsing:'):>8.2f} {first_progress(out):>12} "
                  f"{seconds(out, 'Total CPU time used:'):>10.2f} {timcpu:>8}")
            sys.stdout.flush()


if __name__ == "__main__":
    main()
