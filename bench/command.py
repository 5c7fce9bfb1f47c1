#!/usr/bin/env python3
"""Measures `gfxcommon decode TYPE -` and `gfxcommon annotate` as processes, over generated inputs of
1,000,000 and 10,000,000 lines read from a file, with the output buffered (to /dev/null, which is not
a terminal or a pipe): lines per second, MB of input per second, and peak memory (which must not
grow with the input); and the cost per line as a ratio to the library's own cost of rendering the
same values (kgc_bench_lines), measured in the same run.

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
    rng = random.Random(2026)
    with open(path, "w") as out:
        chunk = []
        for i in range(lines):
            if kind == "decode":
                chunk.append(hex(rng.choice(DATASPACES)) + "\n")
            else:
                chunk.append(f"I/SurfaceFlinger( 1234): layer {i % 97} dataspace={hex(rng.choice(DATASPACES))} "
                             f"usage={hex(rng.choice(USAGES))} format={rng.choice(FORMATS)} visible=1\n")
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


def run_process(args, stdin_path):
    """Seconds and peak memory (kB) of the command. The peak is read from /proc while it runs (the
    last reading before it exits): rusage would also count the benchmark's own memory, which the
    child had before it started the command."""
    with open(stdin_path, "rb") as stdin, open(os.devnull, "wb") as stdout:
        start = time.monotonic()
        process = subprocess.Popen(args, stdin=stdin, stdout=stdout, stderr=subprocess.DEVNULL)
        peak = 0
        while process.poll() is None:
            peak = max(peak, high_water_kb(process.pid) or 0)
            time.sleep(0.02)
        elapsed = time.monotonic() - start
    if process.returncode != 0:
        raise RuntimeError(f"{args} failed")
    return elapsed, peak


def library_ns_per_line(lines_tool, args):
    out = subprocess.run([lines_tool] + args, check=True, capture_output=True, text=True).stdout
    return float(re.search(r"ns_per_line=([\d.]+)", out).group(1))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--gfxcommon", required=True)
    parser.add_argument("--lines", required=True, help="path of kgc_bench_lines")
    parser.add_argument("--sizes", default="1000000,10000000")
    args = parser.parse_args()

    print("| command | input lines | seconds | lines/s | MB/s | peak memory | ns per line | library ns per line | command / library |")
    print("|---|---|---|---|---|---|---|---|---|")
    with tempfile.TemporaryDirectory() as work:
        for lines in (int(n) for n in args.sizes.split(",")):
            for kind in ("decode", "annotate"):
                path = os.path.join(work, f"{kind}-{lines}.txt")
                generate(path, kind, lines)
                megabytes = os.path.getsize(path) / 1e6
                command = [args.gfxcommon, "decode", "dataspace", "-"] if kind == "decode" else [args.gfxcommon, "annotate"]
                seconds, peak_kb = run_process(command, path)
                library = library_ns_per_line(args.lines, ["decode", "dataspace", path] if kind == "decode" else
                                              ["annotate", path])
                per_line = seconds * 1e9 / lines
                label = "decode dataspace -" if kind == "decode" else "annotate"
                print(f"| {label} | {lines:,} | {seconds:.2f} | {lines / seconds:,.0f} | {megabytes / seconds:.1f} | "
                      f"{peak_kb / 1024:.1f} MB | {per_line:.0f} | {library:.0f} | {per_line / library:.1f}x |")
                os.remove(path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
