#!/usr/bin/env python3
"""The texts the page must show, from the gfxcommon command itself: for each case of CASES, its
single-value and flag-set texts and its field view, and sample.log as `gfxcommon annotate` writes
it. The page's browser test compares the page with expected.json; this script writes that file, or
with --check fails when the command no longer gives what it holds.

    python3 web/tests/expected.py --gfxcommon build/tools/gfxcommon/gfxcommon          # write
    python3 web/tests/expected.py --gfxcommon build/tools/gfxcommon/gfxcommon --check  # compare
"""

import argparse
import json
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

# Every type: zero, -1 (every bit), a member's value and a value that no member has; BufferUsage
# also above 2^53, where a JavaScript number would round.
CASES = [
    ("pixel-format", "0"), ("pixel-format", "-1"), ("pixel-format", "0x32315659"), ("pixel-format", "7"),
    ("buffer-usage", "0"), ("buffer-usage", "0xffffffffffffffff"), ("buffer-usage", "0x133"),
    ("buffer-usage", "0xffff000000000133"), ("buffer-usage", "9007199254740993"), ("buffer-usage", "0x2000000"),
    ("transform", "0"), ("transform", "-1"), ("transform", "5"), ("transform", "0x10"),
    ("dataspace", "0"), ("dataspace", "-1"), ("dataspace", "0x8810000"), ("dataspace", "0x7c00000"),
    ("dataspace", "142671872"),
    ("color-mode", "0"), ("color-mode", "-1"), ("color-mode", "9"), ("color-mode", "0x100"),
    ("color-transform", "0"), ("color-transform", "-1"), ("color-transform", "2"), ("color-transform", "99"),
    ("hdr", "0"), ("hdr", "-1"), ("hdr", "2"), ("hdr", "7"),
]


def command(gfxcommon, *args):
    return subprocess.run([gfxcommon, *args], check=True, capture_output=True, text=True).stdout


def expected(gfxcommon):
    cases = []
    for type_name, value in CASES:
        [texts] = json.loads(command(gfxcommon, "--json", "decode", type_name, value))
        cases.append({"type": type_name, "value": value, "single": texts["single"], "flags": texts["flags"],
                      "hex": texts["hex"], "fields": command(gfxcommon, "fields", type_name, value)})
    annotated = command(gfxcommon, "annotate", os.path.join(HERE, "sample.log"))
    # The lines once mislabelled, as the command annotates them: those whose options the page has
    # (its switch for --hex).
    with open(os.path.join(HERE, "..", "..", "tests", "golden", "annotate_cases.json"), encoding="utf-8") as table:
        lines = [{"line": case["line"], "hex": case["options"] == ["--hex"],
                  "annotated": subprocess.run([gfxcommon, "annotate", "--no-config", *case["options"]],
                                              input=case["line"] + "\n", check=True, capture_output=True,
                                              text=True).stdout}
                 for case in json.load(table)["cases"] if case["options"] in ([], ["--hex"])]
    return json.dumps({"cases": cases, "annotated": annotated, "lines": lines}, indent=1) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--gfxcommon", required=True)
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()
    path = os.path.join(HERE, "expected.json")
    text = expected(args.gfxcommon)
    if args.check:
        with open(path, encoding="utf-8") as file:
            if file.read() != text:
                print(f"{path} is not what gfxcommon gives: run {' '.join(sys.argv[:-1])} to write it again")
                return 1
        return 0
    with open(path, "w", encoding="utf-8") as file:
        file.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
