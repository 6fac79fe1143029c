#!/usr/bin/env python3
"""Writes a process-synthesis model with logarithms in perspective form, for measuring.

A flowsheet of STAGES stages of UNITS candidate units each. Unit j of a stage exists when its
binary b_j is 1; it takes an input x_j (x_j <= U b_j) and gives an output bounded by a logarithm
in perspective form, o_j <= c_j log(x_j/(b_j + 1e-6) + 1)(b_j + 1e-6), which holds o_j at 0
where b_j is 0. The inputs of a stage come from the outputs of the stage before (the first
stage's from a bought raw material), at most CHOOSE units of a stage are built, and the
outputs of the last stage are sold. The profit (sales less the costs of raw material, inputs
and units) is maximised.

Usage: bench/gen_logpersp_synthesis.py [--stages S] [--units U] [--choose K] [--seed N] > m.zan

The defaults (4 stages of 50 units) give 601 variables (200 binaries) and 409 rows.
"""
import argparse
import random


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--stages", type=int, default=4)
    p.add_argument("--units", type=int, default=50)
    p.add_argument("--choose", type=int, default=3)
    p.add_argument("--seed", type=int, default=1)
    a = p.parse_args()
    rng = random.Random(a.seed)
    units = [[f"{s + 1}_{j + 1}" for j in range(a.units)] for s in range(a.stages)]
    b = [[f"b{u}" for u in stage] for stage in units]
    x = [[f"x{u}" for u in stage] for stage in units]
    o = [[f"o{u}" for u in stage] for stage in units]
    cap = [[rng.choice([5, 10, 20, 40]) for _ in stage] for stage in units]
    rate = [[0.5 * rng.randint(2, 12) for _ in stage] for stage in units]
    out = []
    w = out.append
    w("// A process synthesis with logarithms in perspective form "
      f"(bench/gen_logpersp_synthesis.py --stages {a.stages} --units {a.units} "
      f"--choose {a.choose} --seed {a.seed}).")
    w("BINARY_VARIABLES " + ", ".join(v for s in b for v in s) + ";")
    cont = ["raw"] + [v for s in range(a.stages) for v in x[s] + o[s]]
    w("POSITIVE_VARIABLES " + ", ".join(cont) + ";")
    ups = [f"raw: {a.units * 10}"]
    for s in range(a.stages):
        for j in range(a.units):
            top = rate[s][j] * 5  # above the unit's most output, log(U/(1 + 1e-6) + 1)*rate
            ups.append(f"{x[s][j]}: {cap[s][j]}")
            ups.append(f"{o[s][j]}: {top:g}")
    w("UPPER_BOUNDS { " + "; ".join(ups) + "; }")
    rows = []
    for s in range(a.stages):
        for j in range(a.units):
            tag = units[s][j]
            rows.append((f"m{tag}", f"{x[s][j]} - {cap[s][j]}*{b[s][j]} <= 0;"))
            rows.append((f"y{tag}", f"{o[s][j]} - {rate[s][j]:g}*(log({x[s][j]}/({b[s][j]} + 1e-06) + 1)"
                                    f"*({b[s][j]} + 1e-06)) <= 0;"))
        feed = "raw" if s == 0 else " + ".join(o[s - 1])
        rows.append((f"feed{s + 1}", f"{' + '.join(x[s])} - ({feed}) <= 0;"))
        rows.append((f"choose{s + 1}", f"{' + '.join(b[s])} <= {a.choose};"))
    rows.append(("demand", f"{' + '.join(o[-1])} >= 1;"))
    w("EQUATIONS " + ", ".join(r for r, _ in rows) + ";")
    for r, text in rows:
        w(f"{r}: {text}")
    terms = [f"{rng.randint(8, 16)}*{v}" for v in o[-1]]
    terms.append("(-1)*raw")
    for s in range(a.stages):
        for j in range(a.units):
            terms.append(f"(-{0.05 * rng.randint(1, 6):g})*{x[s][j]}")
            terms.append(f"(-{rng.randint(1, 8)})*{b[s][j]}")
    w("OBJ: maximize " + " + ".join(terms) + ";")
    print("\n".join(out))


if __name__ == "__main__":
    main()
