"""The gfxcommon Python package: its enumerations against the golden member table, its texts and
field view against the gfxcommon command, its parsing and annotation, and its refusals.

    KGC_GFXCOMMON=build/tools/gfxcommon/gfxcommon KGC_GOLDEN_MEMBERS=tests/golden/members.txt \\
        ENV/bin/python -m pytest python/tests
"""

import copy
import enum
import io
import pickle
import json
import os
import random
import re
import subprocess
import tempfile
import threading

import pytest

import gfxcommon as g

COMMAND = os.environ.get("KGC_GFXCOMMON")
# The command as a user without a configuration file meets it, as the package is by default.
os.environ.pop("GFXCOMMON_CONFIG", None)
os.environ["XDG_CONFIG_HOME"] = tempfile.mkdtemp(prefix="gfxcommon-test-config-")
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
        no_values = g.MASKS_AND_POSITIONS[made_type.__name__]
        members = [(name, member.value) for name, member in made_type.__members__.items()]
        assert members == [(name, value & mask) for name, value in golden[made_type.__name__] if name not in no_values]
        # Masks and bit positions are still reached by their names, as values of the type.
        assert [(name, getattr(made_type, name).value) for name in no_values] == [
            (name, value & mask) for name, value in golden[made_type.__name__] if name in no_values]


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
    assert g.BufferUsage(0xffff000000000000) is g.BufferUsage.VENDOR_MASK_HI  # a value, no member
    assert g.BufferUsage((1 << 64) - 1).value == (1 << 64) - 1
    # Iterating a type is Python's: the canonical members, neither aliases nor (for flags) combinations.
    assert [m.name for m in g.Hdr] == ["DOLBY_VISION", "HDR10", "HLG"]
    assert [m.name for m in g.Transform] == ["FLIP_H", "FLIP_V", "ROT_90"]


@pytest.mark.parametrize("value, shown, name", [
    # Members keep their names, whatever they are.
    (g.BufferUsage(0x100), "<BufferUsage.GPU_TEXTURE: 256>", "GPU_TEXTURE"),
    # A mask or a bit position is no member: its value is called as any other value is.
    (g.Dataspace(0x3f0000), "<Dataspace.standard unknown 0x3f0000|TRANSFER_UNSPECIFIED|RANGE_UNSPECIFIED: 4128768>",
     "standard unknown 0x3f0000|TRANSFER_UNSPECIFIED|RANGE_UNSPECIFIED"),
    (g.Dataspace(22), "<Dataspace.STANDARD_UNSPECIFIED|TRANSFER_UNSPECIFIED|RANGE_UNSPECIFIED|low unknown 0x16: 22>",
     "STANDARD_UNSPECIFIED|TRANSFER_UNSPECIFIED|RANGE_UNSPECIFIED|low unknown 0x16"),
    (g.BufferUsage(0xf), "<BufferUsage.cpu_read unknown 0xf|CPU_WRITE_NEVER: 15>", "cpu_read unknown 0xf|CPU_WRITE_NEVER"),
    # Any other value of a bit-set type is called as the command's labels call it.
    (g.BufferUsage.GPU_TEXTURE | g.BufferUsage.CPU_READ_OFTEN,
     "<BufferUsage.CPU_READ_OFTEN|CPU_WRITE_NEVER|GPU_TEXTURE: 259>", "CPU_READ_OFTEN|CPU_WRITE_NEVER|GPU_TEXTURE"),
    (g.BufferUsage(0x300), "<BufferUsage.CPU_READ_NEVER|CPU_WRITE_NEVER|GPU_TEXTURE|GPU_RENDER_TARGET: 768>",
     "CPU_READ_NEVER|CPU_WRITE_NEVER|GPU_TEXTURE|GPU_RENDER_TARGET"),
    (g.BufferUsage(1), "<BufferUsage.cpu_read unknown 0x1|CPU_WRITE_NEVER: 1>", "cpu_read unknown 0x1|CPU_WRITE_NEVER"),
    (g.Dataspace(0x410000), "<Dataspace.STANDARD_BT709|TRANSFER_LINEAR|RANGE_UNSPECIFIED: 4259840>",
     "STANDARD_BT709|TRANSFER_LINEAR|RANGE_UNSPECIFIED"),
    (g.Transform(5), "<Transform.FLIP_H|ROT_90: 5>", "FLIP_H|ROT_90"),
    (g.Transform(0), "<Transform: 0>", None),
    # An unnamed value of a code type shows its type and its number.
    (g.Hdr(4), "<Hdr: 4>", None),
    (g.Hdr(-1), "<Hdr: 4294967295>", None),
])
def test_reprs_and_names_follow_the_naming_rule(value, shown, name):
    assert (repr(value), value.name) == (shown, name)
    assert str(value) == str(int(value))  # str of an IntEnum or IntFlag is its number, as Python's own


def test_iteration_and_in_follow_the_field_view():
    usage = g.BufferUsage(0x103)
    # No zero codes: Python makes one object of CPU_READ_NEVER and CPU_WRITE_NEVER, whose repr would
    # name the wrong field.
    assert list(usage) == [g.BufferUsage.CPU_READ_OFTEN, g.BufferUsage.GPU_TEXTURE]
    assert len(usage) == 2 and list(g.BufferUsage(0)) == []
    assert g.BufferUsage.CPU_READ_OFTEN in usage and g.BufferUsage.CPU_READ_RARELY not in usage
    assert list(g.Dataspace.DISPLAY_P3) == [g.Dataspace.STANDARD_DCI_P3, g.Dataspace.TRANSFER_SRGB,
                                            g.Dataspace.RANGE_FULL]
    assert g.Dataspace.STANDARD_DCI_P3 in g.Dataspace.DISPLAY_P3
    assert g.Dataspace.STANDARD_BT601_625 not in g.Dataspace.DISPLAY_P3  # its bits, not its code
    assert g.Dataspace.DISPLAY_P3 in g.Dataspace.DISPLAY_P3
    # A value that no member is: in when every member its view names is named here too.
    assert g.BufferUsage(0x300) in g.BufferUsage(0x1300)
    assert g.BufferUsage(0x300) not in g.BufferUsage(0x333)
    assert list(g.Transform.ROT_270) == [g.Transform.FLIP_H, g.Transform.FLIP_V, g.Transform.ROT_90]
    with pytest.raises(TypeError, match="'in' takes a Transform value, not int"):
        assert 1 in g.Transform(3)


# Every mask and bit position, with the repr of its value: the name of no member.
MASK_REPRS = {
    "CPU_READ_MASK": "<BufferUsage.cpu_read unknown 0xf|CPU_WRITE_NEVER: 15>",
    "CPU_WRITE_MASK": "<BufferUsage.CPU_READ_NEVER|cpu_write unknown 0xf0: 240>",
    "VENDOR_MASK": "<BufferUsage.CPU_READ_NEVER|CPU_WRITE_NEVER|vendor 0xf0000000: 4026531840>",
    "VENDOR_MASK_HI":
        "<BufferUsage.CPU_READ_NEVER|CPU_WRITE_NEVER|vendor_hi 0xffff000000000000: 18446462598732840960>",
    "STANDARD_SHIFT": "<Dataspace.STANDARD_UNSPECIFIED|TRANSFER_UNSPECIFIED|RANGE_UNSPECIFIED|low unknown 0x10: 16>",
    "STANDARD_MASK": "<Dataspace.standard unknown 0x3f0000|TRANSFER_UNSPECIFIED|RANGE_UNSPECIFIED: 4128768>",
    "TRANSFER_SHIFT": "<Dataspace.STANDARD_UNSPECIFIED|TRANSFER_UNSPECIFIED|RANGE_UNSPECIFIED|low unknown 0x16: 22>",
    "TRANSFER_MASK": "<Dataspace.STANDARD_UNSPECIFIED|transfer unknown 0x7c00000|RANGE_UNSPECIFIED: 130023424>",
    "RANGE_SHIFT": "<Dataspace.STANDARD_UNSPECIFIED|TRANSFER_UNSPECIFIED|RANGE_UNSPECIFIED|low unknown 0x1b: 27>",
    "RANGE_MASK": "<Dataspace.STANDARD_UNSPECIFIED|TRANSFER_UNSPECIFIED|range unknown 0x38000000: 939524096>",
}


def test_masks_and_bit_positions_are_values_that_no_member_names():
    assert {name for names in g.MASKS_AND_POSITIONS.values() for name in names} == set(MASK_REPRS)
    for made_type in g.TYPES:
        for name in g.MASKS_AND_POSITIONS[made_type.__name__]:
            value = getattr(made_type, name)
            assert repr(value) == MASK_REPRS[name] and made_type(value.value) is value
            assert name not in made_type.__members__ and value not in list(made_type)
            assert all(value is not member for member in made_type(value.value | 0x100))
    # They still do what masks do.
    assert g.Dataspace.DISPLAY_P3 & g.Dataspace.STANDARD_MASK == g.Dataspace.STANDARD_DCI_P3
    assert g.Dataspace.STANDARD_MASK in g.Dataspace(0x3f0000)


@pytest.mark.parametrize("value, field, code", [
    (g.BufferUsage(0x3), "cpu_read", g.BufferUsage.CPU_READ_OFTEN),
    (g.BufferUsage(0x3), "cpu_write", g.BufferUsage.CPU_WRITE_NEVER),
    (g.BufferUsage(0x5), "cpu_read", g.BufferUsage(0x5)),  # a code that no member names
    (g.BufferUsage(0x20000103), "vendor", g.BufferUsage(0x20000000)),
    (g.BufferUsage(0x103), "vendor_hi", g.BufferUsage(0)),
    (g.Dataspace(0x10000), "standard", g.Dataspace.STANDARD_BT709),
    (g.Dataspace(0x10000), "transfer", g.Dataspace.TRANSFER_UNSPECIFIED),
    (g.Dataspace.DISPLAY_P3, "range", g.Dataspace.RANGE_FULL),
    (g.Dataspace(0x201), "low", g.Dataspace.SRGB),
])
def test_a_field_is_asked_by_its_attribute(value, field, code):
    got = getattr(value, field)
    assert got == code and type(got) is type(value) and repr(got) == repr(code)
    if code.name in type(value).__members__:
        assert got is code


@pytest.mark.parametrize("member, value, field, holds", [
    (g.BufferUsage.CPU_READ_NEVER, g.BufferUsage(0x3), "cpu_read", False),  # CPU read is OFTEN
    (g.BufferUsage.CPU_WRITE_NEVER, g.BufferUsage(0x3), "cpu_write", True),
    (g.BufferUsage.CPU_WRITE_NEVER, g.BufferUsage(0x30), "cpu_write", False),
    (g.Dataspace.STANDARD_UNSPECIFIED, g.Dataspace(0x10000), "standard", False),  # the standard is BT709
    (g.Dataspace.RANGE_UNSPECIFIED, g.Dataspace(0x10000), "range", True),
])
def test_in_refuses_a_member_that_is_zero_and_names_the_field_to_ask(member, value, field, holds):
    with pytest.raises(ValueError, match=rf"is 0, a code that every value holds.*v\.{field} is "):
        assert member in value
    # What the message says to ask answers the question.
    assert (getattr(value, field) is member) == holds


def test_in_of_every_member_that_is_not_zero_is_as_before():
    usage = g.BufferUsage(0x103)
    assert g.BufferUsage.CPU_READ_OFTEN in usage and g.BufferUsage.CPU_READ_RARELY not in usage
    assert g.BufferUsage.GPU_TEXTURE in usage and g.BufferUsage.GPU_RENDER_TARGET not in usage


@pytest.mark.parametrize("left, right", [(g.Dataspace.V0_SRGB, g.Hdr.HLG), (g.Hdr.HLG, g.Dataspace.V0_SRGB),
                                         (g.BufferUsage.GPU_TEXTURE, g.Transform.FLIP_H),
                                         (g.PixelFormat(1), g.Hdr(1))])
def test_values_of_two_types_do_not_mix(left, right):
    for operation in ("|", "&", "^"):
        with pytest.raises(TypeError, match=rf"{type(left).__name__} \{operation} {type(right).__name__}: "):
            eval(f"left {operation} right")
    # With a plain int, as before.
    assert int(left | 1) == int(left) | 1 and int(1 ^ left) == int(left) ^ 1
    assert type(g.Dataspace.V0_SRGB | 1) is g.Dataspace


@pytest.mark.parametrize("made_type", g.TYPES, ids=lambda t: t.__name__)
def test_every_kind_of_value_pickles_and_copies_to_an_equal_value(made_type):
    width = 64 if made_type is g.BufferUsage else 32
    members = list(made_type.__members__.values())
    named = {member.value for member in members}
    unnamed = next(bits for bits in range(1 << 20) if bits not in named)
    for value in members + [made_type(unnamed), made_type((1 << width) - 1), made_type(0)]:
        copies = [pickle.loads(pickle.dumps(value, protocol)) for protocol in range(pickle.HIGHEST_PROTOCOL + 1)]
        for made in copies + [copy.copy(value), copy.deepcopy(value)]:
            assert type(made) is made_type and made == value and repr(made) == repr(value)


@pytest.mark.parametrize("made_type", [g.BufferUsage, g.Transform, g.Dataspace], ids=lambda t: t.__name__)
def test_invert_is_within_the_width(made_type):
    mask = (1 << (64 if made_type is g.BufferUsage else 32)) - 1
    first = next(iter(made_type.__members__.values()))
    assert (~first).value == first.value ^ mask and ~~first == first
    assert type(~first) is made_type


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
    (g.BufferUsage, repr(g.BufferUsage(0x300)).split(".", 1)[1].split(":")[0], 0x300),
    (g.BufferUsage, "cpu_read unknown 0x1|CPU_WRITE_NEVER (0x1)", 1), (g.Dataspace, "Dataspace::V0_SRGB", 0x8810000),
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
    (lambda: g.Hdr(10 ** 5000), OverflowError, "an int of 16610 bits is out of range for Hdr"),
    (lambda: g.BufferUsage(-(10 ** 5000)), OverflowError, "a negative int of 16610 bits is out of range"),
    (lambda: g.single_text(g.Hdr, Loud(1 << 40)), OverflowError, "1099511627776 is out of range for Hdr"),
    (lambda: g.Hdr(Loud(10 ** 30)), OverflowError, "an int of 100 bits is out of range for Hdr"),
    (lambda: g.single_text(5), TypeError, "no value of the package's types"),
    (lambda: g.single_text(g.Hdr), TypeError, "a value of Hdr is missing"),
    (lambda: g.flag_set_text(g.Hdr, 1, 2), TypeError, "pass a value of one of the types, or a type and the bits"),
    (lambda: g.name_of(g.Hdr, 1, 2), TypeError, "pass a value of one of the types, or a type and the bits"),
    (lambda: g.Hdr("1"), TypeError, "a Hdr value is an int (or has __index__), not str"),
    (lambda: g.Hdr(1.0), TypeError, "a Hdr value is an int (or has __index__), not float"),
    (lambda: g.single_text(g.Hdr, 1.0), TypeError, "a Hdr value is an int (or has __index__), not float"),
    (lambda: g.parse(g.Hdr, "\udc80"), ValueError, "'\\x80' is not a Hdr value"),
    (lambda: g.parse(g.Hdr, b"HLG"), TypeError, "parse reads a str, not bytes"),
    (lambda: g.annotate("hdr=1", fields={"k": "nosuchtype"}), ValueError, "'nosuchtype' is no type"),
    (lambda: g.annotate("hdr=1", fields=[("usage", "hdr")]), TypeError, "fields= maps keys to type names"),
    (lambda: g.annotate("hdr=1", fields={1: "hdr"}), TypeError, "a fields= key is a str, not int"),
    (lambda: g.annotate(5), TypeError, "annotate reads a str, bytes, a file or an iterable of lines, not int"),
    (lambda: list(g.annotate([1, 2])), TypeError, "a line to annotate is a str, bytes, a bytearray or a memoryview, "
                                                   "not int"),
    (lambda: g.annotate(Reader([None])), BlockingIOError, "read() gave None"),
    (lambda: g.annotate(Reader([5])), TypeError, "read() gave int"),
    (lambda: g.annotate(Reader(["hdr=1\n", b"x"])), TypeError, "read() gave bytes after a str"),
    (lambda: g.annotate(Reader([b"hdr=1\n"]), out=Writer(lambda data: None)), BlockingIOError, "write() took nothing"),
    (lambda: g.annotate(Reader([b"hdr=1\n"]), out=Writer(lambda data: 99)), ValueError, "write() said it took 99"),
    (lambda: g.annotate("hdr=1", out=io.BytesIO()), TypeError, "out= takes the annotation of a file"),
    # Not a value: no message formats what it was given, however large.
    (lambda: g.single_text(10 ** 5000), TypeError, "an int is no value of the package's types"),
    (lambda: g.single_text([0] * 10 ** 6), TypeError, "a list is no value of the package's types"),
    (lambda: g.texts([0] * 10 ** 6, [1]), TypeError, "a list is none of the package's types"),
    (lambda: g.annotate("x", fields={"\udc80": "hdr"}), ValueError, "'--field \\x80=hdr': KEY is not a word"),
    (lambda: g.annotate("x", fields={"k": "\udc80"}), ValueError, "'\\x80' is no type"),
    (lambda: g.annotate(io.BytesIO(b"x"), fields={"\udc80": "hdr"}), ValueError, "'--field \\x80=hdr'"),
    (lambda: g.called(g.Hdr, 1.5), TypeError, "a Hdr value is an int (or has __index__), not float"),
])
def test_refusals_say_what_was_refused(call, error, message):
    with pytest.raises(error) as raised:
        call()
    assert message in str(raised.value)
    assert "\n" not in str(raised.value) and len(str(raised.value)) < 400


def test_a_writer_that_takes_nothing_is_not_asked_again_for_ever():
    calls = []

    def take(data):
        calls.append(data)
        if len(calls) > 100:
            raise AssertionError("asked again and again")
        return 0

    with pytest.raises(BlockingIOError, match="write\\(\\) took nothing"):
        g.annotate(io.BytesIO(b"format=1\n"), out=Writer(take))
    assert len(calls) == 1


@pytest.mark.parametrize("text", ["\udcc3\udca9 format=1", "caf\xe9 \udc80 \ud800 hdr=2", "\U0001f600 format=1"])
def test_a_str_comes_back_as_it_was_given(text):
    expected = text + " [gfx: " + ("HDR10" if "hdr" in text else "RGBA_8888") + "]"
    assert g.annotate(text) == expected
    assert g.annotate(text, format="text") == expected  # the package's own path, with a choice made
    assert list(g.annotate([text + "\n", text])) == [expected + "\n", expected]
    out = io.StringIO()
    g.annotate(io.StringIO(text + "\n"), out=out)
    assert out.getvalue() == expected + "\n"
    # A str with nothing to label is the same str.
    plain = text.replace("=", " ")
    assert g.annotate(plain) == plain


def test_called_is_the_commands_label_and_differs_from_name_where_the_rule_says():
    assert g.called(g.BufferUsage(0x100)) == "CPU_READ_NEVER|CPU_WRITE_NEVER|GPU_TEXTURE"
    assert g.BufferUsage(0x100).name == "GPU_TEXTURE"
    assert g.called(g.Dataspace, 0x8810000) == "V0_SRGB" and g.called(g.Hdr, 4) == "unknown 0x4"
    assert g.called(g.Transform(0)) == "none" and g.called(g.Dataspace.STANDARD_MASK) == \
        "standard unknown 0x3f0000|TRANSFER_UNSPECIFIED|RANGE_UNSPECIFIED"
    chooser = random.Random(20270103)
    for made_type in g.TYPES:
        width = 64 if made_type is g.BufferUsage else 32
        values = [m.value for m in made_type.__members__.values()] + [chooser.getrandbits(width) for _ in range(50)]
        # The label annotate gives a value under a key of the type.
        lines = g.annotate("".join(f"k={value:#x}\n" for value in values), fields={"k": made_type.__name__})
        labels = [line[line.index(" [gfx: ") + 7:-1] for line in lines.splitlines()]
        assert [g.called(made_type, value) for value in values] == labels


def test_version_is_the_commands():
    assert isinstance(g.__version__, str) and g.__version__.count(".") == 2
    if COMMAND:
        assert command("--version").decode().split()[1] == g.__version__


try:
    import numpy
except ImportError:  # numpy is optional: the cases that need it are skipped without it
    numpy = None
try:
    import pandas
except ImportError:
    pandas = None
needs_numpy = pytest.mark.skipif(numpy is None, reason="numpy is not installed")
needs_pandas = pytest.mark.skipif(pandas is None, reason="pandas is not installed")

FORMS = {"single": g.single_text, "flags": g.flag_set_text, "called": g.called}


def column_cases():
    """(id, type, a function that makes the column, the values its cells stand for, None for a missing one)."""
    import array

    cases = [
        ("list", g.Dataspace, lambda: [0x8810000, 0, 0x88a0000, -1], [0x8810000, 0, 0x88a0000, -1]),
        ("empty", g.Hdr, lambda: [], []),
        ("tuple-generator", g.Transform, lambda: (v for v in (5, 0, 7)), [5, 0, 7]),
        ("missing-and-texts", g.Hdr, lambda: [1, None, float("nan"), "", "0x2", "3", 2.0, True],
         [1, None, None, None, 2, 3, 2, 1]),
        ("bufferusage-64-bits", g.BufferUsage, lambda: [(1 << 64) - 1, 0x933, "0xb00"], [(1 << 64) - 1, 0x933, 0xb00]),
        ("negative-32-bit", g.PixelFormat, lambda: [-1, -2147483648, "-1"], [-1, -(1 << 31), -1]),
        ("array.array-i", g.ColorMode, lambda: array.array("i", [0, 7, -1]), [0, 7, -1]),
        ("array.array-Q", g.BufferUsage, lambda: array.array("Q", [0x300, (1 << 64) - 1]), [0x300, (1 << 64) - 1]),
        ("memoryview-H", g.ColorTransform, lambda: memoryview(array.array("H", [0, 1, 2])), [0, 1, 2]),
        ("memoryview-strided", g.Hdr, lambda: memoryview(array.array("b", [1, 9, 2, 9, 3]))[::2], [1, 2, 3]),
        ("array.array-d", g.Hdr, lambda: array.array("d", [1.0, float("nan"), 3.0]), [1, None, 3]),
    ]
    if numpy is not None:
        for dtype in ("int8", "uint8", "int16", "uint16", "int32", "uint32", "int64", "uint64", "bool"):
            top = min(numpy.iinfo(dtype).max if dtype != "bool" else 1, 0x7fffffff)
            bits = [0, 1, top] + ([-1] if dtype.startswith("int") else [])
            made_type = g.Transform if dtype.startswith("int") else g.BufferUsage
            cases.append((f"numpy-{dtype}", made_type, lambda d=dtype, b=bits: numpy.array(b, dtype=d), bits))
        cases.append(("numpy-float64-nan", g.Dataspace, lambda: numpy.array([0x8810000, numpy.nan]), [0x8810000, None]))
        cases.append(("numpy-object", g.Hdr, lambda: numpy.array(["0x1", None, 2], dtype=object), [1, None, 2]))
        cases.append(("numpy-uint32-repeating", g.Dataspace,
                      lambda: numpy.array([0x8810000, 0x88a0000] * 600, dtype=numpy.uint32), [0x8810000, 0x88a0000] * 600))
    if pandas is not None:
        cases.append(("series-with-blanks", g.Hdr, lambda: pandas.Series([1, None, 3]), [1, None, 3]))
        cases.append(("series-of-hex-cells", g.BufferUsage, lambda: pandas.read_csv(io.StringIO("usage\n0x933\n\n0x3\n"),
                                                                                  skip_blank_lines=False)["usage"],
                      [0x933, None, 0x3]))
    return cases


@pytest.mark.parametrize("name, made_type, make, cells", column_cases(), ids=[case[0] for case in column_cases()])
def test_texts_of_a_column_are_the_single_functions_of_each_value(name, made_type, make, cells):
    for form, single in FORMS.items():
        expected = [None if cell is None else single(made_type, cell) for cell in cells]
        assert g.texts(made_type, make(), form) == expected, form
        assert g.texts(made_type, make(), form=form) == expected, form
    assert g.texts(made_type, make()) == [None if cell is None else g.single_text(made_type, cell) for cell in cells]


@pytest.mark.parametrize("made_type", g.TYPES, ids=lambda t: t.__name__)
def test_values_read_every_text_of_a_column_as_parse_does(made_type):
    values = [m.value for m in made_type.__members__.values()] + [0x12345, 0]
    cells = []
    for value in values:
        cells += [g.flag_set_text(made_type, value), g.single_text(made_type, value), g.called(made_type, value),
                  hex(value), str(value)]
    got = g.values(made_type, cells + [None, "", float("nan")])
    assert got == [g.parse(made_type, cell).value for cell in cells] + [None, None, None]
    assert all(type(v) is int for v in got if v is not None)
    assert g.values(made_type, [value for value in values]) == values  # ints are taken as they are


@pytest.mark.parametrize("call, error, message", [
    (lambda: g.texts(g.Hdr, [1, 2, [3]]), TypeError, "values[2]: a Hdr value is an int (or has __index__), not list"),
    (lambda: g.texts(g.Hdr, [1.5]), TypeError, "values[0]: a Hdr value is an int (or has __index__), not float"),
    (lambda: g.texts(g.Hdr, ["1", "zz"]), ValueError, "values[1]: 'zz' is not a Hdr value"),
    (lambda: g.texts(g.Hdr, ["\udc80"]), ValueError, "values[0]: a text that is no UTF-8"),
    (lambda: g.texts(g.Hdr, [1, 1 << 40]), OverflowError, "values[1]: 1099511627776 is out of range for Hdr"),
    (lambda: g.texts(g.BufferUsage, [1, -1]), OverflowError, "values[1]: -1 is out of range for BufferUsage"),
    (lambda: g.texts(g.Hdr, [0, 10 ** 5000]), OverflowError, "values[1]: an int of 16610 bits is out of range"),
    (lambda: g.texts(g.Hdr, [float("inf")]), TypeError, "values[0]: a Hdr value is an int"),
    (lambda: g.texts(g.Hdr, "123"), TypeError, "values is a column (a list, an array, a Series), not a str"),
    (lambda: g.texts(g.Hdr, 5), TypeError, "values is a column (a list, an array, a Series or any iterable), not an int"),
    (lambda: g.texts(g.Hdr, [1], "name"), ValueError, "form='name' names no text; forms: single, flags or called"),
    (lambda: g.texts(g.Hdr, [1], 1), TypeError, "form= is a str, not int"),
    (lambda: g.texts(g.Hdr), TypeError, "texts(Type, values, form='single') takes 2 or 3 arguments"),
    (lambda: g.texts(g.Hdr, [1], shape="flags"), TypeError, "takes 2 or 3 arguments"),
    (lambda: g.texts(g.Hdr, [1], "flags", form="flags"), TypeError, "takes 2 or 3 arguments"),
    (lambda: g.texts(int, [1]), TypeError, "none of the package's types"),
    (lambda: g.values(g.Hdr, ["HDR10", "HDR11"]), ValueError, "cells[1]: in 'HDR11': 'HDR11' is not a member of Hdr"),
    (lambda: g.values(g.Hdr, [object()]), TypeError, "cells[0]: a Hdr value is an int (or has __index__), not object"),
])
def test_a_column_refuses_a_cell_by_its_index(call, error, message):
    with pytest.raises(error) as raised:
        call()
    assert message in str(raised.value)


@needs_numpy
@pytest.mark.parametrize("make, message", [
    (lambda: numpy.zeros((2, 2), dtype=numpy.uint32), "a column is a buffer of one dimension, not 2"),
    (lambda: numpy.array([1], dtype=numpy.complex64), "a column's buffer holds integers, not items of format 'Zf'"),
    (lambda: numpy.array([1], dtype=">u4"), "not items of format '>I'"),
    (lambda: numpy.array([1, 1 << 40], dtype=numpy.int64), "values[1]: 1099511627776 is out of range for Hdr"),
    (lambda: numpy.array([1.0, 2.5]), "values[1]: a Hdr value is an int"),
])
def test_a_buffer_that_is_no_column_of_values_is_refused(make, message):
    with pytest.raises((TypeError, OverflowError), match=re.escape(message)):
        g.texts(g.Hdr, make())


class Loud(int):
    """An int whose text cannot be made: a message that formats it would raise instead."""

    def __str__(self):
        raise RuntimeError("formatted")

    __repr__ = __str__


class Index:
    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value


@pytest.mark.parametrize("given", [True, Index(1), 1])
def test_types_and_texts_take_what_operator_index_takes(given):
    assert g.Hdr(given) is g.Hdr.DOLBY_VISION
    assert g.single_text(g.Hdr, given) == "DOLBY_VISION" and g.flag_set_text(g.Hdr, given) == "DOLBY_VISION (0x1)"
    assert g.name_of(g.Hdr, given) == "DOLBY_VISION" and g.hex_text(g.Transform, given) == "0x1"


class Reader:
    """A file whose read() gives each of `blocks` in turn, then b"", and records the sizes asked for."""

    def __init__(self, blocks):
        self.blocks, self.sizes = list(blocks), []

    def read(self, size):
        self.sizes.append(size)
        if not self.blocks:
            return b""
        block = self.blocks.pop(0)
        if isinstance(block, Exception):
            raise block
        return block


class Writer:
    def __init__(self, take):
        self.write = take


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
    assert g.annotate("audio.format=1 format=1", fields={"audio.format": "none"}) == "audio.format=1 format=1 [gfx: RGBA_8888]"


def annotate_cases():
    """The lines once mislabelled that every surface runs (tests/golden/annotate_cases.json)."""
    with open(os.path.join(os.path.dirname(GOLDEN), "annotate_cases.json"), encoding="utf-8") as table:
        return json.load(table)["cases"]


def as_arguments(options):
    """A case's command-line options as annotate's keyword arguments."""
    arguments, fields = {}, {}
    for at, option in enumerate(options):
        if option == "--hex":
            arguments["hex"] = True
        elif option == "--format":
            arguments["format"] = options[at + 1]
        elif option == "--field":
            key, _, type_name = options[at + 1].rpartition("=")
            fields[key] = type_name
    if fields:
        arguments["fields"] = fields
    return arguments


@pytest.mark.skipif(not GOLDEN, reason="KGC_GOLDEN_MEMBERS names no golden table")
def test_the_lines_once_mislabelled_are_annotated_as_the_table_says():
    # As it stands, and with text around it that no key reads, where values are read as whole spans.
    for case in annotate_cases():
        arguments = as_arguments(case["options"])
        surroundings = [("", "")] if "json_object" in case else [("", ""), ("~" * 20 + " ", " " + "~" * 40)]
        for before, after in surroundings:
            line, expected = before + case["line"] + after, before + case["annotated"] + after
            assert g.annotate(line, **arguments) == expected, case["why"]
            assert g.annotate(io.BytesIO((line + "\n").encode()), **arguments) == (expected + "\n").encode(), case["why"]
        if case.get("json_object"):
            json.loads(g.annotate(case["line"], **arguments))


@pytest.mark.skipif(not GOLDEN, reason="KGC_GOLDEN_MEMBERS names no golden table")
def test_the_logs_of_tables_are_annotated_as_the_table_says():
    # A str whole, its lines one by one (the header holds across them), and a file.
    with open(os.path.join(os.path.dirname(GOLDEN), "annotate_tables.json"), encoding="utf-8") as table:
        cases = json.load(table)["cases"]
    for case in cases:
        arguments = as_arguments(case["options"])
        log, expected = case["log"], case["annotated"]
        assert g.annotate(log, **arguments) == expected, case["why"]
        assert "".join(g.annotate(log.splitlines(keepends=True), **arguments)) == expected, case["why"]
        assert g.annotate(io.BytesIO(log.encode()), **arguments) == expected.encode(), case["why"]


def test_a_format_that_is_none_is_refused():
    with pytest.raises(ValueError, match="format='tables' names no format; formats: auto, text, table, csv or json"):
        g.annotate("format=1", format="tables")
    with pytest.raises(TypeError, match="format= is a str, not int"):
        g.annotate("format=1", format=1)


def test_a_key_word_of_up_to_128_characters_names_its_key_wherever_it_stands():
    for length in (127, 128, 129):
        word = "_" * (length - 3) + "hdr"
        for before in ("", " ", "layer 3 of 4: "):
            line = f"{before}{word}=1"
            assert g.annotate(line) == line + (" [gfx: DOLBY_VISION]" if length <= 128 else ""), (length, before)


def test_parse_reads_names_in_any_case_and_commas_and_refuses_a_silent_third_code():
    assert g.parse(g.Hdr, "hlg") is g.Hdr.HLG
    assert g.parse(g.Transform, "flip_h, rot_90") == 5
    assert g.parse(g.Dataspace, "STANDARD_BT709|STANDARD_DCI_P3 (0xb0000)") == 0xb0000
    with pytest.raises(ValueError, match="are two codes of the standard field"):
        g.parse(g.Dataspace, "STANDARD_BT709|STANDARD_DCI_P3")


def test_hex_is_a_flag_and_reads_bare_digits():
    assert g.annotate("usage=b00 hdr=02", hex=True) == ("usage=b00 [gfx: CPU_READ_NEVER|CPU_WRITE_NEVER|GPU_TEXTURE|"
                                                         "GPU_RENDER_TARGET|COMPOSER_OVERLAY] hdr=02 [gfx: HDR10]")
    assert g.annotate("hdr=02") == "hdr=02"
    with pytest.raises(TypeError, match="hex= is True or False"):
        g.annotate("hdr=1", hex=1)
    with pytest.raises(ValueError, match="starts with 0 but has no 0x"):
        g.parse(g.Hdr, "02")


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


def test_a_writer_that_takes_little_at_a_time_gets_every_byte():
    log = b"".join(b"usage=%#x format=%d\n" % (i, i % 40) for i in range(20000))
    taken = []

    def take(data):
        piece = bytes(data[:1000])
        taken.append(piece)
        return len(piece)

    assert g.annotate(io.BytesIO(log), out=Writer(take)) is None
    assert b"".join(taken) == g.annotate(log) and max(map(len, taken)) == 1000


def test_a_writer_that_keeps_what_it_is_given_keeps_the_right_bytes():
    log = b"".join(b"dataspace=%#x usage=%#x\n" % (0x8810000 + i, i) for i in range(200000))
    kept = []

    def keep(data):
        kept.append(data)
        return len(data)

    g.annotate(io.BytesIO(log), out=Writer(keep))
    assert len(kept) > 1 and all(isinstance(piece, bytes) for piece in kept)
    assert b"".join(kept) == g.annotate(log)


def test_a_reader_that_raises_mid_file_leaves_a_prefix_that_ends_at_a_line_end():
    whole = g.annotate(b"hdr=1\nhdr=2\nhdr=3")
    written = io.BytesIO()
    with pytest.raises(OSError, match="the disk went away"):
        g.annotate(Reader([b"hdr=1\nhd", b"r=2\nhdr", OSError("the disk went away")]), out=written)
    assert written.getvalue() == b"hdr=1 [gfx: DOLBY_VISION]\nhdr=2 [gfx: HDR10]\n"
    assert whole.startswith(written.getvalue())


def test_files_are_read_a_megabyte_at_a_time():
    reader = Reader([b"hdr=1\n", b"hdr=2"])
    g.annotate(reader)
    assert g.READ_SIZE == 1 << 20 and reader.sizes == [1 << 20] * 3


@needs_command
def test_a_text_file_gives_text_as_the_command_gives_bytes(tmp_path):
    path = tmp_path / "log"
    path.write_bytes(LOG)
    expected = command("annotate", stdin=LOG).decode("utf-8", "surrogateescape")
    with open(path, encoding="utf-8", errors="surrogateescape", newline="") as text_file:
        assert g.annotate(text_file) == expected
    written = io.StringIO(newline="")
    with open(path, encoding="utf-8", errors="surrogateescape", newline="") as text_file:
        assert g.annotate(text_file, out=written) is None
    assert written.getvalue() == expected


def test_the_configuration_file_is_read_only_when_asked(tmp_path, monkeypatch):
    config = tmp_path / "config"
    config.write_text("--field=usage=hdr\n")
    monkeypatch.setenv("GFXCOMMON_CONFIG", str(config))
    assert g.annotate("usage=3") == "usage=3 [gfx: CPU_READ_OFTEN|CPU_WRITE_NEVER]"
    assert g.annotate("usage=3", config=True) == "usage=3 [gfx: HLG]"
    assert g.annotate(io.BytesIO(b"usage=3\n"), config=True) == b"usage=3 [gfx: HLG]\n"
    assert g.annotate("usage=3", fields={"usage": "none"}, config=True) == "usage=3"
    config.write_text("--json\n")
    with pytest.raises(ValueError, match="line 1: '--json' is not --field=KEY=TYPE"):
        g.annotate("usage=3", config=True)
    with pytest.raises(TypeError, match="config= is True or False, not int"):
        g.annotate("usage=3", config=1)
