#!/usr/bin/env python3
"""Parse-time scaling of the front end.

Generates linear models of 10^4, 10^5 and 10^6 rows (three variables a row, every row
declared, bounded variables) and runs the zantro binary on each in a scratch directory,
reporting wall time and peak resident memory. Each tenfold step should cost at most about
ten times more. With --bilinear, every tenth row also carries a product of two variables
(10^5 rows then hold 10^4 bilinear terms), so the timing covers the term tables, the
compiled rows and the lifted relaxation as well as the parse.

Usage: bench/parse_bench.py [--bilinear] [path/to/zantro] [sizes...]
"""
import os
import resource
import subprocess
import sys
import tempfile
import time


def write_model(path, rows, bilinear=False):
    nvars = rows
    with open(path, "w") as f:
        f.write("OPTIONS { prlevel: 0; times: 0; }\n")
        f.write("VARIABLES ")
        f.write(", ".join(f"x{i}" for i in range(1, nvars + 1)))
        f.write(";\n")
        f.write("LOWER_BOUNDS {\n")
        for i in range(1, nvars + 1):
            f.write(f"x{i}: 0;\n")
        f.write("}\nUPPER_BOUNDS {\n")
        for i in range(1, nvars + 1):
            f.write(f"x{i}: 10;\n")
        f.write("}\nEQUATIONS ")
        f.write(", ".join(f"e{i}" for i in range(1, rows + 1)))
        f.write(";\n")
        for i in range(1, rows + 1):
            a, b, c = i, i % nvars + 1, (7 * i) % nvars + 1
            product = f" + x{b}*x{c}" if bilinear and i % 10 == 0 else ""
            f.write(f"e{i}: 2*x{a} + 3.5*x{b} - x{c}{product} <= {i % 17 + 1};\n")
        f.write("OBJ: minimize x1 + x2;\n")


def run(binary, model, workdir):
    before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    t0 = time.perf_counter()
    proc = subprocess.run([binary, model], cwd=workdir, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, text=True)
    elapsed = time.perf_counter() - t0
    peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    return proc.returncode, elapsed, max(peak, before), proc.stderr.strip()


def main():
    args = sys.argv[1:]
    bilinear = "--bilinear" in args
    args = [a for a in args if a != "--bilinear"]
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    binary = args[0] if args else os.path.join(root, "build", "src",
                                                                 "frontend", "zantro")
    sizes = [int(s) for s in args[1:]] or [10**4, 10**5, 10**6]
    print(f"{'rows':>9} {'bytes':>12} {'seconds':>9} {'peak MiB':>9} {'status':>6}")
    previous = None
    for rows in sizes:
        with tempfile.TemporaryDirectory() as d:
            model = os.path.join(d, "bench.zan")
            write_model(model, rows, bilinear)
            size = os.path.getsize(model)
            rc, secs, peak_kib, err = run(binary, model, d)
            ratio = f"  x{secs / previous:.1f}" if previous else ""
            print(f"{rows:>9} {size:>12} {secs:>9.3f} {peak_kib / 1024:>9.1f} {rc:>6}{ratio}")
            if err:
                print("   stderr: " + err.splitlines()[-1])
            previous = secs


if __name__ == "__main__":
    main()
