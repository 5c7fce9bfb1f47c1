#!/usr/bin/env python3
"""What the public headers cost a consumer's build: each translation unit of bench/compile_cost,
compiled as a consumer would (-O2 -c), against the unit that uses only what it is measured against.

Two measures, side by side:

- CPU time (user and system of the compiler and the assembler). The units are compiled in turn,
  A B A B, round after round, so that a change in the machine's load falls on all of them alike;
  a unit's time is the median of its rounds, and its ratio the median of the ratios of the rounds.
- Instructions (callgrind over the compiler driver and every process it starts), which do not move
  from run to run: one compile of each unit, with --instructions (valgrind needed; slow).

    python3 bench/compile_time.py                       # g++, -std=c++17
    python3 bench/compile_time.py --instructions        # and the instruction counts
    python3 bench/compile_time.py --cxx clang++-16 --flags='-std=c++20 -stdlib=libc++ -fexperimental-library' --units format
    python3 bench/compile_time.py --before /tmp/old/include   # another tree's headers, in the same rounds
"""

import argparse
import os
import re
import resource
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
UNITS = os.path.join(HERE, "compile_cost")

# Each measured unit, and the unit it is compared with.
GROUPS = {
    "text": [("types", "string"), ("text_include", "string"), ("text_one", "string"), ("text_all", "string")],
    "fmt": [("fmt_h", "fmt_fixed_text"), ("fmt_h_widths", "fmt_fixed_text_widths"), ("fmt_fixed_text", "fmt_alone")],
    "format": [("format_h", "format_alone")],
}


def compile_command(args, include, name, output):
    return [args.cxx, *args.flags.split(), "-O2", "-I", include, "-c", os.path.join(UNITS, name + ".cpp"), "-o", output]


def cpu_seconds(command):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run(command, check=True)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def instructions(command):
    """The instructions of the compiler driver and of every process it starts."""
    result = subprocess.run(["valgrind", "--tool=callgrind", "--trace-children=yes", "--callgrind-out-file=/dev/null",
                             *command], check=True, stderr=subprocess.PIPE, text=True)
    counts = [int(n.replace(",", "")) for n in re.findall(r"Collected : ([\d,]+)", result.stderr)]
    if not counts:
        raise SystemExit("callgrind reported no instruction count:\n" + result.stderr)
    return sum(counts)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cxx", default="g++")
    parser.add_argument("--flags", default="-std=c++17", help="the standard and any other flags")
    parser.add_argument("--include", default=os.path.join(ROOT, "include"))
    parser.add_argument("--units", default="text,fmt", help="groups: " + ", ".join(GROUPS))
    parser.add_argument("--rounds", type=int, default=9)
    parser.add_argument("--before", help="the include folder of an earlier tree, measured in the same rounds")
    parser.add_argument("--instructions", action="store_true", help="also count instructions under callgrind")
    args = parser.parse_args()

    pairs = [pair for group in args.units.split(",") for pair in GROUPS[group]]
    names = sorted({name for pair in pairs for name in pair})
    # A unit that includes none of the package's headers is the same in every tree: compiled once a
    # round and shared, so that both columns are divided by the same time.
    own = {name for name in names if "#include <korvane/" in open(os.path.join(UNITS, name + ".cpp")).read()}
    trees = {"now": args.include}
    if args.before:
        trees["before"] = args.before

    def measured(tree, name):
        return (tree, name) if name in own else ("now", name)

    keys = sorted({measured(tree, name) for name in names for tree in trees})
    times = {key: [] for key in keys}
    counts = {}
    with tempfile.TemporaryDirectory() as scratch:
        def command(key):
            return compile_command(args, trees[key[0]], key[1], os.path.join(scratch, key[0] + "-" + key[1] + ".o"))

        for _ in range(args.rounds):
            for key in keys:
                times[key].append(cpu_seconds(command(key)))
        if args.instructions:
            for key in keys:
                counts[key] = instructions(command(key))

    def ratio(tree, unit, reference):
        a, b = times[measured(tree, unit)], times[measured(tree, reference)]
        return statistics.median(x / y for x, y in zip(a, b))

    print(f"{args.cxx} {args.flags} -O2: median CPU seconds of {args.rounds} alternating rounds"
          + (", and instructions of one compile" if args.instructions else ""))
    columns = [tree for tree in ("before", "now") if tree in trees]
    header = "| unit | against | " + " | ".join(
        f"{tree}: seconds | ratio" + (" | instructions | ratio" if args.instructions else "") for tree in columns)
    print(header + " |")
    print("|---|---|" + ("---|---|" * (2 if args.instructions else 1)) * len(columns))
    for unit, reference in pairs:
        cells = []
        for tree in columns:
            time = statistics.median(times[measured(tree, unit)])
            against = statistics.median(times[measured(tree, reference)])
            cell = f"{time:.2f} (against {against:.2f}) | {ratio(tree, unit, reference):.2f}x"
            if args.instructions:
                n, m = counts[measured(tree, unit)], counts[measured(tree, reference)]
                cell += f" | {n / 1e6:.0f}M (against {m / 1e6:.0f}M) | {n / m:.2f}x"
            cells.append(cell)
        print(f"| {unit} | {reference} | " + " | ".join(cells) + " |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
