#!/usr/bin/env python3
"""What the gfxcommon Python package costs a script, in one run, as ratios:

- the flag-set text of 100,000 Dataspace values as dumps hold them (half named combinations, half
  a standard, a transfer and a range together), kept in a list as a script keeps what it makes,
  against a straightforward pure-Python implementation of the same rule over the package's member
  list;
- name_of and called of the same values against single_text, per call, and annotate of a one-line
  str holding each value against flag_set_text of it, per call;
- columns of 1,000,000 values in one call: texts of a numpy uint32 array of 8 distinct values
  against a loop over single_text of the same values as ints, texts(form="flags") of a list of
  1,000,000 distinct values against a loop over flag_set_text, and values of 1,000,000 hex cells
  against a loop over parse (numpy is needed for the first; without it that line is left out);
- with --annotator (build/bench/kgc_bench_annotator), what making an annotator costs, in
  instructions under callgrind: the program that makes one more and annotates a line with it,
  less the same program annotating the line with the one it has;
- annotate of 1,000,000-line logs (one line in eight with keys, and four keys on every line)
  opened as binary files and streamed to a real file with out=, and returned as bytes, against the
  gfxcommon command writing the same file: the call's own CPU time in a Python process of its own,
  the command's from wait4(); and iterating the file's lines through annotate, one annotated line
  at a time.

Alternating runs, A B A B; medians, and the median of the ratios pair by pair. Each timed span
keeps what it makes until its time is taken, and frees it after: no span pays for freeing
another's results.

    ENV/bin/python bench/python.py --gfxcommon build/tools/gfxcommon/gfxcommon \
        [--annotator build/bench/kgc_bench_annotator]
"""

import argparse
import os
import random
import re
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


def timed(make):
    """The CPU time of make(); its result is freed once the time is taken."""
    start = time.process_time()
    kept = make()
    spent = time.process_time() - start
    del kept
    return spent


def side_by_side(repeat, first, second):
    """Medians of `repeat` alternating timed runs of each, and the median of second / first pair by pair."""
    a_times, b_times = [], []
    for _ in range(repeat):
        a_times.append(timed(first))
        b_times.append(timed(second))
    return statistics.median(a_times), statistics.median(b_times), statistics.median(
        b / a for a, b in zip(a_times, b_times))


def annotator_cost(program):
    """Instructions of making an annotator: `program fresh` less `program kept`, under callgrind."""
    counts = {}
    for mode in ("fresh", "kept"):
        report = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", program, mode],
                                capture_output=True, text=True, check=True).stderr
        counts[mode] = int(re.search(r"refs:\s+([\d,]+)", report).group(1).replace(",", ""))
    return counts["fresh"] - counts["kept"]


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
    parser.add_argument("--annotator", help="kgc_bench_annotator, for what making an annotator costs")
    args = parser.parse_args()

    # Values as dumps hold them: half named combinations, half a standard, a transfer and a range
    # that no member names together.
    rng = random.Random(2026)
    fields = [[m.value for name, m in g.Dataspace.__members__.items() if name.startswith(prefix)
               and not name.endswith(("_MASK", "_SHIFT"))] for prefix in ("STANDARD_", "TRANSFER_", "RANGE_")]
    values = [rng.choice(DATASPACES) if i % 2 else rng.choice(fields[0]) | rng.choice(fields[1]) | rng.choice(fields[2])
              for i in range(100_000)]
    # Every member in declaration order, masks and bit positions too, as the library's member list has them.
    members = next([(name, bits) for name, bits, _ in listed]
                   for type_name, _, _, listed, _ in g._native.types() if type_name == "Dataspace")
    assert all(python_flag_set_text(members, v) == g.flag_set_text(g.Dataspace, v) for v in values[:2000])
    library, plain = [], []
    for _ in range(args.repeat):
        library.append(timed(lambda: [g.flag_set_text(g.Dataspace, v) for v in values]))
        plain.append(timed(lambda: [python_flag_set_text(members, v) for v in values]))
    ratio = statistics.median(p / lib for p, lib in zip(plain, library))
    print(f"flag-set text of 100,000 Dataspace values, kept in a list: gfxcommon.flag_set_text "
          f"{statistics.median(library):.3f} s, pure Python {statistics.median(plain):.3f} s: "
          f"the package is {ratio:.1f} times faster")
    single = lambda: [g.single_text(g.Dataspace, v) for v in values]
    for name, form in (("name_of", g.name_of), ("called", g.called)):
        singles, forms, ratio = side_by_side(args.repeat, single, lambda: [form(g.Dataspace, v) for v in values])
        print(f"the same values, kept in a list: {name} {forms:.3f} s, single_text {singles:.3f} s: {ratio:.2f} times")
    lines = [f"dataspace={v:#x}" for v in values]
    assert all(g.annotate(line) == f"{line} [gfx: {g.called(g.Dataspace, v)}]" for line, v in zip(lines, values))
    flags, annotated, ratio = side_by_side(args.repeat, lambda: [g.flag_set_text(g.Dataspace, v) for v in values],
                                           lambda: [g.annotate(line) for line in lines])
    print(f"annotate of a one-line str, 'dataspace=VALUE', for each of the same values: {annotated:.3f} s, "
          f"flag_set_text of each {flags:.3f} s: {ratio:.2f} times")

    # Columns of a million values.
    try:
        import numpy
    except ImportError:
        numpy = None
    if numpy is not None:
        distinct = numpy.array(DATASPACES[:8], dtype=numpy.uint32)
        column = distinct[numpy.random.default_rng(2026).integers(0, len(distinct), 1_000_000)]
        as_ints = column.tolist()
        assert g.texts(g.Dataspace, column) == [g.single_text(g.Dataspace, v) for v in as_ints]
        call, loop, ratio = side_by_side(args.repeat, lambda: g.texts(g.Dataspace, column),
                                         lambda: [g.single_text(g.Dataspace, v) for v in as_ints])
        print(f"texts of a numpy uint32 column of 1,000,000 Dataspace values, 8 distinct: {call:.3f} s, a loop over "
              f"single_text {loop:.3f} s: {ratio:.1f} times faster")
    else:
        print("texts of a numpy column: left out, numpy is not installed")
    # Distinct values as a table holds them: a standard, a transfer and a range, with low bits that differ.
    combinations = [s | t | r for s in fields[0] for t in fields[1] for r in fields[2]]
    distinct = [combinations[i % len(combinations)] | (i // len(combinations)) for i in range(1_000_000)]
    assert len(set(distinct)) == len(distinct)
    assert g.texts(g.Dataspace, distinct, "flags") == [g.flag_set_text(g.Dataspace, v) for v in distinct]
    call, loop, ratio = side_by_side(args.repeat, lambda: g.texts(g.Dataspace, distinct, "flags"),
                                     lambda: [g.flag_set_text(g.Dataspace, v) for v in distinct])
    print(f"texts(form='flags') of a list of 1,000,000 distinct Dataspace values: {call:.3f} s, a loop over "
          f"flag_set_text {loop:.3f} s: {ratio:.2f} times faster")
    cells = [hex(rng.getrandbits(64)) for _ in range(1_000_000)]
    assert g.values(g.BufferUsage, cells[:1000]) == [g.parse(g.BufferUsage, cell).value for cell in cells[:1000]]
    call, loop, ratio = side_by_side(args.repeat, lambda: g.values(g.BufferUsage, cells),
                                     lambda: [g.parse(g.BufferUsage, cell) for cell in cells])
    print(f"values of 1,000,000 hex BufferUsage cells: {call:.3f} s, a loop over parse {loop:.3f} s: "
          f"{ratio:.1f} times faster")
    if args.annotator:
        print(f"making an annotator with the default keys and annotating one short line with it: "
              f"{annotator_cost(args.annotator):,} instructions more than annotating it with one made before")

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
