#!/usr/bin/env python3
"""Measures every workload under the library, the baseline and the floor, and prints one table.

Times are medians of several Google Benchmark repetitions, in nanoseconds per rendered item.
Instruction counts come from callgrind (only the measured loop is counted), per item; they do not
move with the machine's load, so they are the figures to compare across runs.

    python3 bench/run.py --bench build/bench/kgc_bench --count build/bench/kgc_bench_count
or, from a build configured with -DKGC_BUILD_BENCH=ON:
    cmake --build build --target bench-report
"""

import argparse
import json
import re
import shutil
import subprocess
import sys
import tempfile

IMPLS = ("library", "baseline", "floor")


def median_times(bench, repetitions, min_time):
    out = subprocess.run(
        [bench, f"--benchmark_repetitions={repetitions}", f"--benchmark_min_time={min_time}",
         "--benchmark_report_aggregates_only=true", "--benchmark_format=json"],
        check=True, capture_output=True, text=True).stdout
    times = {}
    for entry in json.loads(out)["benchmarks"]:
        if entry.get("aggregate_name") != "median":
            continue
        workload, impl = entry["run_name"].split("/")
        ns_per_run = entry["real_time"] * {"ns": 1, "us": 1e3, "ms": 1e6}[entry["time_unit"]]
        items = entry["items_per_second"] * entry["real_time"] / 1e9 if entry["time_unit"] == "ns" else None
        times[(workload, impl)] = (ns_per_run, items)
    return times


def instructions_per_item(count, workload, impl, runs):
    with tempfile.NamedTemporaryFile(suffix=".callgrind") as out:
        result = subprocess.run(
            ["valgrind", "--tool=callgrind", f"--callgrind-out-file={out.name}",
             "--toggle-collect=measuredRuns*", count, workload, impl, str(runs)],
            check=True, capture_output=True, text=True)
        collected = re.search(r"Collected : (\d+)", result.stderr)
        items = re.search(r"items=(\d+)", result.stdout)
        return int(collected.group(1)) / (int(items.group(1)) * runs)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bench", required=True, help="path of kgc_bench")
    parser.add_argument("--count", required=True, help="path of kgc_bench_count")
    parser.add_argument("--repetitions", type=int, default=9)
    parser.add_argument("--min-time", type=float, default=0.2, help="seconds per repetition")
    parser.add_argument("--callgrind-runs", type=int, default=200)
    parser.add_argument("--no-callgrind", action="store_true")
    args = parser.parse_args()

    raw = median_times(args.bench, args.repetitions, args.min_time)
    workloads = list(dict.fromkeys(w for w, _ in raw))
    use_callgrind = not args.no_callgrind and shutil.which("valgrind")

    header = ("workload", "library ns", "baseline ns", "floor ns", "baseline/library", "library/floor",
              "library Ir", "baseline Ir", "floor Ir", "baseline/library Ir", "library/floor Ir")
    rows = []
    for workload in workloads:
        ns = {}
        for impl in IMPLS:
            per_run, items = raw[(workload, impl)]
            ns[impl] = per_run / round(items)
        ir = {impl: instructions_per_item(args.count, workload, impl, args.callgrind_runs) for impl in IMPLS} \
            if use_callgrind else {}
        row = [workload, f"{ns['library']:.1f}", f"{ns['baseline']:.1f}", f"{ns['floor']:.1f}",
               f"{ns['baseline'] / ns['library']:.1f}x", f"{ns['library'] / ns['floor']:.2f}x"]
        if ir:
            row += [f"{ir['library']:.0f}", f"{ir['baseline']:.0f}", f"{ir['floor']:.0f}",
                    f"{ir['baseline'] / ir['library']:.1f}x", f"{ir['library'] / ir['floor']:.2f}x"]
        else:
            row += ["-"] * 5
        rows.append(row)

    print("| " + " | ".join(header) + " |")
    print("|" + "|".join("---" for _ in header) + "|")
    for row in rows:
        print("| " + " | ".join(row) + " |")
    print(f"\nns: median of {args.repetitions} repetitions, per item; Ir: callgrind instructions per item "
          f"({args.callgrind_runs} runs of each workload).")
    return 0


if __name__ == "__main__":
    sys.exit(main())
