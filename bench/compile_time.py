#!/usr/bin/env python3
"""What the public headers cost a consumer's build: each translation unit of bench/compile_cost,
compiled as a consumer would (-O2 -c), against the unit that uses only what it is measured against.

The units are compiled in turn, round after round, so that a change in the machine's load falls on
all of them alike; the time of a unit is the least CPU time (user and system) of its rounds, since
the machine's other work only ever adds to it. A unit that others are measured against includes
none of the package's headers, so with --before it is compiled once a round for both trees.

    python3 bench/compile_time.py                       # g++, -std=c++17
    python3 bench/compile_time.py --cxx clang++-16 --flags='-std=c++20 -stdlib=libc++ -fexperimental-library' --units format
    python3 bench/compile_time.py --before /tmp/old/include   # another tree's headers, in the same rounds
"""

import argparse
import os
import resource
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
UNITS = os.path.join(HERE, "compile_cost")

# Each measured unit, and the unit it is compared with.
GROUPS = {
    "text": [("types", "string"), ("text_include", "string"), ("text_one", "string"), ("text_all", "string")],
    "fmt": [("fmt_h", "fmt_alone")],
    "format": [("format_h", "format_alone")],
}


def cpu_seconds(command):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run(command, check=True)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cxx", default="g++")
    parser.add_argument("--flags", default="-std=c++17", help="the standard and any other flags")
    parser.add_argument("--include", default=os.path.join(ROOT, "include"))
    parser.add_argument("--units", default="text,fmt", help="groups: " + ", ".join(GROUPS))
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--before", help="the include folder of an earlier tree, measured in the same rounds")
    args = parser.parse_args()

    pairs = [pair for group in args.units.split(",") for pair in GROUPS[group]]
    names = sorted({name for pair in pairs for name in pair})
    # A reference unit includes none of the package's headers: it is the same unit in every tree,
    # compiled once a round and shared, so that both columns are divided by the same time.
    references = {reference for _, reference in pairs}
    trees = {"now": args.include}
    if args.before:
        trees["before"] = args.before

    def measured(tree, name):
        return ("now", name) if name in references else (tree, name)

    times = {measured(tree, name): [] for name in names for tree in trees}
    sizes = {}
    with tempfile.TemporaryDirectory() as scratch:
        for _ in range(args.rounds):
            for tree, name in times:
                output = os.path.join(scratch, tree + "-" + name + ".o")
                command = [args.cxx, *args.flags.split(), "-O2", "-I", trees[tree], "-c",
                           os.path.join(UNITS, name + ".cpp"), "-o", output]
                times[(tree, name)].append(cpu_seconds(command))
                sizes[(tree, name)] = os.path.getsize(output)

    least = {key: min(values) for key, values in times.items()}
    print(f"{args.cxx} {args.flags} -O2, least CPU seconds of {args.rounds} rounds")
    columns = [tree for tree in ("before", "now") if tree in trees]
    print("| unit | against | " + " | ".join(f"{tree}: seconds | ratio | object bytes" for tree in columns) + " |")
    print("|---|---|" + "---|---|---|" * len(columns))
    for unit, reference in pairs:
        cells = []
        for tree in columns:
            time, against = least[measured(tree, unit)], least[measured(tree, reference)]
            cells.append(f"{time:.2f} (against {against:.2f}) | {time / against:.2f}x | "
                         f"{sizes[measured(tree, unit)]}")
        print(f"| {unit} | {reference} | " + " | ".join(cells) + " |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
