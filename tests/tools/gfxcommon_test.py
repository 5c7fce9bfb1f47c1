#!/usr/bin/env python3
"""Drives the built gfxcommon binary: outputs, JSON that parses, and every class of bad input.

    gfxcommon_test.py PATH-TO-GFXCOMMON [EMULATOR...]
"""

import json
import os
import subprocess
import sys
import unittest

COMMAND = []


def golden_members():
    """The reviewed member tables (tests/golden/members.txt): {type: [(name, hex), ...]} in order."""
    tables = {}
    with open(os.environ["KGC_GOLDEN_MEMBERS"]) as golden:
        for line in golden:
            if line.strip() and not line.startswith("#"):
                type_name, name, value = line.split()
                tables.setdefault(type_name, []).append((name, value))
    return tables


def run(*args, stdin=None):
    result = subprocess.run(COMMAND + list(args), input=stdin, capture_output=True, text=True, timeout=60)
    return result.returncode, result.stdout, result.stderr


class Decode(unittest.TestCase):
    def test_one_value_gives_both_texts(self):
        status, out, err = run("decode", "dataspace", "0x8810000")
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(out, "single: V0_SRGB\n"
                              "flags:  UNKNOWN | STANDARD_UNSPECIFIED | STANDARD_BT709 | TRANSFER_UNSPECIFIED | "
                              "TRANSFER_SRGB | RANGE_UNSPECIFIED | RANGE_FULL | V0_SRGB (0x8810000)\n")

    def test_decimal_negative_and_hex_spellings_agree(self):
        outputs = {run("decode", "Transform", value)[1] for value in ("-1", "0xffffffff", "0XFFFFFFFF")}
        self.assertEqual(outputs, {"single: 0xffffffff\n"
                                   "flags:  FLIP_H | FLIP_V | ROT_90 | ROT_180 | ROT_270 | 0xfffffff8 (0xffffffff)\n"})
        self.assertEqual(run("decode", "hdr", "-2147483648")[1], "single: 0x80000000\nflags:  0x80000000 (0x80000000)\n")

    def test_sixty_four_bit_values_keep_their_high_word(self):
        status, out, _ = run("decode", "buffer-usage", "18446462598732840960")
        self.assertEqual(status, 0)
        self.assertEqual(out, "single: VENDOR_MASK_HI\n"
                              "flags:  CPU_READ_NEVER | CPU_WRITE_NEVER | VENDOR_MASK_HI (0xffff000000000000)\n")

    def test_type_names_in_any_spelling(self):
        expected = run("decode", "BufferUsage", "0x300")[1]
        for name in ("bufferusage", "buffer-usage", "BUFFER_USAGE", "Buffer_Usage", "BUFFERUSAGE"):
            self.assertEqual(run("decode", name, "0x300"), (0, expected, ""), name)

    def test_standard_input_one_value_per_line(self):
        status, out, err = run("decode", "hdr", "-", stdin="1\n\n  3  \n")
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(out, "single: DOLBY_VISION\nflags:  DOLBY_VISION (0x1)\n"
                              "single: HLG\nflags:  DOLBY_VISION | HDR10 | HLG (0x3)\n")

    def test_json_parses_and_carries_both_texts(self):
        status, out, _ = run("--json", "decode", "transform", "5", "0")
        self.assertEqual(status, 0)
        self.assertEqual(json.loads(out), [
            {"type": "Transform", "input": "5", "value": 5, "hex": "0x5", "single": "0x5",
             "flags": "FLIP_H | ROT_90 (0x5)"},
            {"type": "Transform", "input": "0", "value": 0, "hex": "0", "single": "0", "flags": " (0)"},
        ])
        self.assertEqual(json.loads(run("decode", "--json", "hdr", "-", stdin="")[1]), [])


class EncodeListTypes(unittest.TestCase):
    def test_encode_names_and_flag_set_texts(self):
        self.assertEqual(run("encode", "dataspace", "V0_SRGB"), (0, "0x8810000 142671872\n", ""))
        self.assertEqual(run("encode", "transform", "FLIP_H | ROT_90 (0x5)")[1], "0x5 5\n")
        self.assertEqual(run("encode", "transform", "FLIP_H", "|", "ROT_90")[1], "0x5 5\n")
        self.assertEqual(run("encode", "transform", "FLIP_H | FLIP_V | ROT_90 | ROT_180 | ROT_270 | 0xfffffff8")[1],
                         "0xffffffff -1\n")
        self.assertEqual(run("encode", "buffer_usage", "VENDOR_MASK_HI")[1],
                         "0xffff000000000000 18446462598732840960\n")

    def test_encode_json(self):
        status, out, _ = run("--json", "encode", "hdr", 'HDR10 | "odd" \\ | DOLBY_VISION (0x3)')
        self.assertEqual(status, 2)  # unknown piece; the quotes in the input must not break anything
        status, out, _ = run("--json", "encode", "hdr", "HDR10|DOLBY_VISION")
        self.assertEqual((status, json.loads(out)),
                         (0, {"type": "Hdr", "text": "HDR10|DOLBY_VISION", "value": 3, "hex": "0x3"}))

    def test_list_in_declaration_order(self):
        self.assertEqual(run("list", "hdr"), (0, "DOLBY_VISION  0x1\nHDR10         0x2\nHLG           0x3\n", ""))
        for type_name, golden in golden_members().items():
            members = json.loads(run("--json", "list", type_name)[1])["members"]
            self.assertEqual([(m["name"], m["hex"]) for m in members], golden, type_name)
            self.assertEqual([line.split() for line in run("list", type_name)[1].splitlines()],
                             [list(member) for member in golden], type_name)
        members = json.loads(run("--json", "list", "dataspace")[1])["members"]
        self.assertEqual(members[49], {"name": "DISPLAY_P3_LINEAR", "value": 0x84a0000, "hex": "0x84a0000"})

    def test_types(self):
        status, out, _ = run("types")
        self.assertEqual(status, 0)
        golden = golden_members()
        self.assertEqual([line.split()[0] for line in out.splitlines()], list(golden))
        self.assertEqual([(t["name"], t["members"]) for t in json.loads(run("types", "--json")[1])],
                         [(name, len(members)) for name, members in golden.items()])
        self.assertEqual(json.loads(run("types", "--json")[1])[1]["underlying"], "uint64")

    def test_help_and_version(self):
        status, out, _ = run("--help")
        self.assertEqual(status, 0)
        self.assertIn("decode TYPE VALUE", out)
        status, out, _ = run("--version")
        self.assertEqual((status, out), (0, "gfxcommon 1.0.0 (korvane.hardware.graphics.common@1.0)\n"))


class BadInput(unittest.TestCase):
    def assertRejected(self, args, names, accepted, stdin=None):
        status, out, err = run(*args, stdin=stdin)
        self.assertEqual(status, 2, args)
        self.assertEqual(out, "", args)
        self.assertIn(names, err, args)
        self.assertIn(accepted, err, args)

    def test_values_that_are_not_numbers_or_do_not_fit(self):
        for value in ("abc", "0x", "0xg1", "1.5", "", "1-", "- 1", "0x-1", "1e3"):
            self.assertRejected(["decode", "hdr", value], f"'{value}'", "decimal number")
        for value in ("0x1ffffffff", "4294967296", "2147483648", "-2147483649", "99999999999999999999999"):
            self.assertRejected(["decode", "dataspace", value], f"'{value}' is out of range for Dataspace",
                                "-2147483648 to 2147483647")
        for value in ("-1", "0x10000000000000000", "18446744073709551616"):
            self.assertRejected(["decode", "bufferusage", value], f"'{value}' is out of range for BufferUsage",
                                "0 to 18446744073709551615")

    def test_bad_values_print_nothing_for_that_value(self):
        status, out, err = run("decode", "hdr", "1", "0x100000000", "2")
        self.assertEqual(status, 2)
        self.assertEqual(out, "single: DOLBY_VISION\nflags:  DOLBY_VISION (0x1)\nsingle: HDR10\nflags:  HDR10 (0x2)\n")
        self.assertIn("'0x100000000'", err)
        status, out, err = run("decode", "hdr", "-", stdin="1\nbogus\n")
        self.assertEqual(status, 2)
        self.assertEqual(out, "single: DOLBY_VISION\nflags:  DOLBY_VISION (0x1)\n")
        self.assertIn("'bogus'", err)

    def test_unknown_type_member_command_and_option(self):
        self.assertRejected(["decode", "colour", "1"], "unknown type 'colour'", "ColorTransform")
        self.assertRejected(["list", "pixel format"], "unknown type 'pixel format'", "PixelFormat")
        self.assertRejected(["encode", "transform", "ROT_45"], "'ROT_45' is not a Transform text", "member name")
        self.assertRejected(["encode", "transform", "FLIP_H (0x2)"], "'FLIP_H (0x2)'", "matching echo")
        self.assertRejected(["frobnicate"], "unknown command 'frobnicate'", "decode, encode, list, types")
        self.assertRejected(["--frob", "types"], "unknown option '--frob'", "--json")
        self.assertRejected([], "no command", "decode")
        self.assertRejected(["decode"], "needs a TYPE", "Dataspace")
        self.assertRejected(["decode", "hdr"], "needs at least one VALUE", "'-'")
        self.assertRejected(["encode", "hdr"], "needs a TEXT", "member name")
        self.assertRejected(["list", "hdr", "extra"], "'list' takes only a TYPE", "TYPE")


if __name__ == "__main__":
    COMMAND = sys.argv[2:] + [sys.argv[1]]
    unittest.main(argv=sys.argv[:1], verbosity=2)
