#!/usr/bin/env python3
"""Measures the gfxcommon command as a process, side by side with the tools a user would otherwise
pipe a log through, in one run, as ratios of medians.

Three logs of --count lines, most of whose lines carry other `key=value` pairs, as real logs do:

- `sparse`: one line in eight carries known keys; `annotate` against `mawk '{print}'`;
- `dense`: every line carries four known keys; `annotate` against `mawk '{print}'`;
- `keyless`: no known key at all; `annotate` against the floor of a filter (kgc_bench_floor: 256 KiB
  reads into a page-aligned block, an SSE2 scan for '=' and ':', the blocks written unchanged);
- `random`: four known keys on every line whose values rarely repeat (`format` of 0-65535, `usage`
  of 64 random bits, `dataspace` of 31, `transform` of 0-15), so nearly every value takes a label
  made anew; against `mawk '{print}'`;
- `json`: the dense log's values as JSON objects, one a line, which annotate keeps JSON; against
  annotate of the dense log itself;
- `table`: the dense log's values as one table split by '|' under one header row, each row labelled
  at its end; against annotate of the dense log itself.

annotate runs on each scan path --paths names (GFXCOMMON_SIMD=avx2, sse2, neon or portable; by default
avx2 and sse2).
With --instructions, each annotate run is also counted under callgrind on the first 100,000 lines
of its log: instructions per line, the cost of an empty input taken off.

And `decode dataspace -` on one number per line, against `mawk '{print}'` and against the library's
own cost of rendering the same values (kgc_bench_lines).

The commands of each comparison run in turn, A B A B, --repeat times each, after one warm-up run of
each (the file is then in the page cache). Each reads the file on standard input and writes to
/dev/null. A time is the process's user and system CPU time and its peak memory its maximum resident
size (GNU time, /usr/bin/time, runs each command to report it); the tables show medians.

    python3 bench/command.py --gfxcommon build/tools/gfxcommon/gfxcommon \
        --lines build/bench/kgc_bench_lines --floor build/bench/kgc_bench_floor [--instructions]
"""

import argparse
import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

DATASPACES = [0x8810000, 0x8410000, 0x18810000, 0x10c10000, 0x8c20000, 0x10c20000, 0x94a0000, 0x88a0000, 0x90b0000,
              0x8c60000, 0x9c60000, 0x201, 0x0, 0x0fc10000, 0x88b0000]
USAGES = [0x933, 0x133, 0x300, 0x20322, 0x0, 0xffff000000000100, 0x900]
FORMATS = [1, 2, 3, 4, 0x23, 0x22, 0x32315659, 0x2b, 7]
TRANSFORMS = [0, 1, 2, 4, 7]


def generate(path, kind, lines):
    """A log in a compositor's shape: a time, a component and its message of `key=value` pairs."""
    rng = random.Random(2026)
    with open(path, "w") as out:
        chunk = []
        for i in range(lines):
            stamp = f"{12 + i // 3_600_000 % 12:02d}:{i // 60_000 % 60:02d}:{i // 1000 % 60:02d}.{i % 1000:03d}"
            if kind == "decode":
                chunk.append(hex(rng.choice(DATASPACES)) + "\n")
            elif kind == "random":
                chunk.append(f"{stamp} compositor[812]: layer={i % 97} format={rng.randrange(65536)} "
                             f"usage={rng.getrandbits(64):#x} dataspace={rng.getrandbits(31):#x} "
                             f"transform={rng.randrange(16)} visible=1 z={rng.randrange(1000)}\n")
            elif kind == "table":
                if i == 0:
                    chunk.append("time         | layer | dataspace  | usage  | format | transform | visible\n")
                chunk.append(f"{stamp} | {i % 97:5} | {hex(rng.choice(DATASPACES)):10} | {hex(rng.choice(USAGES)):6} | "
                             f"{rng.choice(FORMATS):6} | {rng.choice(TRANSFORMS):9} | 1\n")
            elif kind == "json":
                chunk.append(f'{{"time": "{stamp}", "component": "compositor", "layer": {i % 97}, '
                             f'"dataspace": {rng.choice(DATASPACES)}, "usage": {rng.choice(USAGES)}, '
                             f'"format": {rng.choice(FORMATS)}, "transform": {rng.choice(TRANSFORMS)}, '
                             f'"visible": true}}\n')
            elif kind == "dense" or (kind == "sparse" and i % 8 == 0):
                chunk.append(f"{stamp} compositor[812]: layer={i % 97} dataspace={hex(rng.choice(DATASPACES))} "
                             f"usage={hex(rng.choice(USAGES))} format={rng.choice(FORMATS)} "
                             f"transform={rng.choice(TRANSFORMS)} visible=1\n")
            else:
                chunk.append(f"{stamp} scheduler[77]: frame={i} latency={rng.random() * 16:.3f}ms "
                             f"queue={i % 5} vsync=on\n")
            if len(chunk) == 100000:
                out.writelines(chunk)
                chunk = []
        out.writelines(chunk)


def split_environment(args):
    """"env NAME=VALUE ... COMMAND" as the environment to run COMMAND in, and COMMAND: the settings are
    given to the process itself, so that no run of `env` is timed or counted as the command's."""
    environment = dict(os.environ)
    while args[0] == "env" or "=" in args[0]:
        if args[0] != "env":
            name, value = args[0].split("=", 1)
            environment[name] = value
        args = args[1:]
    return environment, args


def run_once(args, stdin_path, report):
    """The CPU seconds and the peak resident kilobytes of one run. The command runs under GNU time,
    which reports its peak memory (a child of this process would start at Python's); its CPU time is
    what wait4() gives for GNU time and the command it waited for, to the microsecond."""
    environment, args = split_environment(args)
    with open(stdin_path, "rb") as stdin, open(os.devnull, "wb") as stdout:
        process = subprocess.Popen(["/usr/bin/time", "-o", report, "-f", "%x %M"] + args, stdin=stdin, stdout=stdout,
                                   stderr=subprocess.DEVNULL, env=environment)
        _, _, usage = os.wait4(process.pid, 0)
    with open(report) as figures:
        status, peak = figures.read().split()[-2:]
    if status != "0":
        raise RuntimeError(f"{args} failed with status {status}")
    return usage.ru_utime + usage.ru_stime, int(peak)


def side_by_side(a, b, stdin_path, repeat, report, b_stdin_path=None):
    """Medians of A and B, run in turn (B on its own input, if it is given one); and the median of
    the ratios pair by pair."""
    b_stdin_path = b_stdin_path or stdin_path
    run_once(a, stdin_path, report)
    run_once(b, b_stdin_path, report)
    runs_a, runs_b = [], []
    for _ in range(repeat):
        runs_a.append(run_once(a, stdin_path, report))
        runs_b.append(run_once(b, b_stdin_path, report))
    ratio = statistics.median(x[0] / max(y[0], 1e-6) for x, y in zip(runs_a, runs_b))
    median = lambda runs: (statistics.median(r[0] for r in runs), max(r[1] for r in runs))
    return median(runs_a), median(runs_b), ratio


def instructions_per_line(args, path, lines):
    """Callgrind's count of the instructions `args` runs on the first `lines` lines of `path`, less
    its count on an empty input, per line."""
    environment, args = split_environment(args)

    def collected(stdin_path):
        with open(stdin_path, "rb") as stdin:
            report = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] + args,
                                    stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=True,
                                    text=True, env=environment).stderr
        return int(re.search(r"Collected : (\d+)", report).group(1))
    with tempfile.TemporaryDirectory() as work:
        head = os.path.join(work, "head.log")
        with open(path, "rb") as source, open(head, "wb") as out:
            for _, line in zip(range(lines), source):
                out.write(line)
        return (collected(head) - collected(os.devnull)) / lines


def library_ns_per_line(lines_tool, args):
    out = subprocess.run([lines_tool] + args, check=True, capture_output=True, text=True).stdout
    return float(re.search(r"ns_per_line=([\d.]+)", out).group(1))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--gfxcommon", required=True)
    parser.add_argument("--lines", required=True, help="path of kgc_bench_lines")
    parser.add_argument("--floor", required=True, help="path of kgc_bench_floor")
    parser.add_argument("--count", type=int, default=1_000_000, help="lines per generated input")
    parser.add_argument("--repeat", type=int, default=7)
    parser.add_argument("--instructions", action="store_true", help="count instructions per line under callgrind")
    parser.add_argument("--paths", default="avx2,sse2", help="annotate's scan paths to measure")
    args = parser.parse_args()

    gfx = args.gfxcommon
    # mawk by name, which every Debian system has: `awk` is whichever awk the alternatives point to,
    # which moves every ratio, so it is used only where mawk is missing, and said.
    awk_name = "mawk" if shutil.which("mawk") else "awk"
    if awk_name != "mawk":
        print("no mawk here: the ratios are against `awk`, whichever awk that is", file=sys.stderr)
    awk = [awk_name, "{print}"]
    rows, ratios = [], []
    with tempfile.TemporaryDirectory() as work:
        paths = {}
        for kind in ("sparse", "dense", "keyless", "random", "json", "table", "decode"):
            paths[kind] = os.path.join(work, f"{kind}.log")
            generate(paths[kind], kind, args.count)

        def compare(kind, label_a, a, label_b, b, goal, b_kind=None):
            (seconds_a, peak_a), (seconds_b, peak_b), ratio = side_by_side(
                a, b, paths[kind], args.repeat, os.path.join(work, "time.txt"), b_kind and paths[b_kind])
            rows.extend([(label_a, kind, seconds_a, peak_a), (label_b, b_kind or kind, seconds_b, peak_b)])
            instructions = instructions_per_line(a, paths[kind], 100_000) if args.instructions else None
            ratios.append((f"{label_a} / {label_b}, {kind} log", ratio, goal, instructions))
            return seconds_a

        # The goals: a ratio and instructions a line; the portable path's are 1.1 times its figures
        # before it was made plain C++ throughout.
        goals = {"avx2": {"sparse": "0.45; 250", "dense": "1.1; 850", "keyless": "1.0; 131", "random": "2.3; 2,400"},
                 "sse2": {"sparse": "; 340", "dense": "; 1,000", "keyless": "; 220", "random": "; 2,550"},
                 "neon": {"sparse": "", "dense": "", "keyless": "", "random": ""},
                 "portable": {"sparse": "; 1,141", "dense": "; 2,846", "keyless": "; 883", "random": "; 4,830"}}
        for path in args.paths.split(","):
            annotate = ["env", f"GFXCOMMON_SIMD={path}", gfx, "annotate"]
            label = f"gfxcommon annotate ({path})"
            for kind in ("sparse", "dense", "random"):
                compare(kind, label, annotate, f"{awk_name} '{{print}}'", awk, goals[path][kind])
            compare("keyless", label, annotate, "floor", [args.floor], goals[path]["keyless"])
            compare("json", label, annotate, label + " of the dense log", annotate, "2", b_kind="dense")
            compare("table", label, annotate, label + " of the dense log", annotate, "2", b_kind="dense")
        # What no filter can go below on the sparse log, against awk: a bound on its ratio.
        compare("sparse", "floor", [args.floor], f"{awk_name} '{{print}}'", awk, "")
        decode = compare("decode", "gfxcommon decode dataspace -", [gfx, "decode", "dataspace", "-"],
                         f"{awk_name} '{{print}}'", awk, "")
        library = library_ns_per_line(args.lines, ["decode", "dataspace", paths["decode"]])

    print(f"{args.count:,} lines per log, {args.repeat} alternating runs of each command after a warm-up, "
          "output to /dev/null; medians of CPU time\n")
    print("| command | log | CPU seconds | peak memory |")
    print("|---|---|---|---|")
    for label, kind, seconds, peak in rows:
        print(f"| `{label}` | {kind} | {seconds:.3f} | {peak / 1024:.1f} MB |")
    print()
    print("| ratio | measured | instructions per line | goal (ratio; instructions) |")
    print("|---|---|---|---|")
    for label, ratio, goal, instructions in ratios:
        counted = f"{instructions:,.0f}" if instructions is not None else ""
        print(f"| {label} | {ratio:.2f} | {counted} | {goal} |")
    command_ns = decode * 1e9 / args.count
    print(f"| decode: the command's own ns per line / the library's ({command_ns - library:.0f} / {library:.0f}) | "
          f"{(command_ns - library) / library:.2f} | |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
