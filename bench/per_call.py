#!/usr/bin/env python3
"""Instructions per text of every workload of the lean harness (kgc_bench_lean, plain loops) and of
the placed workloads of the count harness (kgc_bench_count), for this build and, with --before, for
another build's harnesses in the same run: callgrind counts only the measured loop, and counts the
same in every run.

    python3 bench/per_call.py --lean build/bench/kgc_bench_lean --count build/bench/kgc_bench_count
    python3 bench/per_call.py ... --before-lean /tmp/old/build/bench/kgc_bench_lean \\
        --before-count /tmp/old/build/bench/kgc_bench_count
"""

import argparse
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run import instructions_per_item  # noqa: E402

# The count harness's workloads whose texts the allocation-free forms make.
COUNT_WORKLOADS = ("dataspace_placed", "buffer_usage_placed", "single_values", "dataspace_flags",
                   "dataspace_unnamed_flags", "buffer_usage_flags", "transform_flags", "to_hex_string")


def entries(harness, workloads=None):
    listed = subprocess.run([harness, "--list"], check=True, capture_output=True, text=True).stdout
    rows = [tuple(line.split("\t")) for line in listed.splitlines() if line]
    return [row for row in rows if workloads is None or row[0] in workloads]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--lean", required=True)
    parser.add_argument("--count", required=True)
    parser.add_argument("--before-lean")
    parser.add_argument("--before-count")
    parser.add_argument("--runs", type=int, default=200)
    args = parser.parse_args()

    builds = [("now", args.lean, args.count)]
    if args.before_lean and args.before_count:
        builds.insert(0, ("before", args.before_lean, args.before_count))
    print(f"instructions per text, callgrind, {args.runs} runs of each workload")
    print("| harness | workload | implementation | " + " | ".join(name for name, _, _ in builds) +
          (" | now - before | now / before |" if len(builds) == 2 else " |"))
    print("|---|---|---|" + "---|" * (len(builds) + (2 if len(builds) == 2 else 0)))
    for harness, index, workloads in (("lean", 1, None), ("count", 2, COUNT_WORKLOADS)):
        # What every build has: an implementation added since the other build has no before.
        common = set.intersection(*(set(entries(build[index], workloads)) for build in builds))
        for workload, impl in (entry for entry in entries(builds[-1][index], workloads) if entry in common):
            counts = [instructions_per_item(build[index], workload, impl, args.runs) for build in builds]
            cells = " | ".join(f"{n:.1f}" for n in counts)
            if len(counts) == 2:
                cells += f" | {counts[1] - counts[0]:+.1f} | {counts[1] / counts[0]:.3f}"
            print(f"| {harness} | {workload} | {impl} | {cells} |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
