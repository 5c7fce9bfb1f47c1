"""The gfxcommon Python package: its enumerations against the golden member table, its texts and
field view against the gfxcommon command, its parsing and annotation, and its refusals.

    KGC_GFXCOMMON=build/tools/gfxcommon/gfxcommon KGC_GOLDEN_MEMBERS=tests/golden/members.txt \\
        ENV/bin/python -m pytest python/tests
"""

import enum
import io
import json
import os
import random
import subprocess
import threading

import pytest

import gfxcommon as g

COMMAND = os.environ.get("KGC_GFXCOMMON")
GOLDEN = os.environ.get("KGC_GOLDEN_MEMBERS")
needs_command = pytest.mark.skipif(not COMMAND, reason="KGC_GFXCOMMON names no gfxcommon command")


def command(*args, stdin=None):
    return subprocess.run([COMMAND, *args], input=stdin, capture_output=True, check=True).stdout


def golden_members():
    """{type: [(name, value), ...]} from the reviewed golden table."""
    table = {}
    with open(GOLDEN, encoding="utf-8") as golden:
        for line in golden:
            if line.strip() and not line.startswith("#"):
                type_name, name, value = line.split()[:3]
                table.setdefault(type_name, []).append((name, int(value, 0)))
    return table


@pytest.mark.skipif(not GOLDEN, reason="KGC_GOLDEN_MEMBERS names no golden table")
def test_members_are_the_golden_table_in_declaration_order_aliases_included():
    golden = golden_members()
    assert [t.__name__ for t in g.TYPES] == list(golden)
    for made_type in g.TYPES:
        mask = (1 << 64) - 1 if made_type is g.BufferUsage else (1 << 32) - 1
        members = [(name, member.value) for name, member in made_type.__members__.items()]
        assert members == [(name, value & mask) for name, value in golden[made_type.__name__]]


@pytest.mark.parametrize("made_type, base", [(g.PixelFormat, enum.IntEnum), (g.BufferUsage, enum.IntFlag),
                                             (g.Transform, enum.IntFlag), (g.Dataspace, enum.IntFlag),
                                             (g.ColorMode, enum.IntEnum), (g.ColorTransform, enum.IntEnum),
                                             (g.Hdr, enum.IntEnum)])
def test_each_type_is_the_python_enumeration_of_its_kind(made_type, base):
    assert issubclass(made_type, base)


def test_a_value_names_its_first_member_and_any_value_is_one_of_its_type():
    assert g.Dataspace(0x84a0000) is g.Dataspace.DCI_P3_LINEAR
    assert g.Dataspace.DISPLAY_P3_LINEAR is g.Dataspace.DCI_P3_LINEAR
    assert g.BufferUsage(0) is g.BufferUsage.CPU_READ_NEVER
    unnamed = g.Hdr(4)
    assert isinstance(unnamed, g.Hdr) and unnamed == 4 and g.single_text(unnamed) == "0x4"
    assert g.Transform(8) == 8 and g.flag_set_text(g.Transform(8)) == "0x8 (0x8)"
    assert g.BufferUsage(0xffff000000000000) is g.BufferUsage.VENDOR_MASK_HI
    assert g.BufferUsage((1 << 64) - 1).value == (1 << 64) - 1
    # Iteration is Python's: the canonical members, neither aliases nor (for flags) combinations.
    assert [m.name for m in g.Hdr] == ["DOLBY_VISION", "HDR10", "HLG"]
    assert [m.name for m in g.Transform] == ["FLIP_H", "FLIP_V", "ROT_90"]


@pytest.mark.parametrize("form, value, text", [
    (g.single_text, g.Dataspace.V0_SRGB, "V0_SRGB"),
    (g.single_text, g.Transform(5), "0x5"),
    (g.flag_set_text, g.Transform(5), "FLIP_H | ROT_90 (0x5)"),
    (g.flag_set_text, g.Hdr(0), " (0)"),
    (g.flag_set_text, g.BufferUsage(4), "CPU_READ_NEVER | CPU_WRITE_NEVER | 0x4 (0x4)"),
    (g.flag_set_text, g.Transform(0xf), "FLIP_H | FLIP_V | ROT_90 | ROT_180 | ROT_270 | 0x8 (0xf)"),
    (g.hex_text, g.Dataspace(-1), "0xffffffff"),
    (g.hex_text, g.BufferUsage(0), "0"),
    (g.name_of, g.Dataspace.DISPLAY_P3_LINEAR, "DCI_P3_LINEAR"),
    (g.name_of, g.Hdr(7), None),
])
def test_texts(form, value, text):
    assert form(value) == text
    assert form(type(value), value.value) == text


def test_field_view_is_data():
    assert g.fields(g.Dataspace, 0x88a0000) == [
        g.Field("standard", 0xa0000, "STANDARD_DCI_P3"), g.Field("transfer", 0x800000, "TRANSFER_SRGB"),
        g.Field("range", 0x8000000, "RANGE_FULL"), g.Field("name", 0x88a0000, "DISPLAY_P3")]
    assert g.fields(g.BufferUsage(0x10000000)) == [
        g.Field("cpu_read", 0, "CPU_READ_NEVER"), g.Field("cpu_write", 0, "CPU_WRITE_NEVER"),
        g.Field("vendor", 0x10000000, None)]


@pytest.mark.parametrize("made_type, text, value", [
    (g.Transform, "FLIP_H | ROT_90", 5), (g.Transform, "FLIP_H | ROT_90 (0x5)", 5), (g.Hdr, "HLG", 3),
    (g.Dataspace, "-1", 0xffffffff), (g.Dataspace, "0x8810000u", 0x8810000), (g.BufferUsage, "0x100|3", 0x103),
])
def test_parse_reads_as_encode_does(made_type, text, value):
    parsed = g.parse(made_type, text)
    assert isinstance(parsed, made_type) and parsed.value == value


@pytest.mark.parametrize("call, error, message", [
    (lambda: g.parse(g.Hdr, "HDR10 (0x3)"), ValueError, "the echo (0x3) disagrees"),
    (lambda: g.parse(g.Transform, "FLIP_H | ROT_45"), ValueError, "ROT_45"),
    (lambda: g.parse(g.Hdr, ""), ValueError, "is not a Hdr text"),
    (lambda: g.parse(g.Dataspace, "0x1ffffffff"), ValueError, "out of range"),
    (lambda: g.parse(int, "1"), TypeError, "none of the package's types"),
    (lambda: g.Dataspace(1 << 32), OverflowError, "takes -2147483648 to 4294967295"),
    (lambda: g.Dataspace(-(1 << 31) - 1), OverflowError, "out of range for Dataspace"),
    (lambda: g.BufferUsage(-1), OverflowError, "takes 0 to 18446744073709551615"),
    (lambda: g.BufferUsage(1 << 64), OverflowError, "out of range for BufferUsage"),
    (lambda: g.flag_set_text(g.Hdr, 1 << 40), OverflowError, "out of range for Hdr"),
    (lambda: g.single_text(5), TypeError, "no value of the package's types"),
    (lambda: g.single_text(g.Hdr), TypeError, "a value of Hdr is missing"),
    (lambda: g.Hdr("1"), TypeError, "is an int, not str"),
    (lambda: g.annotate("hdr=1", fields={"k": "nosuchtype"}), ValueError, "'nosuchtype' is no type"),
])
def test_refusals_say_what_was_refused(call, error, message):
    with pytest.raises(error) as raised:
        call()
    assert message in str(raised.value)


@needs_command
def test_every_members_texts_are_the_commands():
    for made_type in g.TYPES:
        values = [member.value for member in made_type.__members__.values()]
        spelled = [hex(value) for value in values]
        lines = command("decode", "--json-lines", made_type.__name__, *spelled).splitlines()
        for value, line in zip(values, lines, strict=True):
            record = json.loads(line)
            assert (g.single_text(made_type, value), g.flag_set_text(made_type, value), g.hex_text(made_type, value)) \
                == (record["single"], record["flags"], record["hex"])


@needs_command
def test_random_values_of_every_type_are_the_commands():
    chooser = random.Random(20261221)
    for made_type in g.TYPES:
        width = 64 if made_type is g.BufferUsage else 32
        values = [chooser.getrandbits(width) for _ in range(300)] + [0, (1 << width) - 1]
        lines = command("decode", "--json-lines", made_type.__name__, "-",
                        stdin="".join(f"{value:#x}\n" for value in values).encode()).splitlines()
        fields = command("fields", "--json-lines", made_type.__name__, "-",
                         stdin="".join(f"{value:#x}\n" for value in values).encode()).splitlines()
        for value, line, field_line in zip(values, lines, fields, strict=True):
            record, view = json.loads(line), json.loads(field_line)
            assert g.flag_set_text(made_type, value) == record["flags"], hex(value)
            assert g.single_text(made_type, value) == record["single"], hex(value)
            if "fields" in view:
                assert [(f.label, f.value) for f in g.fields(made_type, value)] == \
                    [(f["field"], int(f["hex"], 16)) for f in view["fields"]], hex(value)


LOG = (b"12:00:00.000 compositor[812]: layer=0 dataspace=0x8410000 usage=0x300 format=7 transform=7\n"
       b"frame=12 latency=3ms queue=2\n"
       b"\xef\xbb\xbfhdr=1|2 buf->usage=0x133 color_mode=7 my-usage=0x100 \xff\xfe binary\n"
       b"x.fmt=1 format=1")


@needs_command
def test_annotate_every_source_as_the_command_does():
    expected = command("annotate", stdin=LOG)
    assert g.annotate(LOG) == expected
    assert g.annotate(bytearray(LOG)) == expected
    assert g.annotate(io.BytesIO(LOG)) == expected
    assert b"".join(g.annotate(io.BytesIO(LOG).readlines())) == expected
    text = LOG.decode("utf-8", "surrogateescape")
    assert g.annotate(text) == expected.decode("utf-8", "surrogateescape")
    assert "".join(g.annotate(text.splitlines(keepends=True))) == expected.decode("utf-8", "surrogateescape")
    with_field = command("annotate", "--field", "x.fmt=hdr", "--field", "format=none", stdin=LOG)
    assert g.annotate(LOG, fields={"x.fmt": "hdr", "format": "none"}) == with_field


class Trickle(io.RawIOBase):
    """A file whose reads give at most a few bytes: every line arrives cut."""

    def __init__(self, data, most):
        super().__init__()
        self.data, self.most = data, most

    def readable(self):
        return True

    def read(self, size=-1):
        piece, self.data = self.data[:min(size, self.most)], self.data[min(size, self.most):]
        return piece


@pytest.mark.parametrize("most", [1, 7, 4096])
def test_a_file_read_in_pieces_that_cut_its_lines_is_annotated_whole(most):
    log = b"usage=0x100 format=1\n" * 50 + b"x" * 5000 + b" hdr=1\n\nhdr=2"
    assert g.annotate(Trickle(log, most)) == g.annotate(log)
    written = io.BytesIO()
    assert g.annotate(Trickle(log, most), out=written) is None
    assert written.getvalue() == g.annotate(log)


def test_threads_annotating_at_once_get_what_one_thread_gets():
    log = b"".join(b"dataspace=%#x usage=%#x format=%d\n" % (0x8810000 + i, i, i % 40) for i in range(3000))
    alone = g.annotate(log)
    results = [None] * 8

    def work(slot):
        results[slot] = [g.annotate(log) for _ in range(3)] + [b"".join(g.annotate(log.splitlines(True)))]

    threads = [threading.Thread(target=work, args=(slot,)) for slot in range(len(results))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert all(result == [alone] * 4 for result in results)
