#!/usr/bin/env python3
"""What the gfxcommon Python package costs a script, in one run, as ratios:

- the flag-set text of 100,000 Dataspace values as dumps hold them (half named combinations, half
  a standard, a transfer and a range together), kept in a list as a script keeps what it makes,
  against a straightforward pure-Python implementation of the same rule over the package's member
  list;
- name_of of the same values against single_text, per call;
- annotate of 1,000,000-line logs (one line in eight with keys, and four keys on every line)
  opened as binary files and streamed to a real file with out=, and returned as bytes, against the
  gfxcommon command writing the same file: the call's own CPU time in a Python process of its own,
  the command's from wait4(); and iterating the file's lines through annotate, one annotated line
  at a time.

Alternating runs, A B A B; medians, and the median of the ratios pair by pair.

    ENV/bin/python bench/python.py --gfxcommon build/tools/gfxcommon/gfxcommon
"""

import argparse
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time

import gfxcommon as g

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from command import DATASPACES, generate  # noqa: E402


def python_flag_set_text(members, bits):
    """The flag-set rule, written in Python as a user would: members in declaration order, the
    bits none covers, the echo."""
    pieces, named = [], 0
    for name, value in members:
        if bits & value == value:
            pieces.append(name)
            named |= value
    if bits != named:
        pieces.append(hex(bits & ~named))
    return " | ".join(pieces) + " (" + (hex(bits) if bits else "0") + ")"


def cpu_of(command, written):
    with open(written, "wb") as out:
        process = subprocess.Popen(command, stdout=out)
        _, status, usage = os.wait4(process.pid, 0)
    if status != 0:
        raise RuntimeError(f"{command} failed")
    return usage.ru_utime + usage.ru_stime


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--gfxcommon", required=True)
    parser.add_argument("--repeat", type=int, default=5)
    args = parser.parse_args()

    # Values as dumps hold them: half named combinations, half a standard, a transfer and a range
    # that no member names together.
    rng = random.Random(2026)
    fields = [[m.value for name, m in g.Dataspace.__members__.items() if name.startswith(prefix)
               and not name.endswith(("_MASK", "_SHIFT"))] for prefix in ("STANDARD_", "TRANSFER_", "RANGE_")]
    values = [rng.choice(DATASPACES) if i % 2 else rng.choice(fields[0]) | rng.choice(fields[1]) | rng.choice(fields[2])
              for i in range(100_000)]
    members = [(name, member.value) for name, member in g.Dataspace.__members__.items()]
    assert all(python_flag_set_text(members, v) == g.flag_set_text(g.Dataspace, v) for v in values[:2000])
    library, plain, names, singles = [], [], [], []
    for _ in range(args.repeat):
        start = time.process_time()
        kept = [g.flag_set_text(g.Dataspace, v) for v in values]
        library.append(time.process_time() - start)
        start = time.process_time()
        kept = [python_flag_set_text(members, v) for v in values]
        plain.append(time.process_time() - start)
        start = time.process_time()
        kept = [g.name_of(g.Dataspace, v) for v in values]
        names.append(time.process_time() - start)
        start = time.process_time()
        kept = [g.single_text(g.Dataspace, v) for v in values]
        singles.append(time.process_time() - start)
    del kept
    ratio = statistics.median(p / lib for p, lib in zip(plain, library))
    print(f"flag-set text of 100,000 Dataspace values, kept in a list: gfxcommon.flag_set_text "
          f"{statistics.median(library):.3f} s, pure Python {statistics.median(plain):.3f} s: "
          f"the package is {ratio:.1f} times faster")
    ratio = statistics.median(n / s for n, s in zip(names, singles))
    print(f"the same values, kept in a list: name_of {statistics.median(names):.3f} s, single_text "
          f"{statistics.median(singles):.3f} s: {ratio:.2f} times")

    with tempfile.TemporaryDirectory() as scratch:
        python = sys.executable
        # The annotate call's own CPU time, in a process of its own (the interpreter's start and the
        # import, which a script pays once, are not the call's), writing a real file.
        call = ("import os, sys, time, gfxcommon\n"
                "out = open(sys.argv[2], 'wb')\n"
                "start = time.process_time()\n"
                "{body}\n"
                "out.close()\n"
                "print(time.process_time() - start)")
        bodies = {
            "annotate(binary file, out=)": "gfxcommon.annotate(open(sys.argv[1], 'rb'), out=out)",
            "annotate(binary file) as bytes": "out.write(gfxcommon.annotate(open(sys.argv[1], 'rb')))",
            "annotate(its lines), line by line": "out.writelines(gfxcommon.annotate(line for line in open(sys.argv[1], 'rb')))",
        }
        written = os.path.join(scratch, "annotated.log")
        for kind, described in (("sparse", "one line in eight with keys"), ("dense", "four keys a line")):
            log = os.path.join(scratch, kind + ".log")
            generate(log, kind, 1_000_000)
            command = [args.gfxcommon, "annotate", log]
            expected = subprocess.run(command, capture_output=True, check=True).stdout
            assert g.annotate(open(log, "rb")) == expected
            for label, body in bodies.items():
                if kind == "dense" and "line by line" in label:
                    continue
                script = [python, "-c", call.format(body=body), log, written]
                own = lambda: float(subprocess.run(script, capture_output=True, check=True, text=True).stdout)
                to_file = lambda: cpu_of(command, written)
                own(), to_file()  # warm-up
                a_times, b_times = [], []
                for _ in range(args.repeat):
                    a_times.append(own())
                    b_times.append(to_file())
                ratio = statistics.median(x / y for x, y in zip(a_times, b_times))
                print(f"1,000,000-line log, {described}, {label}: {statistics.median(a_times):.3f} s CPU against "
                      f"gfxcommon annotate {statistics.median(b_times):.3f} s: {ratio:.2f} times")
    return 0


if __name__ == "__main__":
    sys.exit(main())
