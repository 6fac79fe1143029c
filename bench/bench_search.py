#!/usr/bin/env python3
"""Search effort on the end-to-end models, or on a folder of models.

Runs the zantro binary on every model of tests/models/expected.tsv and on the other search
models of tests/models (search_*.zan), each in its own scratch directory, and prints per
model the termination status, the model status, the nodes processed, the largest number of
open nodes, the node of the best point, the final bounds, and the CPU and wall-clock
seconds, all read from the time file. Run it before and after a change to see its effect
on the node counts and times.

Usage: bench/bench_search.py [path/to/zantro] [models...]
       bench/bench_search.py --local [path/to/zantro] [models...]
       bench/bench_search.py --dir DIR [--optima FILE] [--time T] [--jobs J]
                             [--options '...'] [--compare OTHER_ZANTRO] [path/to/zantro] [names...]

With --local every model runs twice, with the filter-SQP local solver alone (the default) and
with Ipopt alone, and the nodes and seconds of both runs are printed side by side.

With --dir every DIR/*.zan (or the names given) runs with `maxtime: T` (default 60) put in
front of the model, J runs at a time (default 3). Known optima come from --optima FILE, a
table with a header line whose columns are separated by tabs: the column `name` gives the
model, the first column whose header holds "opt" its known value (a number or the word
"infeasible"). The summary counts the models solved (a proof: model status 1 within tolerance of
the known value when one is given, or 2 for a known infeasible model) and gives the shifted
geometric mean of the CPU seconds (shift 1 s; an unsolved model counts as T), both over all
models and over those every binary solved. A result that contradicts the known value is
marked WRONG. With --compare the second binary runs on the same models at the same time
(the runs of both are interleaved in one pool), and both are printed side by side.
Options such as 'numloc: 0; dolocal: 0;' go into every run with --options.
"""
import concurrent.futures as cf
import math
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


def with_options(text, options):
    """The model text with options added to its options block (or a new block)."""
    if not options:
        return text
    at = text.find("OPTIONS {")
    if at < 0:
        return "OPTIONS { " + options + " }\n" + text
    return text[:at + 9] + " " + options + text[at + 9:]


def write_model(model, tmp, options):
    """Copies the model, with options added to its options block (or a new block)."""
    with open(os.path.join(MODELS, model + ".zan")) as f:
        text = f.read()
    with open(os.path.join(tmp, model + ".zan"), "w") as f:
        f.write(with_options(text, options))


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


# ---------------------------------------------------------------- a folder of models

def read_optima(path):
    """Model name -> known optimum (a float or 'infeasible') from a tab-separated table."""
    if path is None:
        return {}
    with open(path) as f:
        head = f.readline().rstrip("\n").split("\t")
        if "name" not in head or not any("opt" in h for h in head):
            sys.exit(f"{path}: no 'name' column or no column of known optima")
        at, col = head.index("name"), next(i for i, h in enumerate(head) if "opt" in h)
        known = {}
        for line in f:
            cells = line.rstrip("\n").split("\t")
            if len(cells) <= max(at, col) or not cells[col]:
                continue
            value = cells[col].strip()
            known[cells[at]] = value if value == "infeasible" else float(value)
    return known


def run_file(binary, path, limit, options):
    """One run of a model file with maxtime `limit`: exit code, wall seconds, time record."""
    name = os.path.basename(path)[:-4]
    tmp = tempfile.mkdtemp(prefix="zbench-")
    try:
        with open(path) as f:
            text = f.read()
        # a block of its own in front: the model's own options stay as they are
        text = "OPTIONS {\nmaxtime: %g;\n%s\n}\n" % (limit, options.replace(";", ";\n")) + text
        with open(os.path.join(tmp, name + ".zan"), "w") as f:
            f.write(text)
        start = time.monotonic()
        try:
            proc = subprocess.run([binary, name + ".zan"], cwd=tmp, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL, timeout=3 * limit + 30)
            code = proc.returncode
        except subprocess.TimeoutExpired:
            code = "hung"
        wall = time.monotonic() - start
        try:
            with open(os.path.join(tmp, "tim.lst")) as f:
                fields = f.readline().split()
        except OSError:
            fields = []
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    return code, wall, fields[-14:] if len(fields) >= 15 else None


def judge(record, known, code):
    """'solved', 'unsolved' or 'WRONG' (a claim the known value contradicts), or 'crash'."""
    if record is None or code == "hung" or (isinstance(code, int) and (code < 0 or code > 1)):
        return "crash"
    lower, upper, mstat = float(record[4]), float(record[5]), int(record[7])
    if known == "infeasible":
        return "solved" if mstat == 2 else ("WRONG" if mstat in (1, 4) else "unsolved")
    if known is None:
        return "solved" if mstat in (1, 2) else "unsolved"
    tol = max(1e-6, 1e-4 * abs(known))
    if mstat == 2 or lower > known + tol or upper < known - tol:
        return "WRONG"
    return "solved" if mstat == 1 else "unsolved"


def sgm(values, shift=1.0):
    if not values:
        return float("nan")
    return math.exp(sum(math.log(v + shift) for v in values) / len(values)) - shift


def bench_dir(binaries, folder, names, limit, jobs, options, optima):
    paths = sorted(os.path.join(folder, f) for f in os.listdir(folder) if f.endswith(".zan"))
    if names:
        paths = [p for p in paths if os.path.basename(p)[:-4] in names]
    tasks = [(b, p) for p in paths for b in binaries]
    with cf.ThreadPoolExecutor(jobs) as pool:
        done = dict(zip(tasks, pool.map(lambda t: run_file(t[0], t[1], limit, options), tasks)))
    head = f"{'model':<16}"
    for i, _ in enumerate(binaries):
        tag = "" if len(binaries) == 1 else ("old " if i == 0 else "new ")
        head += f" {tag + 'verdict':>12}{'nodes':>8}{'cpu':>8}{'lower':>14}{'upper':>14}"
    print(head)
    verdicts = {b: {} for b in binaries}
    cpus = {b: {} for b in binaries}
    for p in paths:
        name = os.path.basename(p)[:-4]
        known = optima.get(name)
        row = f"{name:<16}"
        for b in binaries:
            code, wall, rec = done[(b, p)]
            v = judge(rec, known, code)
            verdicts[b][name] = v
            cpu = float(rec[12]) if rec else limit
            cpus[b][name] = cpu if v == "solved" else limit
            if rec:
                row += f" {v:>12}{rec[9]:>8}{cpu:>8.2f}{float(rec[4]):>14.6g}{float(rec[5]):>14.6g}"
            else:
                row += f" {v:>12}{'-':>8}{wall:>8.2f}{'-':>14}{'-':>14}  (exit {code})"
        print(row)
    both = [n for n in verdicts[binaries[0]]
            if all(verdicts[b][n] == "solved" for b in binaries)]
    for i, b in enumerate(binaries):
        v = verdicts[b]
        solved = sum(1 for x in v.values() if x == "solved")
        wrong = sum(1 for x in v.values() if x == "WRONG")
        crash = sum(1 for x in v.values() if x == "crash")
        label = b if len(binaries) == 1 else ("old " if i == 0 else "new ") + b
        print(f"{label}: solved {solved}/{len(v)} wrong {wrong} crash {crash}"
              f" sgm_cpu {sgm(list(cpus[b].values())):.2f}"
              f" sgm_cpu_on_{len(both)}_solved_by_all {sgm([cpus[b][n] for n in both]):.2f}")
    return any(x in ("WRONG", "crash") for b in binaries for x in verdicts[b].values())


def take(argv, flag, default=None):
    if flag in argv:
        i = argv.index(flag)
        value = argv[i + 1]
        del argv[i:i + 2]
        return value
    return default


def main(argv):
    argv = list(argv)
    folder = take(argv, "--dir")
    if folder is not None:
        limit = float(take(argv, "--time", "60"))
        jobs = int(take(argv, "--jobs", "3"))
        options = take(argv, "--options", "")
        other = take(argv, "--compare")
        optima = read_optima(take(argv, "--optima"))
        binary, names = find_binary(argv)
        binaries = [os.path.abspath(binary)]
        if other:
            binaries = [os.path.abspath(other), os.path.abspath(binary)]
        sys.exit(1 if bench_dir(binaries, folder, names, limit, jobs, options, optima) else 0)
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
