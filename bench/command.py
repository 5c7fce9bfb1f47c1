#!/usr/bin/env python3
"""Measures the gfxcommon command as a process, side by side with the tools a user would otherwise
pipe a log through, in one run, as ratios:

- `annotate` on a generic log in which one line in eight carries known keys, against `cat`,
  `awk '{print}'` and `sed 's/a/a/'` on the same file;
- `annotate` on the same log without the keyed lines, against `cat`;
- `decode dataspace -` on one number per line, against `awk '{print}'`, and against the library's
  own cost of rendering the same values (kgc_bench_lines), so that what the command adds per line
  is seen beside what the library costs.

Each command reads the file on standard input and writes to /dev/null (buffered, as to a file); the
time is the best of --repeat runs (the file is in the page cache after the first); peak memory is
read from /proc while the command runs.

    python3 bench/command.py --gfxcommon build/tools/gfxcommon/gfxcommon --lines build/bench/kgc_bench_lines
"""

import argparse
import os
import random
import re
import subprocess
import sys
import tempfile
import time

DATASPACES = [0x8810000, 0x8410000, 0x18810000, 0x10c10000, 0x8c20000, 0x10c20000, 0x94a0000, 0x88a0000, 0x90b0000,
              0x8c60000, 0x9c60000, 0x201, 0x0, 0x0fc10000, 0x88b0000]
USAGES = [0x933, 0x133, 0x300, 0x20322, 0x0, 0xffff000000000100, 0x900]
FORMATS = [1, 2, 3, 4, 0x23, 0x22, 0x32315659, 0x2b, 7]


def generate(path, kind, lines):
    """A log in the compositor's own shape: a time, a component and its message. `keyed` puts known
    keys on one line in eight; `plain` has none; `decode` is one dataspace number per line."""
    rng = random.Random(2026)
    with open(path, "w") as out:
        chunk = []
        for i in range(lines):
            stamp = f"{12 + i // 3_600_000 % 12:02d}:{i // 60_000 % 60:02d}:{i // 1000 % 60:02d}.{i % 1000:03d}"
            if kind == "decode":
                chunk.append(hex(rng.choice(DATASPACES)) + "\n")
            elif kind == "keyed" and i % 8 == 0:
                chunk.append(f"{stamp} compositor[812]: layer {i % 97} dataspace={hex(rng.choice(DATASPACES))} "
                             f"usage={hex(rng.choice(USAGES))} format={rng.choice(FORMATS)} visible=1\n")
            else:
                chunk.append(f"{stamp} scheduler[77]: frame {i} presented after {rng.random() * 16:.3f} ms, "
                             f"queue depth {i % 5}, vsync on\n")
            if len(chunk) == 100000:
                out.writelines(chunk)
                chunk = []
        out.writelines(chunk)


def high_water_kb(pid):
    """The process's peak resident memory so far (VmHWM), or None once it has gone."""
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        return None
    return None


def run_once(args, stdin_path):
    with open(stdin_path, "rb") as stdin, open(os.devnull, "wb") as stdout:
        start = time.monotonic()
        process = subprocess.Popen(args, stdin=stdin, stdout=stdout, stderr=subprocess.DEVNULL)
        peak = 0
        while process.poll() is None:
            peak = max(peak, high_water_kb(process.pid) or 0)
            time.sleep(0.005)
        elapsed = time.monotonic() - start
    if process.returncode != 0:
        raise RuntimeError(f"{args} failed")
    return elapsed, peak


def best(args, stdin_path, repeat):
    runs = [run_once(args, stdin_path) for _ in range(repeat)]
    return min(seconds for seconds, _ in runs), max(peak for _, peak in runs)


def library_ns_per_line(lines_tool, args):
    out = subprocess.run([lines_tool] + args, check=True, capture_output=True, text=True).stdout
    return float(re.search(r"ns_per_line=([\d.]+)", out).group(1))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--gfxcommon", required=True)
    parser.add_argument("--lines", required=True, help="path of kgc_bench_lines")
    parser.add_argument("--count", type=int, default=1_000_000, help="lines per generated input")
    parser.add_argument("--repeat", type=int, default=5)
    args = parser.parse_args()

    gfx = args.gfxcommon
    rows = []
    with tempfile.TemporaryDirectory() as work:
        paths = {}
        for kind in ("keyed", "plain", "decode"):
            paths[kind] = os.path.join(work, f"{kind}.log")
            generate(paths[kind], kind, args.count)

        def measure(label, command, kind, against):
            seconds, peak = best(command, paths[kind], args.repeat)
            rows.append((label, kind, seconds, peak, against))
            return seconds

        cat = measure("cat", ["cat"], "keyed", None)
        awk = measure("awk '{print}'", ["awk", "{print}"], "keyed", None)
        sed = measure("sed 's/a/a/'", ["sed", "s/a/a/"], "keyed", None)
        annotate = measure("gfxcommon annotate", [gfx, "annotate"], "keyed", None)
        plain_cat = measure("cat", ["cat"], "plain", None)
        plain = measure("gfxcommon annotate", [gfx, "annotate"], "plain", None)
        decode_awk = measure("awk '{print}'", ["awk", "{print}"], "decode", None)
        decode = measure("gfxcommon decode dataspace -", [gfx, "decode", "dataspace", "-"], "decode", None)
        library = library_ns_per_line(args.lines, ["decode", "dataspace", paths["decode"]])

    print(f"{args.count:,} lines per input, best of {args.repeat} runs, output to /dev/null\n")
    print("| command | input | seconds | peak memory |")
    print("|---|---|---|---|")
    for label, kind, seconds, peak, _ in rows:
        print(f"| `{label}` | {kind} | {seconds:.3f} | {peak / 1024:.1f} MB |")
    print()
    print("| ratio | measured | goal |")
    print("|---|---|---|")
    print(f"| annotate / awk, keyed log | {annotate / awk:.2f} | at most 0.5 |")
    print(f"| annotate / sed, keyed log | {annotate / sed:.2f} | |")
    print(f"| annotate / cat, keyed log | {annotate / cat:.2f} | |")
    print(f"| annotate / cat, log without keys | {plain / plain_cat:.2f} | at most 3 |")
    print(f"| decode / awk | {decode / decode_awk:.2f} | |")
    command_ns = decode * 1e9 / args.count
    print(f"| decode: the command's own ns per line / the library's ({command_ns - library:.0f} / {library:.0f}) | "
          f"{(command_ns - library) / library:.2f} | at most 1 |")
    print(f"| decode: the library's share of the command's time | {library / command_ns:.0%} | |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
