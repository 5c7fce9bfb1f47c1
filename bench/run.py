#!/usr/bin/env python3
"""Measures every workload under each implementation and prints the tables of bench/README.md.

Hot: medians of several Google Benchmark repetitions, in nanoseconds per rendered item. Cold: one
item per iteration after writing a buffer larger than the last-level cache (median ns per item).
Ir: callgrind instructions per item (only the measured loop is counted); they do not move with the
machine's load, so they are the figures to compare across runs. Every ratio is computed within this
one run. Sizes: the shared object's .text and .rodata, from `size -A`.

    python3 bench/run.py --bench build/bench/kgc_bench --count build/bench/kgc_bench_count \
        --library build/korvane.hardware.graphics.common@1.0.so
or, from a build configured with the benchmarks:
    cmake --build build --target bench-report
"""

import argparse
import json
import re
import shutil
import subprocess
import sys
import tempfile


def median_times(bench, repetitions, min_time):
    out = subprocess.run(
        [bench, f"--benchmark_repetitions={repetitions}", f"--benchmark_min_time={min_time}",
         "--benchmark_report_aggregates_only=true", "--benchmark_format=json"],
        check=True, capture_output=True, text=True).stdout
    times = {}
    for entry in json.loads(out)["benchmarks"]:
        if entry.get("aggregate_name") != "median":
            continue
        name = re.sub(r"/(iterations:\d+|manual_time)", "", entry["run_name"])
        scale = {"ns": 1, "us": 1e3, "ms": 1e6}[entry["time_unit"]]
        items = round(entry["items_per_second"] * entry["real_time"] * scale / 1e9)
        times[name] = entry["real_time"] * scale / max(items, 1)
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


def section_sizes(library):
    out = subprocess.run(["size", "-A", library], check=True, capture_output=True, text=True).stdout
    sizes = {}
    for line in out.splitlines():
        fields = line.split()
        if len(fields) >= 2 and fields[0] in (".text", ".rodata"):
            sizes[fields[0]] = int(fields[1])
    return sizes


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bench", required=True, help="path of kgc_bench")
    parser.add_argument("--count", required=True, help="path of kgc_bench_count")
    parser.add_argument("--library", help="path of the shared object, for its section sizes")
    parser.add_argument("--repetitions", type=int, default=9)
    parser.add_argument("--min-time", type=float, default=0.2, help="seconds per hot repetition")
    parser.add_argument("--callgrind-runs", type=int, default=200)
    parser.add_argument("--no-callgrind", action="store_true")
    args = parser.parse_args()

    times = median_times(args.bench, args.repetitions, args.min_time)
    listing = subprocess.run([args.count, "--list"], check=True, capture_output=True, text=True).stdout
    pairs = [tuple(line.split("\t")) for line in listing.splitlines()]
    use_callgrind = not args.no_callgrind and shutil.which("valgrind")

    print("| workload | implementation | hot ns | cold ns | Ir | Ir / library Ir |")
    print("|---|---|---|---|---|---|")
    library_ir = {}
    for workload, impl in pairs:
        hot = times.get(f"{workload}/{impl}")
        cold = times.get(f"cold/{workload}/{impl}")
        ir = instructions_per_item(args.count, workload, impl, args.callgrind_runs) if use_callgrind else None
        if impl == "library":
            library_ir[workload] = ir
        ratio = f"{ir / library_ir[workload]:.2f}x" if ir and library_ir.get(workload) else "-"
        hot_text = f"{hot:.1f}" if hot is not None else "-"
        cold_text = f"{cold:.0f}" if cold is not None else "-"
        ir_text = f"{ir:.0f}" if ir else "-"
        print(f"| {workload} | {impl} | {hot_text} | {cold_text} | {ir_text} | {ratio} |")
    print(f"\nhot ns: median of {args.repetitions} repetitions, per item; cold ns: median over one item per "
          f"iteration after evicting the caches; Ir: callgrind instructions per item "
          f"({args.callgrind_runs} runs of each workload).")
    if args.library:
        sizes = section_sizes(args.library)
        print(f"\nShared object: .text {sizes.get('.text', 0):,} bytes, .rodata {sizes.get('.rodata', 0):,} bytes.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
