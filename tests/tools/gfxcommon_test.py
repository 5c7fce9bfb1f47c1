#!/usr/bin/env python3
"""Drives the built gfxcommon binary: outputs, JSON that parses, streaming, and every class of bad input.

    gfxcommon_test.py PATH-TO-GFXCOMMON [EMULATOR...]
"""

import hashlib
import json
import os
import re
import select
import signal
import subprocess
import sys
import tempfile
import time
import unittest

COMMAND = []
# The command as a user without a configuration file meets it: no user's choices in these tests.
os.environ.pop("GFXCOMMON_CONFIG", None)
os.environ["XDG_CONFIG_HOME"] = tempfile.mkdtemp(prefix="gfxcommon-test-config-")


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


def files_in(folder, *texts):
    """The paths of files written in `folder`, one holding each of `texts`."""
    paths = []
    for number, text in enumerate(texts):
        paths.append(os.path.join(folder, f"{number}.log"))
        with open(paths[-1], "w") as f:
            f.write(text)
    return paths


def run_bytes(*args, stdin=b""):
    result = subprocess.run(COMMAND + list(args), input=stdin, capture_output=True, timeout=60)
    return result.returncode, result.stdout, result.stderr


def emulated():
    return len(COMMAND) > 1


def annotate(text, *args):
    status, out, err = run("annotate", *args, stdin=text)
    assert (status, err) == (0, ""), (status, err)
    return out


class Decode(unittest.TestCase):
    def test_each_value_is_echoed_with_both_texts(self):
        status, out, err = run("decode", "dataspace", "0x8810000")
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(out, "0x8810000\n  single: V0_SRGB\n"
                              "  flags:  UNKNOWN | STANDARD_UNSPECIFIED | STANDARD_BT709 | TRANSFER_UNSPECIFIED | "
                              "TRANSFER_SRGB | RANGE_UNSPECIFIED | RANGE_FULL | V0_SRGB (0x8810000)\n")

    def test_a_bad_value_among_good_ones_leaves_the_pairing_clear(self):
        status, out, err = run("decode", "hdr", "1", "2", "x", "3")
        self.assertEqual(status, 2)
        self.assertEqual(out, "1\n  single: DOLBY_VISION\n  flags:  DOLBY_VISION (0x1)\n"
                              "2\n  single: HDR10\n  flags:  HDR10 (0x2)\n"
                              "3\n  single: HLG\n  flags:  DOLBY_VISION | HDR10 | HLG (0x3)\n")
        self.assertIn("'x' is not a Hdr value", err)

    def test_spellings_of_one_bit_pattern_agree(self):
        flags = "  flags:  FLIP_H | FLIP_V | ROT_90 | ROT_180 | ROT_270 | 0xfffffff8 (0xffffffff)\n"
        for value in ("-1", "0xffffffff", "0XFFFFFFFF", "4294967295", " 4294967295 ", "0x00000000ffffffff"):
            self.assertEqual(run("decode", "Transform", value), (0, value.strip() + "\n  single: 0xffffffff\n" + flags, ""),
                             value)
        self.assertEqual(run("decode", "hdr", "-2147483648")[1],
                         "-2147483648\n  single: 0x80000000\n  flags:  0x80000000 (0x80000000)\n")
        self.assertEqual(run("decode", "hdr", "2147483648")[1],
                         "2147483648\n  single: 0x80000000\n  flags:  0x80000000 (0x80000000)\n")

    def test_sixty_four_bit_values_keep_their_high_word(self):
        status, out, _ = run("decode", "buffer-usage", "18446462598732840960")
        self.assertEqual(status, 0)
        self.assertEqual(out, "18446462598732840960\n  single: VENDOR_MASK_HI\n"
                              "  flags:  CPU_READ_NEVER | CPU_WRITE_NEVER | VENDOR_MASK_HI (0xffff000000000000)\n")

    def test_type_names_in_any_spelling(self):
        expected = run("decode", "BufferUsage", "0x300")[1]
        for name in ("bufferusage", "buffer-usage", "BUFFER_USAGE", "Buffer_Usage", "BUFFERUSAGE"):
            self.assertEqual(run("decode", name, "0x300"), (0, expected, ""), name)

    def test_standard_input_one_value_per_line_with_line_numbers_for_errors(self):
        status, out, err = run("decode", "hdr", "-", stdin="1\n\n  3  \nbogus\n2")
        self.assertEqual(status, 2)
        self.assertEqual(out, "1\n  single: DOLBY_VISION\n  flags:  DOLBY_VISION (0x1)\n"
                              "3\n  single: HLG\n  flags:  DOLBY_VISION | HDR10 | HLG (0x3)\n"
                              "2\n  single: HDR10\n  flags:  HDR10 (0x2)\n")
        self.assertIn("standard input, line 4: 'bogus'", err)

    def test_json_parses_carries_both_texts_and_keeps_64_bit_values_exact(self):
        status, out, _ = run("--json", "decode", "transform", "5", "0")
        self.assertEqual(status, 0)
        self.assertEqual(json.loads(out), [
            {"type": "Transform", "input": "5", "value": 5, "hex": "0x5", "single": "0x5",
             "flags": "FLIP_H | ROT_90 (0x5)"},
            {"type": "Transform", "input": "0", "value": 0, "hex": "0", "single": "0", "flags": " (0)"},
        ])
        self.assertEqual(json.loads(run("decode", "--json", "hdr", "-", stdin="")[1]), [])
        # Above 2^53 a JSON number would be rounded by many readers: BufferUsage values are strings.
        above = (1 << 53) + 1
        decoded = json.loads(run("--json", "decode", "bufferusage", str(above))[1])[0]
        self.assertEqual((decoded["value"], decoded["hex"]), (str(above), hex(above)))
        self.assertEqual(json.loads(run("--json", "encode", "bufferusage", "VENDOR_MASK_HI | 0x1")[1])["value"],
                         str(0xffff000000000001))

    def test_json_escapes_control_characters_and_other_bytes(self):
        status, out, _ = run("--json", "decode", "hdr", "-", stdin=" 1\t\n")
        self.assertEqual(json.loads(out)[0]["input"], "1")
        status, out, _ = run("--json", "encode", "transform", "ROT_90\t|\tFLIP_H\r")
        self.assertEqual(status, 0)
        self.assertIn('"text": "ROT_90\\t|\\tFLIP_H\\r"', out)
        self.assertEqual(json.loads(out)["text"], "ROT_90\t|\tFLIP_H\r")
        status, out, _ = run("--json", "encode", "transform", "ROT_90|FLIP_H")
        self.assertEqual((status, json.loads(out)),
                         (0, {"type": "Transform", "text": "ROT_90|FLIP_H", "value": 5, "hex": "0x5"}))


class Streaming(unittest.TestCase):
    def read_line_within(self, process, seconds):
        ready, _, _ = select.select([process.stdout], [], [], seconds)
        return process.stdout.readline() if ready else None

    def check_each_line_comes_out_before_the_next_goes_in(self, args, *exchanges):
        """Each (line, expected) pair: the line written, and its result read back before the next goes in."""
        process = subprocess.Popen(COMMAND + args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, text=True, bufsize=1)
        try:
            for line, expected in exchanges:
                process.stdin.write(line)
                process.stdin.flush()
                self.assertEqual(self.read_line_within(process, 20), expected, args)
            process.stdin.close()
            process.wait(timeout=20)
        finally:
            process.kill()

    def test_decode_from_a_pipe_writes_each_result_as_its_line_arrives(self):
        self.check_each_line_comes_out_before_the_next_goes_in(["decode", "hdr", "-"], ("0x1\n", "0x1\n"))

    def test_a_table_from_a_pipe_writes_each_row_as_it_arrives(self):
        row = ("0 | 1\n", "0 | 1 [gfx: format=RGBA_8888]\n")
        self.check_each_line_comes_out_before_the_next_goes_in(
            ["annotate", "--no-config", "--line-buffered"], ("layer | format\n", "layer | format\n"), row, row)

    def test_annotate_from_a_pipe_writes_each_line_as_it_arrives(self):
        self.check_each_line_comes_out_before_the_next_goes_in(["annotate"], ("hdr=1\n", "hdr=1 [gfx: DOLBY_VISION]\n"))


class Fields(unittest.TestCase):
    def test_a_dataspace_by_its_fields(self):
        status, out, err = run("fields", "dataspace", "0x88a0000")
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(out, "0x88a0000\n  standard: STANDARD_DCI_P3\n  transfer: TRANSFER_SRGB\n"
                              "  range:    RANGE_FULL\n  name:     DISPLAY_P3\n")
        # A combination that no member names, with a code outside every member of its field.
        self.assertEqual(run("fields", "dataspace", "0x0fc10000")[1],
                         "0x0fc10000\n  standard: STANDARD_BT709\n  transfer: unknown 0x7c00000\n"
                         "  range:    RANGE_FULL\n")

    def test_buffer_usage_by_frequencies_flags_and_vendor_bits(self):
        self.assertEqual(run("fields", "bufferusage", "0xffff000010000133")[1],
                         "0xffff000010000133\n  cpu_read:  CPU_READ_OFTEN\n  cpu_write: CPU_WRITE_OFTEN\n"
                         "  vendor:    0x10000000\n  vendor_hi: 0xffff000000000000\n  flag:      GPU_TEXTURE\n")
        self.assertEqual(run("fields", "bufferusage", "0x401")[1],
                         "0x401\n  cpu_read:  unknown 0x1\n  cpu_write: CPU_WRITE_NEVER\n  other:     0x400\n")

    def test_code_types_by_name_or_unknown(self):
        self.assertEqual(run("fields", "pixelformat", "0x23", "7")[1], "0x23\n  name: YCBCR_420_888\n7\n  name: unknown 0x7\n")

    def test_every_member_value_names_itself_and_json_parses(self):
        for type_name, members in golden_members().items():
            values = [value for _, value in members]
            decoded = json.loads(run("--json", "fields", type_name, *values)[1])
            for (name, value), entry in zip(members, decoded):
                first_of_value = next(n for n, v in members if v == value)
                # The view names the whole value once, by the first member declared with it.
                self.assertEqual([f["text"] for f in entry["fields"] if f["field"] == "name"], [first_of_value],
                                 (type_name, name))


class Annotate(unittest.TestCase):
    def test_values_of_known_keys_are_decoded_in_place(self):
        log = ("layer dataspace=0x8810000 usage: 0x133 format=1 transform=5\n"
               "no values here, dataspace but no equals\n"
               "hdr=7 colorMode: 9 mydataspace=0x8810000 dataspace=0x8810000z dataspace=-1\n")
        status, out, err = run("annotate", stdin=log)
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(out, "layer dataspace=0x8810000 [gfx: V0_SRGB] usage: 0x133 "
                              "[gfx: CPU_READ_OFTEN|CPU_WRITE_OFTEN|GPU_TEXTURE] format=1 [gfx: RGBA_8888] "
                              "transform=5 [gfx: FLIP_H|ROT_90]\n"
                              "no values here, dataspace but no equals\n"
                              "hdr=7 [gfx: unknown 0x7] colorMode: 9 [gfx: DISPLAY_P3] mydataspace=0x8810000 "
                              "dataspace=0x8810000z dataspace=-1 [gfx: standard unknown 0x3f0000|"
                              "transfer unknown 0x7c00000|range unknown 0x38000000|low unknown 0xffff|"
                              "other 0xc0000000]\n")

    def test_keys_from_the_command_line(self):
        status, out, _ = run("--field", "ds=dataspace", "annotate", "--field=usage=hdr", stdin="ds=0x8810000 usage=3\n")
        self.assertEqual(out, "ds=0x8810000 [gfx: V0_SRGB] usage=3 [gfx: HLG]\n")
        refusals = [
            (["--field", "ds=nonsense"], "'--field ds=nonsense': 'nonsense' is no type"),
            (["--field", "ds"], "'--field ds' is not KEY=TYPE"),
            (["--field", "a  b=hdr"], "KEY is not a word"),
            (["--field", " a=hdr"], "KEY is not a word"),
            (["--field", "a.b c=hdr"], "nor a phrase of such words without '.'"),
            (["--field", "a..b=hdr"], "KEY is not a word"),
            (["--field", "=hdr"], "KEY is not a word"),
            (["--field", "k" * 65 + "=hdr"], "KEY is 65 characters long; at most 64 are allowed"),
            (["--field", "ds=hdr", "--field", "DS=dataspace"], "KEY 'DS' was given by an earlier --field"),
            (["--field", "color_mode=hdr", "--field", "colorMode=hdr"], "KEY 'colorMode' was given by an earlier"),
            (["--field", "k=\x1b[2J\n"], "'--field k=\\x1b[2J\\x0a'"),
            (["--field"], "'--field' needs KEY=TYPE"),
        ]
        for args, message in refusals:
            status, out, err = run("annotate", *args, stdin="hdr=1\n")
            self.assertEqual((status, out), (2, ""), args)
            self.assertIn(message, err, args)

    def test_a_field_replaces_or_switches_off_a_default_key(self):
        self.assertEqual(annotate("hdr=1 usage=3\n", "--field", "hdr=none"), "hdr=1 usage=3 [gfx: CPU_READ_OFTEN|CPU_WRITE_NEVER]\n")
        self.assertEqual(annotate("Color_Mode=3\n", "--field", "colormode=hdr"), "Color_Mode=3 [gfx: HLG]\n")
        # A dotted key switched off is not looked up again by its last part.
        self.assertEqual(annotate("audio.format=1 format=1\n", "--field", "audio.format=none"),
                         "audio.format=1 format=1 [gfx: RGBA_8888]\n")
        # A key with a '.' names the last parts of a path; the part after the last '.' still names the
        # default key.
        self.assertEqual(annotate("a.b=1 x.a.b=2 b=3 layer.format=1\n", "--field", "a.b=hdr"),
                         "a.b=1 [gfx: DOLBY_VISION] x.a.b=2 [gfx: HDR10] b=3 layer.format=1 [gfx: RGBA_8888]\n")
        self.assertEqual(annotate("layer.format=1 format=1\n", "--field", "layer.format=hdr"),
                         "layer.format=1 [gfx: DOLBY_VISION] format=1 [gfx: RGBA_8888]\n")

    def test_lines_without_values_and_binary_bytes_pass_through_unchanged(self):
        data = b"plain\r\n\x00\xff\xfe binary dataspace=\x01\n" + b"x" * 3_000_000 + b" hdr=1\nno newline at the end"
        status, out, _ = run_bytes("annotate", stdin=data)
        self.assertEqual(status, 0)
        self.assertEqual(out, data.replace(b" hdr=1\n", b" hdr=1 [gfx: DOLBY_VISION]\n"))

    def test_annotations_strip_back_to_the_input(self):
        log = "a dataspace=0x8810000 b\nusage=0x300 transform: 7\n"
        _, out, _ = run("annotate", stdin=log)
        stripped = subprocess.run(["sed", r"s/ \[gfx: [^]]*\]//g"], input=out, capture_output=True, text=True).stdout
        self.assertEqual(stripped, log)


class EncodeListTypes(unittest.TestCase):
    def test_encode_names_numbers_and_flag_set_texts(self):
        self.assertEqual(run("encode", "dataspace", "V0_SRGB"), (0, "0x8810000 142671872\n", ""))
        self.assertEqual(run("encode", "transform", "5")[1], "0x5 5\n")
        self.assertEqual(run("encode", "transform", " 5 ")[1], "0x5 5\n")
        self.assertEqual(run("encode", "transform", "FLIP_H | 4")[1], "0x5 5\n")
        self.assertEqual(run("encode", "transform", "FLIP_H | ROT_90 (0x5)")[1], "0x5 5\n")
        self.assertEqual(run("encode", "transform", "FLIP_H", "|", "ROT_90")[1], "0x5 5\n")
        self.assertEqual(run("encode", "transform", "FLIP_H | FLIP_V | ROT_90 | ROT_180 | ROT_270 | 0xfffffff8")[1],
                         "0xffffffff -1\n")
        self.assertEqual(run("encode", "hdr", " (0)")[1], "0 0\n")
        self.assertEqual(run("encode", "buffer_usage", "VENDOR_MASK_HI")[1],
                         "0xffff000000000000 18446462598732840960\n")
        # A name of several types is read as the member of the type asked for.
        self.assertEqual(run("encode", "colormode", "SRGB"), (0, "0x7 7\n", ""))
        self.assertEqual(run("encode", "dataspace", "0x8810000UL"), (0, "0x8810000 142671872\n", ""))

    def test_scope_words_a_scope_of_the_right_length_with_other_words_is_refused(self):
        namespace = "korvane::hardware::graphics::common::V1_0::"
        self.assertEqual(run("encode", "dataspace", namespace + "Dataspace::V0_SRGB"), (0, "0x8810000 142671872\n", ""))
        for scope in ("korvane::hardware::graphics::common::V2_0::Dataspace::", "korvane::hardware::graphics::cammon::V1_0::Dataspace::",
                      "korvane::hardware::graphics::common::V1_0::Dataspacf::"):
            status, out, err = run("encode", "dataspace", scope + "V0_SRGB")
            self.assertEqual((status, out), (2, ""), scope)
            self.assertIn("is not a member of Dataspace", err, scope)

    def test_other_bits_the_label_of_bits_no_member_names_reads_back(self):
        # A reader that counted a field where there was none refused the "other" entry of a view.
        self.assertEqual(run("encode", "transform", "other 0x1"), (0, "0x1 1\n", ""))
        self.assertEqual(run("encode", "transform", "FLIP_H|other 0x8"), (0, "0x9 9\n", ""))

    def test_encode_errors_name_the_piece_and_why(self):
        cases = [
            (["transform", "ROT_45"], "'ROT_45' is not a member of Transform (see 'gfxcommon list Transform')"),
            (["transform", "FLIP_H | V0_SRGB"], "'V0_SRGB' is not a member of Transform (it is a member of Dataspace)"),
            (["hdr", "HDR10 | 0x100000000"], "'0x100000000' is out of range for Hdr"),
            (["transform", "FLIP_H (0x2)"], "the echo (0x2) disagrees with the pieces, which make 0x1"),
            (["transform", "FLIP_H || FLIP_V"], "an empty piece"),
        ]
        for args, message in cases:
            status, out, err = run("encode", *args)
            self.assertEqual((status, out), (2, ""), args)
            self.assertIn(message, err, args)

    def test_list_in_declaration_order(self):
        self.assertEqual(run("list", "hdr"), (0, "DOLBY_VISION  0x1\nHDR10         0x2\nHLG           0x3\n", ""))
        for type_name, golden in golden_members().items():
            members = json.loads(run("--json", "list", type_name)[1])["members"]
            self.assertEqual([(m["name"], m["hex"]) for m in members], golden, type_name)
            self.assertEqual([line.split() for line in run("list", type_name)[1].splitlines()],
                             [list(member) for member in golden], type_name)

    def test_types(self):
        status, out, _ = run("types")
        self.assertEqual(status, 0)
        golden = golden_members()
        self.assertEqual([line.split()[0] for line in out.splitlines()], list(golden))
        listed = json.loads(run("types", "--json")[1])
        self.assertEqual([(t["name"], t["members"]) for t in listed], [(n, len(m)) for n, m in golden.items()])
        self.assertEqual([t["kind"] for t in listed], ["codes", "bit set", "bit set", "bit set", "codes", "codes", "codes"])

    def test_help_and_version(self):
        status, out, _ = run("--help")
        self.assertEqual(status, 0)
        for command in ("decode TYPE VALUE", "fields TYPE VALUE", "encode TYPE TEXT", "annotate", "list TYPE", "types"):
            self.assertIn(command, out)
        self.assertIn("from -2147483648 to 4294967295", out)
        status, out, _ = run("--version")
        self.assertEqual(status, 0)
        self.assertRegex(out, r"^gfxcommon \d+\.\d+\.\d+ \(korvane\.hardware\.graphics\.common@\d+\.\d+\)\n$")


class BadInput(unittest.TestCase):
    def assertRejected(self, args, names, accepted, stdin=None):
        status, out, err = run(*args, stdin=stdin)
        self.assertEqual(status, 2, args)
        self.assertEqual(out, "", args)
        self.assertIn(names, err, args)
        self.assertIn(accepted, err, args)

    def test_values_that_are_not_numbers_or_do_not_fit(self):
        for value in ("abc", "0x", "0xg1", "1.5", "", "1-", "- 1", "0x-1", "1e3", "+1", "1 2"):
            self.assertRejected(["decode", "hdr", value], f"'{value}'", "decimal number")
        for value in ("0x1ffffffff", "4294967296", "-2147483649", "99999999999999999999999"):
            self.assertRejected(["decode", "dataspace", value], f"'{value}' is out of range for Dataspace",
                                "-2147483648 to 4294967295")
        for value in ("-1", "0x10000000000000000", "18446744073709551616"):
            self.assertRejected(["decode", "bufferusage", value], f"'{value}' is out of range for BufferUsage",
                                "0 to 18446744073709551615")

    def test_the_same_rules_for_arguments_standard_input_and_encode(self):
        for value in (" 5", "5 ", "0x05", "5"):
            self.assertEqual(run("decode", "transform", value)[0], 0, value)
            self.assertEqual(run("decode", "transform", "-", stdin=value + "\n")[0], 0, value)
            self.assertEqual(run("encode", "transform", value)[1], "0x5 5\n", value)

    def test_unknown_type_command_and_option(self):
        self.assertRejected(["decode", "colour", "1"], "unknown type 'colour'", "ColorTransform")
        self.assertRejected(["list", "pixel format"], "unknown type 'pixel format'", "PixelFormat")
        self.assertRejected(["frobnicate"], "unknown command 'frobnicate'", "decode, fields, encode, annotate")
        self.assertRejected(["--frob", "types"], "unknown option '--frob'", "--json")
        self.assertRejected(["-x", "types"], "unknown option '-x'", "--json")
        self.assertRejected([], "no command", "decode")
        self.assertRejected(["decode"], "usage: gfxcommon decode TYPE VALUE|FILE|-...", "--help")
        self.assertRejected(["decode", "hdr"], "usage: gfxcommon decode TYPE VALUE|FILE|-...", "--help")
        self.assertRejected(["encode", "hdr"], "usage: gfxcommon encode TYPE TEXT", "TEXT")
        self.assertRejected(["list", "hdr", "extra"], "usage: gfxcommon list TYPE", "TYPE")


class AnnotateReadsLogsAsTheyAreWritten(unittest.TestCase):
    def test_a_value_is_a_whole_token(self):
        untouched = ["hdr=0.5", "transform: 0.0", "format=1.5", "format=1-2", "format=1:2", "format=1/2",
                     "format=1+2", "format=1x5", "format=0x", "format=", "format=\"1", "format='1\"",
                     "dataspace=0x8810000z", "mydataspace=0x8810000", "format=1e3"]
        for line in untouched:
            self.assertEqual(annotate(line + "\n"), line + "\n", line)
        ends = {"format=1,": "format=1 [gfx: RGBA_8888],", "(format=1)": "(format=1 [gfx: RGBA_8888])",
                "[format=1]": "[format=1 [gfx: RGBA_8888]]", "{format=1}": "{format=1 [gfx: RGBA_8888]}",
                "format=1;x": "format=1 [gfx: RGBA_8888];x", "format=1|x": "format=1 [gfx: RGBA_8888]|x",
                "<format=1>": "<format=1 [gfx: RGBA_8888]>",
                "format=1": "format=1 [gfx: RGBA_8888]", "a.hdr=2": "a.hdr=2 [gfx: HDR10]"}
        for line, expected in ends.items():
            self.assertEqual(annotate(line + "\n"), expected + "\n", line)

    def test_every_common_spelling_of_a_field(self):
        cases = {
            "format= 3": "format= 3 [gfx: RGB_888]",
            "format = 1": "format = 1 [gfx: RGBA_8888]",
            "format =1": "format =1 [gfx: RGBA_8888]",
            "format:\t2": "format:\t2 [gfx: RGBX_8888]",
            '"dataspace": 142671872,': '"dataspace": 142671872 [gfx: V0_SRGB],',
            'dataspace="0x8810000"': 'dataspace="0x8810000" [gfx: V0_SRGB]',
            "{'usage': '0x133'}": "{'usage': '0x133' [gfx: CPU_READ_OFTEN|CPU_WRITE_OFTEN|GPU_TEXTURE]}",
            "DataSpace=0x8810000": "DataSpace=0x8810000 [gfx: V0_SRGB]",
            "DATASPACE=0x8810000": "DATASPACE=0x8810000 [gfx: V0_SRGB]",
            "Usage=0x133": "Usage=0x133 [gfx: CPU_READ_OFTEN|CPU_WRITE_OFTEN|GPU_TEXTURE]",
            "PIXELFORMAT=0x23": "PIXELFORMAT=0x23 [gfx: YCBCR_420_888]",
        }
        for line, expected in cases.items():
            self.assertEqual(annotate(line + "\n"), expected + "\n", line)
        # Keys given on the command line match in any case too.
        self.assertEqual(annotate("LayerDS=0x8810000\n", "--field", "layerds=dataspace"),
                         "LayerDS=0x8810000 [gfx: V0_SRGB]\n")

    def test_annotating_twice_gives_what_annotating_once_gives(self):
        log = ("compositor: layer 7 dataspace=0x8810201 usage: 0x133 format=1 transform=0 hdr=7\n"
               '{"dataspace": 142671872, "usage": "0xffff000010000133"}\n')
        once = annotate(log)
        self.assertNotEqual(once, log)
        self.assertEqual(annotate(once), once)
        self.assertEqual(without_annotations(once), log)

    def test_encode_reads_names_in_any_case_and_commas_and_refuses_a_silent_third_code(self):
        for type_name, text, hexed in [("hdr", "hlg", "0x3"), ("transform", "flip_h|rot_90", "0x5"),
                                       ("transform", "FLIP_H, ROT_90", "0x5"), ("hdr", "hdr::hlg", "0x3"),
                                       ("dataspace", "standard_bt709|transfer_srgb", "0x810000"),
                                       ("dataspace", "STANDARD_BT709|STANDARD_DCI_P3 (0xb0000)", "0xb0000")]:
            status, out, err = run("encode", type_name, text)
            self.assertEqual((status, out.split()[0] if out else err), (0, hexed), text)
        for type_name, text, message in [
                ("dataspace", "STANDARD_BT709|STANDARD_DCI_P3",
                 "in 'STANDARD_BT709|STANDARD_DCI_P3': STANDARD_BT709 and STANDARD_DCI_P3 are two codes of the "
                 "standard field (together 0xb0000, STANDARD_ADOBE_RGB); end the text in its echo, '(0xb0000)', if "
                 "that is what is meant"),
                ("bufferusage", "CPU_READ_OFTEN|CPU_READ_RARELY",
                 "CPU_READ_OFTEN and CPU_READ_RARELY are two codes of the cpu_read field (together 0x3, "
                 "CPU_READ_OFTEN)"),
                ("pixelformat", "RGBA_8888|RGBX_8888",
                 "RGBA_8888 and RGBX_8888 are two codes of PixelFormat (together 0x3, RGB_888)")]:
            status, out, err = run("encode", type_name, text)
            self.assertEqual((status, out), (2, ""), text)
            self.assertIn(message, err, text)

    def test_encode_reads_the_labels_back_and_hints_at_the_separator(self):
        for type_name, text, hexed in [("bufferusage", "cpu_read unknown 0x1|CPU_WRITE_NEVER (0x1)", "0x1"),
                                       ("bufferusage", "CPU_READ_NEVER|CPU_WRITE_NEVER|vendor 0x10000000", "0x10000000"),
                                       ("transform", "none (0)", "0"), ("hdr", "unknown 0x4", "0x4"),
                                       ("dataspace", "Dataspace::V0_SRGB", "0x8810000")]:
            status, out, err = run("encode", type_name, text)
            self.assertEqual((status, out.split()[:1], err), (0, [hexed], ""), text)
        status, _, err = run("encode", "bufferusage", "vendor 0x1")
        self.assertEqual((status, err), (2, "gfxcommon: in 'vendor 0x1': 'vendor 0x1' names bits (0x1) outside its field\n"))
        status, _, err = run("encode", "transform", "FLIP_H + ROT_90")
        self.assertEqual(status, 2)
        self.assertIn("as in 'FLIP_H | ROT_90'", err)

    def test_the_stated_limits_of_a_key_word(self):
        # At most 128 characters (as the help says), and a path still by its last part.
        for length, named in [(128, True), (129, False)]:
            word = "h" + "_" * (length - 3) + "dr"
            self.assertEqual("[gfx: DOLBY_VISION]" in annotate(word + "=1\n"), named, length)
        self.assertIn("[gfx: DOLBY_VISION]", annotate("x" * 300 + ".hdr=1\n"))
        # '_' and '-' do not count on either side of a '.', as the refusal says.
        self.assertEqual(annotate("a_.b=1\n", "--field", "a_.b=hdr"), "a_.b=1 [gfx: DOLBY_VISION]\n")
        status, _, err = run("annotate", "--field", "x.=hdr", stdin="")
        self.assertEqual(status, 2)
        self.assertIn("(with a letter or digit on each side of every '.', '_' and '-' not counting)", err)

    def test_the_configuration_file_comes_first_and_the_command_line_replaces_it(self):
        with tempfile.TemporaryDirectory() as work:
            config = os.path.join(work, "config")
            with open(config, "w") as f:
                f.write("# silence the audio keys\n\n  --field=audio.format=none\n--field=usage=hdr\r\n")
            line = "audio.format=1 usage=3\n"
            with_config = dict(os.environ, GFXCOMMON_CONFIG=config)
            ran = lambda *args, env=with_config: subprocess.run(COMMAND + ["annotate", *args], input=line, env=env,
                                                                capture_output=True, text=True, timeout=60)
            self.assertEqual(ran().stdout, "audio.format=1 usage=3 [gfx: HLG]\n")
            self.assertEqual(ran("--field", "usage=bufferusage").stdout,
                             "audio.format=1 usage=3 [gfx: CPU_READ_OFTEN|CPU_WRITE_NEVER]\n")
            self.assertEqual(ran("--no-config").stdout, "audio.format=1 usage=3 [gfx: CPU_READ_OFTEN|CPU_WRITE_NEVER]\n")
            # The default place, when the environment names no file.
            os.makedirs(os.path.join(work, "gfxcommon"))
            os.rename(config, os.path.join(work, "gfxcommon", "config"))
            self.assertEqual(ran(env=dict(os.environ, XDG_CONFIG_HOME=work)).stdout, "audio.format=1 usage=3 [gfx: HLG]\n")
            for text, refusal in [("--json\n", "line 1: '--json' is not --field=KEY=TYPE, --format=FORMAT or --hex"),
                                  ("--field=hdr=hdr\n--field=HDR=none\n", "line 2: '--field=HDR=none': KEY 'HDR' was "
                                                                           "given by an earlier --field"),
                                  ("--field=hdr=frob\n", "line 1: '--field=hdr=frob': 'frob' is no type")]:
                with open(config, "w") as f:
                    f.write(text)
                result = ran()
                self.assertEqual((result.returncode, result.stdout), (2, ""), text)
                self.assertIn(f"gfxcommon: '{config}' {refusal}", result.stderr)
            result = ran(env=dict(os.environ, GFXCOMMON_CONFIG=os.path.join(work, "missing")))
            self.assertEqual(result.returncode, 2)
            self.assertIn("cannot be read: No such file or directory", result.stderr)
            self.assertEqual(run("decode", "--no-config", "hdr", "1")[0], 2)  # annotate's option alone

    def test_alike_values_read_alike_by_the_naming_rule(self):
        # A member names a value only when it stands for the whole value; a field's code, a mask, a
        # bit position or a flag beside fields of codes never does.
        cases = {
            "usage=0x100": "CPU_READ_NEVER|CPU_WRITE_NEVER|GPU_TEXTURE",
            "usage=0x300": "CPU_READ_NEVER|CPU_WRITE_NEVER|GPU_TEXTURE|GPU_RENDER_TARGET",
            "usage=0": "CPU_READ_NEVER|CPU_WRITE_NEVER",
            "usage=0x2": "CPU_READ_RARELY|CPU_WRITE_NEVER",
            "usage=0xf": "cpu_read unknown 0xf|CPU_WRITE_NEVER",
            "usage=0xf0000000": "CPU_READ_NEVER|CPU_WRITE_NEVER|vendor 0xf0000000",
            "dataspace=0x10000": "STANDARD_BT709|TRANSFER_UNSPECIFIED|RANGE_UNSPECIFIED",
            "dataspace=0x410000": "STANDARD_BT709|TRANSFER_LINEAR|RANGE_UNSPECIFIED",
            "dataspace=0x10": "STANDARD_UNSPECIFIED|TRANSFER_UNSPECIFIED|RANGE_UNSPECIFIED|low unknown 0x10",
            "dataspace=0x3f0000": "standard unknown 0x3f0000|TRANSFER_UNSPECIFIED|RANGE_UNSPECIFIED",
            "dataspace=0": "UNKNOWN", "dataspace=0x201": "SRGB", "dataspace=1": "ARBITRARY",
            "dataspace=0x8810000": "V0_SRGB", "dataspace=0x84a0000": "DCI_P3_LINEAR",
            "transform=1": "FLIP_H", "transform=3": "ROT_180", "transform=5": "FLIP_H|ROT_90",
            "hdr=3": "HLG", "format=0x23": "YCBCR_420_888",
        }
        for given, label in cases.items():
            self.assertEqual(annotate(given + "\n"), f"{given} [gfx: {label}]\n", given)

    def test_the_dataspace_code_outside_the_fields_and_no_blank_texts(self):
        self.assertEqual(annotate("dataspace=0x8810201 dataspace=0x1001 transform=0 hdr=0 dataspace=0x0fc10000\n"),
                         "dataspace=0x8810201 [gfx: STANDARD_BT709|TRANSFER_SRGB|RANGE_FULL|SRGB] "
                         "dataspace=0x1001 [gfx: SENSOR] transform=0 [gfx: none] hdr=0 [gfx: unknown 0] "
                         "dataspace=0x0fc10000 [gfx: STANDARD_BT709|transfer unknown 0x7c00000|RANGE_FULL]\n")

    def test_files_as_cat_reads_them(self):
        with tempfile.TemporaryDirectory() as work:
            first, second = files_in(work, "hdr=1\n", "hdr=2")
            status, out, err = run("annotate", first, "-", second, stdin="hdr=3\n")
            self.assertEqual((status, out, err),
                             (0, "hdr=1 [gfx: DOLBY_VISION]\nhdr=3 [gfx: HLG]\nhdr=2 [gfx: HDR10]", ""))
            status, out, err = run("annotate", os.path.join(work, "missing.log"), first)
            self.assertEqual((status, out), (2, "hdr=1 [gfx: DOLBY_VISION]\n"))
            self.assertIn("missing.log': No such file or directory", err)
            status, _, err = run("annotate", os.path.join(work, "\x1b[2J.log"))
            self.assertEqual(status, 2)
            self.assertIn("\\x1b[2J.log': No such file or directory", err)


class AnnotateNeverMislabels(unittest.TestCase):
    def test_a_key_is_the_whole_word_or_the_last_part_of_a_path(self):
        labelled = {
            "pixel_format=1": "RGBA_8888", "buffer_usage=0x100": "CPU_READ_NEVER|CPU_WRITE_NEVER|GPU_TEXTURE", "color_mode=7": "SRGB",
            "color_transform=1": "ARBITRARY_MATRIX", "color-transform=1": "ARBITRARY_MATRIX",
            "colorTransform=1": "ARBITRARY_MATRIX", "COLOR_TRANSFORM=1": "ARBITRARY_MATRIX",
            "data_space=0x8810000": "V0_SRGB", "layer.format=1": "RGBA_8888", "buf->usage=0x100": "CPU_READ_NEVER|CPU_WRITE_NEVER|GPU_TEXTURE",
            "state::usage=0x100": "CPU_READ_NEVER|CPU_WRITE_NEVER|GPU_TEXTURE", "a.b.c.hdr=2": "HDR10", '"pixel-format": 1': "RGBA_8888",
        }
        for key_and_value, text in labelled.items():
            self.assertEqual(annotate(key_and_value + "\n"), f"{key_and_value} [gfx: {text}]\n", key_and_value)
        # Words that end in a key, or hold one, are other keys.
        for line in ("audio-format=2", "gpu-usage=87", "my-usage=0x100", "mydataspace=0x8810000", "formats=1",
                     "usage.count=3", "layer-format=1", "x" * 80 + "hdr=1"):
            self.assertEqual(annotate(line + "\n"), line + "\n", line)

    def test_where_a_value_ends(self):
        cases = {
            # Numbers joined by '|' are one value of a bit-set type, and only numbers.
            "usage=0x100|0x3": "usage=0x100|0x3 [gfx: CPU_READ_OFTEN|CPU_WRITE_NEVER|GPU_TEXTURE]",
            "transform=1|4": "transform=1|4 [gfx: FLIP_H|ROT_90]",
            '"usage": "0x100|0x3"': '"usage": "0x100|0x3" [gfx: CPU_READ_OFTEN|CPU_WRITE_NEVER|GPU_TEXTURE]',
            "usage=0x100|x": "usage=0x100 [gfx: CPU_READ_NEVER|CPU_WRITE_NEVER|GPU_TEXTURE]|x",
            "usage=0x100|": "usage=0x100 [gfx: CPU_READ_NEVER|CPU_WRITE_NEVER|GPU_TEXTURE]|",
            "usage=0x3|format=1": "usage=0x3 [gfx: CPU_READ_OFTEN|CPU_WRITE_NEVER]|format=1 [gfx: RGBA_8888]",
            # A code type's values are not bits: '|' ends the value.
            "hdr=1|2": "hdr=1 [gfx: DOLBY_VISION]|2",
            "format=1|usage=0x3": "format=1 [gfx: RGBA_8888]|usage=0x3 [gfx: CPU_READ_OFTEN|CPU_WRITE_NEVER]",
            # '&' ends a value, as in a query string.
            "?format=1&usage=0x133&dataspace=0x8810000": "?format=1 [gfx: RGBA_8888]&usage=0x133 "
            "[gfx: CPU_READ_OFTEN|CPU_WRITE_OFTEN|GPU_TEXTURE]&dataspace=0x8810000 [gfx: V0_SRGB]",
            # A C integer suffix is part of the number.
            "usage = 0x133u,": "usage = 0x133u [gfx: CPU_READ_OFTEN|CPU_WRITE_OFTEN|GPU_TEXTURE],",
            "format=1ULL": "format=1ULL [gfx: RGBA_8888]", "dataspace=0x8810000L": "dataspace=0x8810000L [gfx: V0_SRGB]",
            "format=1uu": "format=1uu",
        }
        for line, expected in cases.items():
            self.assertEqual(annotate(line + "\n"), expected + "\n", line)
            self.assertEqual(annotate(expected + "\n"), expected + "\n", "twice: " + line)

    def test_a_repeated_token_with_nul_bytes_after_it_is_not_the_token(self):
        # A token seen before is remembered by its bytes; one that continues with NUL bytes is
        # another token, which reads as no number.
        log = b"hdr=0 hdr=0\x00 usage=0x1 usage=0x1\x00\x00" + b" padding" * 4 + b"\n"
        self.assertEqual(run_bytes("annotate", stdin=log),
                         (0, log.replace(b"hdr=0 ", b"hdr=0 [gfx: unknown 0] ", 1).replace(
                             b"usage=0x1 ", b"usage=0x1 [gfx: cpu_read unknown 0x1|CPU_WRITE_NEVER] ", 1), b""))

    def test_a_byte_order_mark_is_not_part_of_the_first_line(self):
        with tempfile.TemporaryDirectory() as work:
            path = os.path.join(work, "values.txt")
            with open(path, "wb") as f:
                f.write(b"\xef\xbb\xbf0x1\n\xef\xbb\xbf0x2\n")
            status, out, err = run("decode", "hdr", path)
            self.assertEqual(status, 2)
            self.assertTrue(out.startswith("0x1\n  single: DOLBY_VISION\n"), out)
            self.assertIn("line 2: '\\xef\\xbb\\xbf0x2' is not a Hdr value", err)
        log = b"\xef\xbb\xbfformat=1\n"
        self.assertEqual(run_bytes("annotate", stdin=log), (0, log[:-1] + b" [gfx: RGBA_8888]\n", b""))


# annotate's scan paths (GFXCOMMON_SIMD): one that the processor or the build lacks gives way to the
# best one there, so each name runs on every machine.
SCAN_PATHS = ("avx2", "sse2", "neon", "portable")


def annotate_on(path, data, *args):
    """annotate's output for `data` (bytes) on the scan path `path`; it must succeed in silence."""
    result = subprocess.run(COMMAND + ["annotate", *args], input=data, capture_output=True, timeout=120,
                            env=dict(os.environ, GFXCOMMON_SIMD=path))
    assert (result.returncode, result.stderr) == (0, b""), (path, result.returncode, result.stderr)
    return result.stdout


def key_hash(word):
    """The hash by which the annotator finds a key that a log's word may spell: FNV-1a over the
    word's codes (5 for '0', 15 for 'a' or 'A'), from its last character to its first."""
    value = 2166136261
    for c in reversed(word):
        code = 5 + int(c) if c.isdigit() else 15 + ord(c.lower()) - ord("a")
        value = ((value ^ code) * 16777619) & 0xFFFFFFFF
    return value


# The sibling members that annotate adds to a line that is one JSON object.
JSON_SIBLING = re.compile(r', "[^"\\]*_gfx": (?:"[^"\\]*"|\[(?:"[^"\\]*"|null)(?:, (?:"[^"\\]*"|null))*\])')


def without_annotations(text):
    """`text` without what annotate adds: the labels of text lines (as the documented sed takes
    them out) and the sibling members of JSON lines."""
    stripped = subprocess.run(["sed", r"s/ \[gfx: [^]]*\]//g"], input=text, capture_output=True, text=True).stdout
    return JSON_SIBLING.sub("", stripped)


def annotate_cases():
    """The shared table of lines once mislabelled (tests/golden/annotate_cases.json)."""
    path = os.path.join(os.path.dirname(os.environ["KGC_GOLDEN_MEMBERS"]), "annotate_cases.json")
    with open(path, encoding="utf-8") as table:
        return json.load(table)["cases"]


def long_key_words():
    """Key words of 127, 128 and 129 characters ('_' then "hdr"), at a line's start and after other
    text: the stated limit is "more than 128 characters names no key", wherever the word stands."""
    lines, expected = [], []
    for length in (127, 128, 129):
        word = "_" * (length - 3) + "hdr"
        for before in ("", " ", "layer 3 of 4: "):
            lines.append(f"{before}{word}=1")
            expected.append(lines[-1] + (" [gfx: DOLBY_VISION]" if length <= 128 else ""))
    return lines, expected


class AnnotateNeverMislabelsText(unittest.TestCase):
    """The text engineers really have: bare hex, prose, other domains' paths, joined values."""

    def test_each_case_of_the_table_on_every_scan_path(self):
        # As it stands, and (but for a JSON object, which text around would make text) with text
        # around it that no key reads, so that its values lie where the vector paths read whole spans
        # (16 bytes before a separator, 32 from it).
        for case in annotate_cases():
            surroundings = [("", "")] if "json_object" in case else [("", ""), ("~" * 20 + " ", " " + "~" * 40)]
            for before, after in surroundings:
                line = (before + case["line"] + after + "\n").encode()
                expected = before + case["annotated"] + after + "\n"
                for path in SCAN_PATHS:
                    self.check_case(path, case, line, expected)

    def check_case(self, path, case, line, expected):
        annotated = annotate_on(path, line, "--no-config", *case["options"])
        self.assertEqual(annotated.decode(), expected, (path, case["why"]))
        # Annotating again adds nothing; taking out what annotate adds gives the line back; a JSON
        # object stays one.
        self.assertEqual(annotate_on(path, annotated, "--no-config", *case["options"]), annotated, path)
        self.assertEqual(without_annotations(annotated.decode()), without_annotations(line.decode()),
                         (path, case["why"]))
        if case.get("json_object"):
            json.loads(annotated)

    def test_a_key_word_of_up_to_128_characters_names_its_key_wherever_it_stands(self):
        lines, expected = long_key_words()
        log = "".join(line + "\n" for line in lines).encode()
        for path in SCAN_PATHS:
            self.assertEqual(annotate_on(path, log).decode().splitlines(), expected, path)

    def test_decode_refuses_a_leading_zero_and_says_what_to_write(self):
        status, out, err = run("decode", "dataspace", "08810000", "0x08810000")
        self.assertEqual(status, 2)
        self.assertTrue(out.startswith("0x08810000\n  single: V0_SRGB\n"), out)
        self.assertIn("gfxcommon: '08810000' starts with 0 but has no 0x: it may be hex without its prefix or C's "
                      "octal, so it is not read; write '0x08810000' for hex or '8810000' for decimal", err)
        status, _, err = run("encode", "transform", "010")
        self.assertEqual(status, 2)
        self.assertIn("write '0x010' for hex or '10' for decimal", err)
        # A sign has no hex spelling to offer.
        self.assertIn("write '-1' for decimal", run("decode", "hdr", "-01")[2])
        for args in (["decode", "hdr", "0"], ["decode", "hdr", "-0"], ["encode", "hdr", "0x0003"]):
            self.assertEqual(run(*args)[0], 0, args)

    def test_hex_reads_bare_digits_in_decode_fields_and_the_configuration_file(self):
        status, out, _ = run("decode", "--hex", "dataspace", "08810000", stdin=None)
        self.assertEqual((status, out.splitlines()[1]), (0, "  single: V0_SRGB"))
        status, out, _ = run("fields", "--hex", "bufferusage", "-", stdin="00000933\nb00\n0x10\n")
        self.assertEqual(status, 0)
        self.assertEqual([line for line in out.splitlines() if not line.startswith(" ")], ["00000933", "b00", "0x10"])
        status, _, err = run("decode", "--hex", "hdr", "-1")
        self.assertEqual(status, 2)
        self.assertIn("'-1' is not a Hdr value: expected hex digits, with or without 0x", err)
        with tempfile.TemporaryDirectory() as work:
            config = os.path.join(work, "config")
            with open(config, "w") as f:
                f.write("# dumps here print bare hex\n--hex\n")
            result = subprocess.run(COMMAND + ["annotate"], input="usage=00000933\n", capture_output=True, text=True,
                                    env=dict(os.environ, GFXCOMMON_CONFIG=config), timeout=60)
            self.assertEqual(result.stdout, "usage=00000933 [gfx: CPU_READ_OFTEN|CPU_WRITE_OFTEN|GPU_TEXTURE|"
                                            "COMPOSER_OVERLAY]\n")

    def test_help_lists_what_the_default_keys_switch_off(self):
        _, out, _ = run("--help")
        self.assertIn("switched off: cpu usage, gpu usage, memory usage, mem usage, disk usage, swap usage", out)
        self.assertIn("audio.KEY and sound.KEY for each KEY above", out)


def annotate_tables():
    """The shared table of logs of tables (tests/golden/annotate_tables.json)."""
    path = os.path.join(os.path.dirname(os.environ["KGC_GOLDEN_MEMBERS"]), "annotate_tables.json")
    with open(path, encoding="utf-8") as table:
        return json.load(table)["cases"]


def csv_fields(line):
    """The fields of a CSV line as they are written, quotes and all."""
    fields, field, quoted = [], "", False
    for c in line:
        if c == "," and not quoted:
            fields.append(field)
            field = ""
            continue
        quoted ^= c == '"'
        field += c
    return fields + [field]


def without_added_columns(annotated, log):
    """`annotated` without the columns that its CSV header gained over `log`'s: each added column
    is NAME_gfx right after NAME, and each row loses the fields at the same places."""
    out = []
    added = set()
    for line, original in zip(annotated.split("\n"), log.split("\n")):
        fields, before = csv_fields(line), csv_fields(original)
        if len(fields) > len(before) and all(f == b for f, b in zip(fields, before[:1])):
            if any(field.rstrip("\r").endswith("_gfx") for field in fields):
                added = {i for i, field in enumerate(fields)
                         if i > 0 and field.rstrip("\r") == fields[i - 1] + "_gfx" and field not in before}
        kept = [field for i, field in enumerate(fields) if i not in added] if len(fields) > len(before) else fields
        out.append(",".join(kept))
    return "\n".join(out)


class AnnotateReadsTables(unittest.TestCase):
    """Tables with a header row: labelled by their columns, kept byte for byte, streamed."""

    def test_each_log_of_the_table_on_every_scan_path_whole_and_a_line_at_a_time(self):
        for case in annotate_tables():
            log = case["log"].encode()
            for path in SCAN_PATHS:
                for buffering in ([], ["--line-buffered"]):
                    annotated = annotate_on(path, log, "--no-config", *buffering, *case["options"])
                    self.assertEqual(annotated.decode(), case["annotated"], (path, buffering, case["why"]))
            annotated = case["annotated"]
            # Annotating again adds nothing; taking out what annotate added gives the log back.
            self.assertEqual(annotate_on("avx2", annotated.encode(), "--no-config", *case["options"]).decode(),
                             annotated, case["why"])
            removed = without_added_columns(annotated, case["log"]) if case.get("csv") else annotated
            self.assertEqual(without_annotations(removed), without_annotations(case["log"]), case["why"])
            # A JSON object stays one, but where --format text reads it as text.
            for line in annotated.splitlines():
                if line.startswith("{") and "text" not in case["options"]:
                    json.loads(line)

    def test_a_table_ends_with_its_input(self):
        with tempfile.TemporaryDirectory() as work:
            first, second = files_in(work, "layer | format\n0 | 1\n", "0 | 1\n")
            # The second file's line is no row of the first file's table.
            status, out, _ = run("annotate", "--no-config", first, second)
            self.assertEqual((status, out), (0, "layer | format\n0 | 1 [gfx: format=RGBA_8888]\n0 | 1\n"))

    def test_a_format_that_is_none_is_refused_and_the_configuration_file_sets_one(self):
        status, _, err = run("annotate", "--format", "tables", stdin="")
        self.assertEqual(status, 2)
        self.assertIn("'--format tables': FORMAT is auto, text, table, csv or json", err)
        with tempfile.TemporaryDirectory() as work:
            config = os.path.join(work, "config")
            with open(config, "w") as f:
                f.write("--format=text\n")
            environment = dict(os.environ, GFXCOMMON_CONFIG=config)
            table = "format | usage\n1 | 0x3\n"
            for args, expected in [([], table), (["--format", "auto"], "format | usage\n1 | 0x3 [gfx: "
                                                                          "format=RGBA_8888 usage=CPU_READ_OFTEN|"
                                                                          "CPU_WRITE_NEVER]\n")]:
                result = subprocess.run(COMMAND + ["annotate", *args], input=table, capture_output=True, text=True,
                                        env=environment, timeout=60)
                self.assertEqual(result.stdout, expected, args)


class AnnotateOnEveryScanPath(unittest.TestCase):
    """Faults that a changed scanner can make and the other tests would not notice, each pinned on
    every scan path."""

    def test_a_key_is_found_wherever_it_stands_in_its_line(self):
        # After no text, a short word (looked up by hash), a long one (compared sixteen bytes at a
        # time), a '_' or a path (read mark by mark), and with its separator at every offset across
        # the first two 64-byte blocks.
        keys = ("colorTransform", "color_transform", "layer.colorTransform", "COLORTRANSFORM", "x->colorTransform")
        prefixes = ["", "a ", "some other text here ", "a b c "] + ["." * n + " " for n in range(140)]
        lines = [f"{prefix}{key}=1" for prefix in prefixes for key in keys]
        log = "".join(line + "\n" for line in lines).encode()
        expected = "".join(line + " [gfx: ARBITRARY_MATRIX]\n" for line in lines).encode()
        for path in SCAN_PATHS:
            self.assertEqual(annotate_on(path, log), expected, path)

    def test_a_one_letter_key_that_starts_the_input(self):
        # Its separator has not two bytes before it for the quick test of a key's end, and is read
        # further instead (a fault there dropped the label of the input's first value).
        log = b"x=1 x=2\nx=3\n"
        expected = b"x=1 [gfx: RGBA_8888] x=2 [gfx: RGBX_8888]\nx=3 [gfx: RGB_888]\n"
        for path in SCAN_PATHS:
            self.assertEqual(annotate_on(path, log, "--field", "x=PixelFormat"), expected, path)

    def test_token_end_a_token_of_15_to_30_characters_before_two_bytes_that_end_it(self):
        # Where a token's end is found in the second block of a span (a fault there lost the label
        # of a long token, or found it only past the next blank).
        label = " [gfx: CPU_READ_NEVER|CPU_WRITE_NEVER|GPU_TEXTURE|GPU_RENDER_TARGET|COMPOSER_OVERLAY]"
        lines, expected = [], []
        for size in range(15, 31):
            token = "0x" + "0" * (size - 5) + "b00"
            for prefix in ("", "0123456789 ", "layer 1 of 2 so "):
                for after in (", ", "  ", ");"):
                    lines.append(f"{prefix}usage={token}{after}(more text) format=1 padding")
                    expected.append(f"{prefix}usage={token}{label}{after}(more text) format=1 [gfx: RGBA_8888] padding")
        log = "".join(line + "\n" for line in lines).encode()
        for path in SCAN_PATHS:
            self.assertEqual(annotate_on(path, log).decode().splitlines(), expected, path)

    def test_separators_portable_a_key_with_no_separator_at_every_offset_of_a_block(self):
        # A scan that saw a separator where there is none labelled a key followed by a blank. Each
        # line is 128 bytes, so that it starts where a block of the scan starts.
        log = "".join(("." * n + " format 1").ljust(127) + "\n" for n in range(118)).encode()
        for path in SCAN_PATHS:
            self.assertEqual(annotate_on(path, log), log, path)

    def test_span_cache_a_nul_token_against_a_slot_that_holds_no_span(self):
        # A cache that took an empty slot for a span of NUL bytes labelled them "unknown 0".
        for data in (b"format=\0              \n", b"format=\0\0             x\n",
                     b"0123456789abcdef format=\0 " + b" " * 40 + b"\n"):
            for path in SCAN_PATHS:
                self.assertEqual(annotate_on(path, data), data, (path, data))

    def test_quoted_value_a_separator_right_after_a_closing_quote(self):
        # The value's end was taken one byte too far past a closing quote, losing the key after it.
        for path in SCAN_PATHS:
            self.assertEqual(annotate_on(path, b'format="1"=2\n', "--field=1=hdr"),
                             b'format="1" [gfx: RGBA_8888]=2 [gfx: HDR10]\n', path)

    def test_an_unclosed_quote_at_the_end_of_the_input_is_left_as_it_is(self):
        for data in (b'hdr="1', b'x hdr="1', b"hdr='1", b'hdr="', b'"hdr', b"hdr=", b"." * 70 + b' hdr="12'):
            for path in SCAN_PATHS:
                self.assertEqual(annotate_on(path, data), data, (path, data))

    def test_an_annotation_that_holds_key_value_text_is_left_alone(self):
        log = (b"format=1 [gfx: usage=0x100 hdr=1]\n"
               b"transform=1 [gfx: FLIP_H dataspace=0x8810000] format=2\n")
        expected = (b"format=1 [gfx: usage=0x100 hdr=1]\n"
                    b"transform=1 [gfx: FLIP_H dataspace=0x8810000] format=2 [gfx: RGBX_8888]\n")
        for path in SCAN_PATHS:
            self.assertEqual(annotate_on(path, log), expected, path)

    def test_field_keys_of_every_length_from_1_to_20(self):
        letters = "qwertyuiopasdfghjklz"
        keys = [letters[:length] for length in range(1, 21)]
        options = [f"--field={key}=hdr" for key in keys]
        # Each key ends at least 16 bytes into its line, and once at its start.
        lines = ["sixteen bytes in " + key + "=2" for key in keys] + [key + "=2" for key in keys]
        log = "".join(line + "\n" for line in lines).encode()
        expected = "".join(line + " [gfx: HDR10]\n" for line in lines).encode()
        for path in SCAN_PATHS:
            self.assertEqual(annotate_on(path, log, *options), expected, path)

    def test_a_word_with_a_keys_length_letters_at_its_ends_and_hash_is_not_the_key(self):
        # Two words of eight letters with the same first and last letters and the same hash, found
        # by a birthday search; one is made a key, and the other, read where words are looked up by
        # hash (a word that ends in the first 16 bytes of its line), must not name it.
        import random
        rng = random.Random(33)
        seen = {}
        while True:
            word = "k" + "".join(rng.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(6)) + "y"
            other = seen.setdefault(key_hash(word), word)
            if other != word:
                break
        log = f"{other}=1 {word}=1\n".encode()
        for path in SCAN_PATHS:
            self.assertEqual(annotate_on(path, log, f"--field={word}=hdr"),
                             f"{other}=1 {word}=1 [gfx: DOLBY_VISION]\n".encode(), (path, word, other))

    def test_a_long_line_is_not_cut_at_the_greater_than_of_an_arrow(self):
        # More than 4 MiB whose only '>' in its first 4 MiB ends a "->": the key before it must be read
        # whole (layer->format, a key of its own here), not cut into "layer->" and "format=1".
        line = b"p" * (4 * 1024 * 1024 - 100) + b" layer->format=1 " + b"q" * 200_000 + b"\n"
        expected = line.replace(b"layer->format=1 ", b"layer->format=1 [gfx: DOLBY_VISION] ")
        for path in SCAN_PATHS:
            self.assertEqual(annotate_on(path, line, "--field=layer.format=hdr"), expected, path)

    def test_lines_completed_by_one_write_to_a_pipe_come_out_before_more_is_read(self):
        for path in SCAN_PATHS:
            process = subprocess.Popen(COMMAND + ["annotate"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                       stderr=subprocess.PIPE, env=dict(os.environ, GFXCOMMON_SIMD=path))
            try:
                os.write(process.stdin.fileno(), b"hdr=1")
                time.sleep(0.2)
                os.write(process.stdin.fileno(), b"\nhdr=2\n")
                received = b""
                while received.count(b"\n") < 2:
                    ready, _, _ = select.select([process.stdout], [], [], 20)
                    self.assertTrue(ready, (path, received))
                    chunk = os.read(process.stdout.fileno(), 4096)
                    self.assertTrue(chunk, (path, received))
                    received += chunk
                self.assertEqual(received, b"hdr=1 [gfx: DOLBY_VISION]\nhdr=2 [gfx: HDR10]\n", path)
                process.stdin.close()
                self.assertEqual(process.wait(timeout=20), 0, path)
            finally:
                process.kill()
                process.stdout.close()
                process.stderr.close()


    def test_a_key_value_seen_again_is_read_as_it_was_the_first_time(self):
        # The annotator keeps what it decided about a span of key and value, refusals too, in slots
        # that many spans share; each span below is met again after others have taken its slot,
        # and then where its end differs: a '|' that joins more of a bit set, an annotation already
        # there. A path without vector code keeps nothing, so every path must write what it writes.
        import random
        rng = random.Random(3)
        plain = [f"format={i}" for i in range(3000)] + [f"usage=0x{i:x}00" for i in range(3000)]
        plain += ["usage=0x" + "0" * zeros + "100" for zeros in range(30)]  # tokens of 13 to 42 bytes
        plain += ["usage=0x" + "0" * 14 + f"{i:x}00" for i in range(1, 40)]  # alike in their first 16 bytes
        plain += ["colormode=7", "hdr=1", "layer.hdr=2", "formats=1", "format=1x", "format=x1", "usage=0x1g",
                  "my-usage=0x100", "x_format=1", "x.y_format=1"]
        plain += ["abcdefghijklmno=1", "abcdefghijklmnop=1"]  # --field keys of 15 and 16 letters
        lines = [f"{rng.choice(('t', 'layer 4:', 'a_b'))} {span} z" for span in plain * 3]
        rng.shuffle(lines)
        lines += ["usage=0x100 x", "usage=0x100|0x200 x", "usage=0x100 [gfx: GPU_TEXTURE] x", "usage=0x100 x"]
        log = "".join(line + "\n" for line in lines).encode()
        options = ("--field=abcdefghijklmno=hdr", "--field=abcdefghijklmnop=hdr")
        reference = annotate_on("portable", log, *options)
        texts = reference.decode().splitlines()
        self.assertEqual(texts[-4:], ["usage=0x100 [gfx: CPU_READ_NEVER|CPU_WRITE_NEVER|GPU_TEXTURE] x",
                                      "usage=0x100|0x200 [gfx: CPU_READ_NEVER|CPU_WRITE_NEVER|GPU_TEXTURE|"
                                      "GPU_RENDER_TARGET] x",
                                      "usage=0x100 [gfx: GPU_TEXTURE] x",
                                      "usage=0x100 [gfx: CPU_READ_NEVER|CPU_WRITE_NEVER|GPU_TEXTURE] x"])
        for line in texts[:-4]:
            if any(word in line for word in ("formats=1", "format=1x", "format=x1", "usage=0x1g", "my-usage",
                                             "x_format", "y_format")):
                self.assertNotIn("[gfx:", line)
            else:
                for word, label in (("abcdefghijklmno", "DOLBY_VISION"), ("colormode=7", "SRGB"),
                                    ("layer.hdr=2", "HDR10"), ("hdr=1", "DOLBY_VISION")):
                    if word in line:
                        self.assertRegex(line, rf"\S*{re.escape(word)}\S* \[gfx: {label}\] z$")
                        break
        self.assertEqual(sum("usage=0x" + "0" * 29 + "100 [gfx: CPU_READ_NEVER|CPU_WRITE_NEVER|GPU_TEXTURE] z"
                             in line for line in texts), 3)
        self.assertEqual(sum("usage=0x" + "0" * 14 + "1b00 [gfx: CPU_READ_NEVER|CPU_WRITE_NEVER|GPU_TEXTURE|"
                             "GPU_RENDER_TARGET|COMPOSER_OVERLAY|COMPOSER_CLIENT_TARGET] z" in line for line in texts), 3)
        for path in SCAN_PATHS[:-1]:
            self.assertEqual(annotate_on(path, log, *options), reference, path)

    def test_a_field_key_that_ends_in_a_digit_is_found_after_a_digit(self):
        # No default key ends in a digit, so separators after one are passed over; a key that does
        # must still be found, after a digit or a letter.
        log = b"12:00:00 rgb2=1 x9rgb2=1 a1:2 format=1\n"
        expected = b"12:00:00 rgb2=1 [gfx: DOLBY_VISION] x9rgb2=1 a1:2 format=1 [gfx: RGBA_8888]\n"
        for path in SCAN_PATHS:
            self.assertEqual(annotate_on(path, log, "--field=rgb2=hdr"), expected, path)
            self.assertEqual(annotate_on(path, b"12:00:00 t9=1 format=1\n", "--field=t9=hdr"),
                             b"12:00:00 t9=1 [gfx: DOLBY_VISION] format=1 [gfx: RGBA_8888]\n", path)

    def test_a_value_that_no_member_has_is_labelled_by_its_fields_joined(self):
        # Labels are written from entries made once for each type; the fields command writes the
        # same entries one by one, so a label must be them joined: a member's name alone, anything
        # else after its field's name. Values that no member has, so that no name stands for them.
        import random
        rng = random.Random(5)
        # Each count of hex digits, 1 to 16, among the other bits, the fields' bits and the codes.
        digits = [1 << shift for shift in range(64)] + [(1 << shift) - 1 for shift in range(1, 65)]
        samples = {"usage": ("BufferUsage", [rng.getrandbits(64) for _ in range(300)] + digits),
                   "dataspace": ("Dataspace", [rng.getrandbits(32) for _ in range(300)] + digits[:32] + digits[64:96]),
                   "transform": ("Transform", list(range(8, 64))),
                   "format": ("PixelFormat", [rng.getrandbits(16) for _ in range(300)])}
        for key, (type_name, values) in samples.items():
            status, out, err = run("--json", "fields", type_name, "-",
                                   stdin="".join(f"0x{value:x}\n" for value in values))
            self.assertEqual((status, err), (0, ""))
            expected = []
            for view in json.loads(out):
                if view["name"] is not None:
                    continue
                labelled = type_name != "PixelFormat"
                entries = [entry["text"] if entry["text"][0].isupper() or not labelled
                           else f"{entry['field']} {entry['text']}" for entry in view["fields"]]
                expected.append(f"{key}={view['hex']} [gfx: {'|'.join(entries)}]")
            self.assertGreater(len(expected), 50, type_name)
            log = "".join(line.split(" [gfx: ")[0] + "\n" for line in expected * 2).encode()
            for path in SCAN_PATHS:
                self.assertEqual(annotate_on(path, log).decode().splitlines(), expected * 2, (path, type_name))


class NothingProducedIsLost(unittest.TestCase):
    """Faults and hostile input, each driven as a process."""

    def test_results_made_before_a_read_fault_are_written(self):
        with tempfile.TemporaryDirectory() as work:
            big, good, output = (os.path.join(work, name) for name in ("big.log", "good.txt", "out.txt"))
            with open(big, "w") as f:
                f.writelines(f"line {i} hdr={i % 3 + 1}\n" for i in range(20000))
            with open(good, "w") as f:
                f.write("0x1\n0x2\n")
            for args, lines in ((["annotate", big, work], 20000), (["decode", "hdr", good, work], 6)):
                with open(output, "w") as out:
                    result = subprocess.run(COMMAND + args, stdout=out, stderr=subprocess.PIPE, timeout=60)
                self.assertEqual(result.returncode, 1, args)
                self.assertIn(b"Is a directory", result.stderr, args)
                with open(output) as written:
                    self.assertEqual(written.read().count("\n"), lines, args)

    def test_an_input_that_is_the_output_is_refused(self):
        with tempfile.TemporaryDirectory() as work:
            path = os.path.join(work, "f")
            for command in ("annotate", "decode hdr", "decode hdr - <"):
                with open(path, "w") as f:
                    f.write("0x1\n")
                result = subprocess.run(["bash", "-c", f"ulimit -f 10000; {' '.join(COMMAND)} {command} {path} >> {path}"],
                                        capture_output=True, timeout=60)
                self.assertEqual(result.returncode, 2, command)
                self.assertIn(b"input file is output file", result.stderr, command)
                with open(path) as f:
                    self.assertEqual(f.read(), "0x1\n", command)

    def test_a_file_that_shrinks_while_it_is_read_fails(self):
        with tempfile.TemporaryDirectory() as work:
            path = os.path.join(work, "values.txt")
            with open(path, "wb") as f:
                f.write(b"0x1a21aee\n" * 60000)
            process = subprocess.Popen(COMMAND + ["decode", "hdr", path], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            try:
                # The results of the first block fill the pipe: the command is still in that block when
                # the file loses its end, in the middle of a line beyond it.
                first = process.stdout.read(1)
                os.truncate(path, 300_004)
                out, err = process.communicate(timeout=60)
            finally:
                process.kill()
            out = first + out
            self.assertEqual(process.returncode, 1)
            self.assertIn(b"the file shrank from 600000 to 300004 bytes", err)
            self.assertNotIn(b"0x1a21\n", out)
            self.assertTrue(out.endswith(b"(0x1a21aee)\n"))

    def test_a_failing_standard_error_stops_the_run(self):
        with open("/dev/full", "w") as full:
            source = subprocess.Popen(["yes", "junk"], stdout=subprocess.PIPE)
            try:
                status = subprocess.run(COMMAND + ["decode", "hdr", "-"], stdin=source.stdout, stdout=subprocess.PIPE,
                                        stderr=full, timeout=120).returncode
            finally:
                source.kill()
                source.wait()
            self.assertEqual(status, 1)
            self.assertEqual(subprocess.run(COMMAND + ["decode", "hdr", "x", "1"], stdout=subprocess.PIPE, stderr=full,
                                            timeout=60).returncode, 1)

    def test_closed_standard_streams_fail_with_their_cause(self):
        with tempfile.NamedTemporaryFile("w") as values:
            values.write("0x1\n")
            values.flush()
            for shell, status, message in (
                    (f"exec 3<{values.name}; exec {' '.join(COMMAND)} decode hdr - <&-", 1,
                     b"standard input: Bad file descriptor"),
                    (f"exec {' '.join(COMMAND)} decode hdr {values.name} >&-", 1, b"standard output: Bad file descriptor"),
                    (f"exec {' '.join(COMMAND)} decode hdr x 2>&-", 1, b"")):
                result = subprocess.run(["bash", "-c", shell], capture_output=True, timeout=60)
                self.assertEqual((result.returncode, result.stdout), (status, b""), shell)
                self.assertIn(message, result.stderr, shell)

    def test_messages_show_every_byte_escaped_and_short(self):
        with tempfile.TemporaryDirectory() as work:
            forged = os.path.join(work, "dir\nfake: x")
            os.mkdir(forged)
            cases = [
                (["annotate", forged], "dir\\x0afake: x': Is a directory"),
                (["encode", "transform", "FLIP_H\x1b[2J ROT_90"], "'FLIP_H\\x1b[2J ROT_90' is one piece"),
                (["encode", "transform", "A " + "B" * 120_000], "..."),
                (["decode", "hdr", "it's"], "'it\\x27s'"),
                (["annotate", "--field", "k\n=hdr"], "'--field k\\x0a=hdr'"),
            ]
            for args, shown in cases:
                status, out, err = run(*args, stdin="")
                self.assertIn(status, (1, 2), args)
                self.assertIn(shown, err, args)
                self.assertEqual(err.count("\n"), 1 + err.count("Try 'gfxcommon --help'"), args)
                self.assertLess(len(err), 1000, args)
                self.assertNotIn("\x1b", err, args)

    def test_messages_come_after_the_results_before_them(self):
        for args, stdin in ((["decode", "hdr", "1", "x", "3"], None), (["decode", "hdr", "-"], "1\nx\n3\n")):
            result = subprocess.run(COMMAND + args, input=stdin, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                    text=True, timeout=60)
            lines = result.stdout.splitlines()
            self.assertEqual(result.returncode, 2, args)
            self.assertEqual(lines[0], "1", args)
            self.assertTrue(lines[3].startswith("gfxcommon: ") and "'x'" in lines[3], lines)
            self.assertEqual(lines[4], "3", args)


class Filters(unittest.TestCase):
    def test_decode_reads_values_files_and_standard_input(self):
        with tempfile.TemporaryDirectory() as work:
            path = os.path.join(work, "values")
            with open(path, "w") as f:
                f.write("1\nbogus\n3\n")
            status, out, err = run("decode", "hdr", "2", path, "-", stdin="0x1\n")
            self.assertEqual(status, 2)
            self.assertEqual(out, "2\n  single: HDR10\n  flags:  HDR10 (0x2)\n"
                                  "1\n  single: DOLBY_VISION\n  flags:  DOLBY_VISION (0x1)\n"
                                  "3\n  single: HLG\n  flags:  DOLBY_VISION | HDR10 | HLG (0x3)\n"
                                  "0x1\n  single: DOLBY_VISION\n  flags:  DOLBY_VISION (0x1)\n")
            self.assertIn(f"'{path}', line 2: 'bogus' is not a Hdr value", err)
        status, out, err = run("decode", "hdr", "nonsense")
        self.assertEqual((status, out), (2, ""))
        self.assertIn("'nonsense' is not a Hdr value", err)
        self.assertIn("nor is it a file", err)

    def test_json_lines_one_object_per_value_as_it_is_decoded(self):
        status, out, _ = run("--json-lines", "fields", "dataspace", "-", stdin="0x1000\n0x8810000\n")
        self.assertEqual(status, 0)
        objects = [json.loads(line) for line in out.splitlines()]
        self.assertEqual([o["name"] for o in objects], ["DEPTH", "V0_SRGB"])
        self.assertEqual(objects[0]["fields"][-2:], [{"field": "low", "text": "DEPTH", "hex": "0x1000"},
                                                     {"field": "name", "text": "DEPTH", "hex": "0x1000"}])
        self.assertEqual(json.loads(run("--json-lines", "encode", "transform", "FLIP_H|4")[1])["value"], 5)
        process = subprocess.Popen(COMMAND + ["decode", "--json-lines", "hdr", "-"], stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, text=True, bufsize=1)
        try:
            process.stdin.write("3\n")
            process.stdin.flush()
            ready, _, _ = select.select([process.stdout], [], [], 20)
            self.assertTrue(ready)
            self.assertEqual(json.loads(process.stdout.readline())["single"], "HLG")
        finally:
            process.kill()
            process.wait()

    def test_names_are_always_shown(self):
        for type_name, value, name in (("dataspace", "0x1000", "DEPTH"), ("bufferusage", "0", "CPU_READ_NEVER"),
                                       ("transform", "1", "FLIP_H"), ("dataspace", "16", "STANDARD_SHIFT")):
            decoded = json.loads(run("--json", "fields", type_name, value)[1])[0]
            self.assertEqual(decoded["name"], name, (type_name, value))
            self.assertEqual(decoded["fields"][-1], {"field": "name", "text": name, "hex": hex(int(value, 0)) if
                                                     int(value, 0) else "0"})
        self.assertIsNone(json.loads(run("--json", "fields", "transform", "5")[1])[0]["name"])

    def test_line_buffered_writes_each_line_to_a_file_at_once(self):
        with tempfile.NamedTemporaryFile() as output:
            process = subprocess.Popen(COMMAND + ["--line-buffered", "annotate"], stdin=subprocess.PIPE,
                                       stdout=output, text=True)
            try:
                process.stdin.write("hdr=1\n")
                process.stdin.flush()
                deadline = time.monotonic() + 20
                while os.path.getsize(output.name) == 0 and time.monotonic() < deadline:
                    time.sleep(0.02)
                with open(output.name) as written:
                    self.assertEqual(written.read(), "hdr=1 [gfx: DOLBY_VISION]\n")
            finally:
                process.kill()
                process.wait()


class Fieldsview(unittest.TestCase):
    def test_each_field_says_what_it_holds(self):
        cases = {
            ("dataspace", "0x201"): "  standard: STANDARD_UNSPECIFIED\n  transfer: TRANSFER_UNSPECIFIED\n"
                                    "  range:    RANGE_UNSPECIFIED\n  low:      SRGB\n  name:     SRGB\n",
            ("dataspace", "0x1001"): "  standard: STANDARD_UNSPECIFIED\n  transfer: TRANSFER_UNSPECIFIED\n"
                                     "  range:    RANGE_UNSPECIFIED\n  low:      SENSOR\n  name:     SENSOR\n",
            # A shift count is a bit position: no code of any field, and no flag.
            ("dataspace", "27"): "  standard: STANDARD_UNSPECIFIED\n  transfer: TRANSFER_UNSPECIFIED\n"
                                 "  range:    RANGE_UNSPECIFIED\n  low:      unknown 0x1b\n  name:     RANGE_SHIFT\n",
            ("dataspace", "0xc0000002"): "  standard: STANDARD_UNSPECIFIED\n  transfer: TRANSFER_UNSPECIFIED\n"
                                         "  range:    RANGE_UNSPECIFIED\n  low:      unknown 0x2\n"
                                         "  other:    0xc0000000\n",
            ("transform", "0"): "  bits: none\n",
            ("transform", "5"): "  flag: FLIP_H\n  flag: ROT_90\n",
            ("transform", "7"): "  flag: FLIP_H\n  flag: FLIP_V\n  flag: ROT_90\n  name: ROT_270\n",
            ("hdr", "0"): "  name: unknown 0\n",
        }
        for (type_name, value), expected in cases.items():
            self.assertEqual(run("fields", type_name, value), (0, value + "\n" + expected, ""), (type_name, value))


class Messages(unittest.TestCase):
    def test_a_configuration_file_that_cannot_be_read_is_named_with_the_reason(self):
        with tempfile.TemporaryDirectory() as work:
            long_line = os.path.join(work, "long")
            with open(long_line, "w") as f:
                f.write("# " + "x" * (5 << 20) + "\n--field=k=hdr\n")
            for path, reason in ((work, "cannot be read: Is a directory"),
                                 (os.path.join(work, "missing"), "cannot be read: No such file or directory"),
                                 (long_line, "line 1: a line of more than")):
                result = subprocess.run(COMMAND + ["annotate"], input="hdr=1\n", capture_output=True, text=True,
                                        env=dict(os.environ, GFXCOMMON_CONFIG=path), timeout=60)
                self.assertEqual((result.returncode, result.stdout), (2, ""), path)
                self.assertIn(f"'{path}'", result.stderr, path)
                self.assertIn(reason, result.stderr, path)

    def test_an_unknown_scan_path_is_refused_with_the_paths(self):
        result = subprocess.run(COMMAND + ["annotate"], input="hdr=1\n", capture_output=True, text=True,
                                env=dict(os.environ, GFXCOMMON_SIMD="bogus"), timeout=60)
        self.assertEqual((result.returncode, result.stdout), (2, ""))
        self.assertIn("GFXCOMMON_SIMD='bogus' names no scan path; it takes avx2, sse2, neon or portable", result.stderr)
        _, out, _ = run("--help")
        self.assertIn("GFXCOMMON_SIMD", out)

    def test_what_was_typed_is_shown_escaped(self):
        for value, shown in (("\uff15", r"'\xef\xbc\x95'"), ("0x\x01", r"'0x\x01'"), ("\\1", r"'\x5c1'")):
            status, out, err = run("decode", "hdr", value)
            self.assertEqual((status, out), (2, ""), value)
            self.assertIn(shown, err, value)
        status, _, err = run_bytes("decode", "hdr", "-", stdin=b"0x\x00\n")
        self.assertEqual(status, 2)
        self.assertIn(rb"standard input, line 1: '0x\x00'", err)

    def test_pointers_to_the_right_command(self):
        status, _, err = run("decode", "transform", "FLIP_H")
        self.assertEqual(status, 2)
        self.assertIn("'gfxcommon encode Transform FLIP_H' gives its value", err)
        status, _, err = run("encode", "transform", "FLIP_H", "ROT_90")
        self.assertEqual(status, 2)
        self.assertIn("pieces are joined by '|' or ',' in one argument, as in 'FLIP_H | ROT_90'", err)

    def test_options_a_command_does_not_take_are_refused(self):
        for args, message in ((["--json", "annotate"], "annotate does not take --json"),
                              (["--field", "k=hdr", "decode", "hdr", "1"], "decode does not take --field"),
                              (["--json-lines", "list", "hdr"], "list does not take --json-lines"),
                              (["--json", "--json-lines", "decode", "hdr", "1"], "exclude each other")):
            status, out, err = run(*args, stdin="")
            self.assertEqual((status, out), (2, ""), args)
            self.assertIn(message, err, args)

    def test_usage_has_no_trailing_spaces(self):
        for line in run("--help")[1].splitlines():
            self.assertEqual(line, line.rstrip(), line)

    def test_types_that_normalise_to_nothing_and_numbers_with_letters(self):
        for name in ("", "-", "_", "-_-"):
            status, out, err = run("decode", name, "1")
            self.assertEqual((status, out), (2, ""), name)
            self.assertIn("unknown type", err, name)
        self.assertEqual(run("decode", "hdr", "1x5")[0], 2)
        self.assertEqual(run("encode", "hdr", "1x5")[0], 2)

    def test_types_columns(self):
        self.assertEqual(run("types")[1],
                         "PixelFormat     int32   codes    20 members\n"
                         "BufferUsage     uint64  bit set  23 members\n"
                         "Transform       int32   bit set  5 members\n"
                         "Dataspace       int32   bit set  57 members\n"
                         "ColorMode       int32   codes    10 members\n"
                         "ColorTransform  int32   codes    7 members\n"
                         "Hdr             int32   codes    3 members\n")


class NothingLostNothingHidden(unittest.TestCase):
    def test_a_failed_write_stops_the_run_with_its_cause(self):
        with open("/dev/full", "w") as full:
            result = subprocess.run(COMMAND + ["annotate"], input="hdr=1\n" * 100000, stdout=full,
                                    stderr=subprocess.PIPE, text=True, timeout=60)
        self.assertEqual(result.returncode, 1)
        self.assertIn("standard output: No space left on device", result.stderr)

    def test_a_directory_as_input_is_a_read_error(self):
        for args in (["annotate"], ["decode", "hdr", "-"]):
            directory = os.open("/", os.O_RDONLY)
            try:
                result = subprocess.run(COMMAND + args, stdin=directory, capture_output=True, text=True, timeout=60)
            finally:
                os.close(directory)
            self.assertEqual(result.returncode, 1, args)
            self.assertIn("standard input: Is a directory", result.stderr, args)

    def test_a_closed_pipe_ends_the_run_by_the_signal_or_with_its_cause(self):
        # Ignored, SIGPIPE leaves the write's error: status 1 and the cause. In its default
        # disposition it ends the command as it ends cat and grep, with nothing said.
        for ignored, expected_status, expected_message in ((True, 1, b"Broken pipe"),
                                                           (False, -signal.SIGPIPE, b"")):
            source = subprocess.Popen(["yes", "hdr=1"], stdout=subprocess.PIPE)
            disposition = signal.SIG_IGN if ignored else signal.SIG_DFL
            try:
                process = subprocess.Popen(COMMAND + ["annotate"], stdin=source.stdout, stdout=subprocess.PIPE,
                                           stderr=subprocess.PIPE,
                                           preexec_fn=lambda: signal.signal(signal.SIGPIPE, disposition))
                process.stdout.close()
                # The bound only catches a run that never ends: `yes` never stops writing.
                status = process.wait(timeout=120)
                self.assertEqual(status, expected_status, ignored)
                message = process.stderr.read()
                process.stderr.close()
                if expected_message:
                    self.assertIn(expected_message, message)
                else:
                    self.assertEqual(message, b"")
            finally:
                source.kill()
                source.wait()

    @unittest.skipIf(os.environ.get("KGC_SANITIZED") == "1", "address-space limits and sanitizers do not mix")
    def test_a_line_too_long_for_memory_is_streamed_or_reported(self):
        if emulated():
            self.skipTest("an address-space limit would stop the emulator itself")
        long_log_line = b"hdr=1, " * (100_000_000 // 7)
        with tempfile.NamedTemporaryFile() as log:
            log.write(b"hdr=2\n" + long_log_line + b"\nhdr=3\n")
            log.flush()
            limited = f"ulimit -v 200000; exec {' '.join(COMMAND)} annotate < {log.name} | sha256sum"
            result = subprocess.run(["bash", "-c", "set -o pipefail; " + limited], capture_output=True, timeout=120)
            self.assertEqual((result.returncode, result.stderr), (0, b""))
            expected = (b"hdr=2 [gfx: HDR10]\n" + long_log_line.replace(b"hdr=1,", b"hdr=1 [gfx: DOLBY_VISION],") +
                        b"\nhdr=3 [gfx: HLG]\n")
            self.assertEqual(result.stdout.split()[0].decode(), hashlib.sha256(expected).hexdigest())
        # A line that can be neither held nor cut: annotate writes it unannotated, decode refuses it, and
        # both name it, say so and go on to the next line.
        # Lines before it are counted, whether they are read line by line or in blocks.
        uncut = b"hdr=2, hdr=3; (x) " + b"x" * 150_000_000
        before = b"2\n" * 1000
        with tempfile.NamedTemporaryFile() as log:
            log.write(before + uncut + b"\n3\n")
            log.flush()
            for command, expected in (
                    ("annotate", before + uncut.replace(b"hdr=2,", b"hdr=2 [gfx: HDR10],").replace(
                        b"hdr=3;", b"hdr=3 [gfx: HLG];") + b"\n3\n"),
                    ("--line-buffered annotate", None),
                    ("decode hdr", b"2\n  single: HDR10\n  flags:  HDR10 (0x2)\n" * 1000 +
                                   b"3\n  single: HLG\n  flags:  DOLBY_VISION | HDR10 | HLG (0x3)\n")):
                limited = f"set -o pipefail; ulimit -v 200000; {' '.join(COMMAND)} {command} {log.name} | sha256sum"
                result = subprocess.run(["bash", "-c", limited], capture_output=True, timeout=120)
                self.assertEqual(result.returncode, 2, command)
                if expected is not None:
                    self.assertEqual(result.stdout.split()[0].decode(), hashlib.sha256(expected).hexdigest(), command)
                self.assertEqual(result.stderr.count(b"\n"), 1, (command, result.stderr))
                self.assertIn(f"'{log.name}', line 1001: a line of more than ".encode(), result.stderr, command)
                self.assertIn(b"too long to hold in memory", result.stderr, command)

    @unittest.skipIf(os.environ.get("KGC_SANITIZED") == "1", "address-space limits and sanitizers do not mix")
    def test_a_value_whose_texts_do_not_fit_in_memory_is_refused_and_the_next_line_decoded(self):
        # A number of 100 MB (0x and leading zeros) is held, and is a value; its texts, which echo
        # it, would need some times more than the limit leaves.
        if emulated():
            self.skipTest("an address-space limit would stop the emulator itself")
        with tempfile.NamedTemporaryFile() as log:
            log.write(b"0x" + b"0" * (100 << 20) + b"1\n0x2\n")
            log.flush()
            for command, after in (("decode dataspace", b"0x2\n  single: 0x2\n"), ("fields dataspace", b"0x2\n"),
                                   ("--json decode hdr", b'"input": "0x2"')):
                for reading in (log.name, f"- < {log.name}"):
                    limited = f"ulimit -v 200000; exec {' '.join(COMMAND)} {command} {reading}"
                    result = subprocess.run(["bash", "-c", limited], capture_output=True, timeout=120)
                    self.assertEqual(result.returncode, 2, (command, reading, result.stderr))
                    self.assertIn(after, result.stdout, (command, reading))
                    self.assertNotIn(b"0" * 1000, result.stdout, (command, reading))
                    name = f"'{log.name}'" if reading == log.name else "standard input"
                    self.assertIn(f"{name}, line 1: a line of {(100 << 20) + 3} bytes is too long to decode in "
                                  "memory".encode(), result.stderr, (command, reading))

    def test_a_failing_output_is_noticed_while_the_input_is_slow(self):
        # A line every 50 ms into a full disk: the command writes what it holds before it waits, so
        # it fails at the first line. The bound only catches a command that never notices.
        for command in (["annotate"], ["decode", "hdr", "-"], ["fields", "hdr", "-"]):
            with open("/dev/full", "w") as full:
                process = subprocess.Popen(COMMAND + command, stdin=subprocess.PIPE, stdout=full,
                                           stderr=subprocess.PIPE)
            try:
                for _ in range(1200):
                    if process.poll() is not None:
                        break
                    try:
                        process.stdin.write(b"hdr=1\n" if command == ["annotate"] else b"1\n")
                        process.stdin.flush()
                    except BrokenPipeError:
                        break
                    time.sleep(0.05)
                status = process.wait(timeout=60)
            finally:
                if process.poll() is None:
                    process.kill()
                    process.wait()
            self.assertEqual(status, 1, command)
            self.assertIn(b"standard output: No space left on device", process.stderr.read(), command)
            process.stderr.close()
            try:
                process.stdin.close()
            except BrokenPipeError:
                pass

    @unittest.skipIf(os.environ.get("KGC_SANITIZED") == "1", "sanitizers change the memory a process uses")
    def test_memory_for_a_line_dense_with_values_is_a_small_multiple_of_the_line(self):
        line = b"hdr=1 " * 1_000_000
        with tempfile.NamedTemporaryFile() as log:
            log.write(line + b"\n")
            log.flush()
            measured = subprocess.run(["bash", "-c", f"command time -f %M {' '.join(COMMAND)} annotate < {log.name} "
                                                     "> /dev/null"], capture_output=True, text=True, timeout=120)
            if measured.returncode != 0 or not measured.stderr.strip().isdigit():
                self.skipTest("GNU time is not installed")
            peak_kb = int(measured.stderr.strip().splitlines()[-1])
            self.assertLess(peak_kb * 1024, 4 * len(line) + 16_000_000)


if __name__ == "__main__":
    COMMAND = sys.argv[2:] + [sys.argv[1]]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
