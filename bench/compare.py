#!/usr/bin/env python3
"""Before/after comparison of the benchmarks of two build folders.

Runs the engine, lookup, repair, salvage, corrections, jet and convert
benchmarks of BEFORE and AFTER alternately (before, after, before, after ...)
RUNS times each, reads the utility's own figures from what they print, and
prints the median of each figure for both builds with the change in percent.
Alternating spreads the machine's slow and fast moments over both builds.

GLF_BENCH_SCALE (default 1) multiplies every benchmark's size (rows,
customers, invoices) and the sample shop the corrections run on, for figures
well above the timer's noise.

usage: bench/compare.py BEFORE_BUILD AFTER_BUILD [RUNS] [WORK_FOLDER]
"""
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

# (name, arguments after the program, patterns giving (label, value)).
# "{n:N}" is a size: N times GLF_BENCH_SCALE.
BENCHES = [
    ("engine_bench", ["{n:50000}"],
     [r"^(.*?)\s+engine\s+([\d.]+) s"]),
    ("lookup_bench", [],
     [r"^SELECT .*?\s+glfdb\s+([\d.]+) s"]),
    ("repair_bench", ["{n:5000}"],
     [r"^(repair command \(ours\)):\s+([\d.]+) s"]),
    ("salvage_bench", ["{n:5000}", "{n:5000}"],
     [r"^(salvage): ([\d.]+) s", r"^(salvage peak memory): ([\d.]+) MB"]),
    ("corrections_bench", ["{healthy}", "{damaged}", "chains"],
     [r"^(\S+\s+whole chain)\s+([\d.]+)"]),
    ("jet_bench", ["5"],
     [r"^\s+(glfdb import-jet)\s+([\d.]+) ms"]),
    ("convert_bench", ["{n:20000}", "{n:1000}"],
     [r"^(record copier) / .*?\s+copier\s+([\d.]+) s",
      r"^(32-bit conversion) / .*?\s+ours\s+([\d.]+) s"]),
]


def figures(text, patterns):
    """The (label, value) pairs of one run, in order; a repeated label gets
    its occurrence number."""
    out, seen = [], {}
    for line in text.splitlines():
        for p in patterns:
            m = re.match(p, line)
            if not m or m.lastindex is None:
                continue
            if m.lastindex == 1:  # a line whose figure has no label
                label, value = "indexed lookup", m.group(1)
            else:
                label, value = m.group(1).strip(), m.group(2)
            seen[label] = seen.get(label, 0) + 1
            if seen[label] > 1:
                label += f" #{seen[label]}"
            out.append((label, float(value)))
    return out


def main():
    if len(sys.argv) < 3:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    builds = {"before": sys.argv[1], "after": sys.argv[2]}
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    work = sys.argv[4] if len(sys.argv) > 4 else tempfile.mkdtemp(
        prefix="glf-bench-")
    healthy, damaged = os.path.join(work, "healthy"), os.path.join(
        work, "damaged")
    scale = int(os.environ.get("GLF_BENCH_SCALE", "1"))

    def expand(arg):
        m = re.fullmatch(r"\{n:(\d+)\}", arg)
        if m:
            return str(int(m.group(1)) * scale)
        return arg.format(healthy=healthy, damaged=damaged)

    glfdb = os.path.join(builds["after"], "src/tools/glfdb")
    for folder, damage in ((healthy, []), (damaged, [
            "--damage", "nulls,history,prices,ids,sources"])):
        if not os.path.isdir(folder):
            subprocess.run([glfdb, "sample", folder, "--customers",
                            str(5000 * scale),
                            "--format", "32"] + damage, check=True,
                           stdout=subprocess.DEVNULL)
    print(f"medians of {runs} alternating runs at scale {scale}; before "
          f"{builds['before']}, after {builds['after']}")
    print(f"{'benchmark':<18} {'figure':<44} {'before':>10} {'after':>10} "
          f"{'change':>8}")
    for name, args, patterns in BENCHES:
        args = [expand(a) for a in args]
        values = {"before": {}, "after": {}}
        order = []
        for _ in range(runs):
            for which in ("before", "after"):
                program = os.path.join(builds[which], "bench", name)
                done = subprocess.run([program] + args, cwd=work,
                                      capture_output=True, text=True)
                for label, value in figures(done.stdout + done.stderr,
                                            patterns):
                    if label not in order:
                        order.append(label)
                    values[which].setdefault(label, []).append(value)
        for label in order:
            b = values["before"].get(label)
            a = values["after"].get(label)
            if not b or not a:
                print(f"{name:<18} {label:<44} {'-':>10} {'-':>10}")
                continue
            mb, ma = statistics.median(b), statistics.median(a)
            change = (ma - mb) / mb * 100 if mb else 0.0
            print(f"{name:<18} {label[:44]:<44} {mb:>10.4g} {ma:>10.4g} "
                  f"{change:>+7.1f}%")
    if len(sys.argv) <= 4:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
