"""The graphics value types of korvane.hardware.graphics.common@1.0 and their texts, for scripts.

The seven types are Python enumerations made from the library's own member lists: the code types
(PixelFormat, ColorMode, ColorTransform, Hdr) as IntEnum, the bit-set types (BufferUsage,
Transform, Dataspace) as IntFlag that keep any bits. Every text is rendered by the library itself.

    >>> import gfxcommon
    >>> gfxcommon.flag_set_text(gfxcommon.Transform(5))
    'FLIP_H | ROT_90 (0x5)'
    >>> gfxcommon.single_text(gfxcommon.Dataspace, 0x8810000)
    'V0_SRGB'
    >>> gfxcommon.parse(gfxcommon.Transform, "FLIP_H | ROT_90")
    <Transform.FLIP_H|ROT_90: 5>
    >>> gfxcommon.annotate("usage=0x100 format=1")
    'usage=0x100 [gfx: GPU_TEXTURE] format=1 [gfx: RGBA_8888]'

A value is held as its bit pattern: 0 ... 2**32 - 1 for the 32-bit types, 0 ... 2**64 - 1 for
BufferUsage. The 32-bit types also take -2**31 ... -1 (the same bits: -1 is 0xffffffff), as the
command reads numbers; any other integer raises OverflowError.
"""

import enum
from typing import Iterable, Iterator, List, NamedTuple, Optional, Union

from . import _native

__all__ = ["PixelFormat", "BufferUsage", "Transform", "Dataspace", "ColorMode", "ColorTransform", "Hdr",
           "TYPES", "Field", "single_text", "flag_set_text", "hex_text", "name_of", "fields", "parse",
           "annotate", "DEFAULT_KEYS"]


class _Codes(enum.IntEnum):
    """A code type: one member names the whole value; any other value is still one of the type."""

    @classmethod
    def _missing_(cls, value):
        bits = _native.bits_of(cls, value)
        if bits != value:
            return cls(bits)
        pseudo = int.__new__(cls, bits)
        pseudo._name_ = None
        pseudo._value_ = bits
        return pseudo


class _BitSet(enum.IntFlag, boundary=enum.KEEP):
    """A bit-set type: flags, fields and masks that combine; any bits are a value of the type."""

    @classmethod
    def _missing_(cls, value):
        bits = _native.bits_of(cls, value)
        if bits != value:
            return cls(bits)
        return super()._missing_(bits)


def _make_types():
    made = []
    for name, kind, _, members in _native.types():
        base = _Codes if kind == "codes" else _BitSet
        made.append(base(name, [(member, bits) for member, bits in members], module=__name__))
    return made


TYPES = tuple(_make_types())
PixelFormat, BufferUsage, Transform, Dataspace, ColorMode, ColorTransform, Hdr = TYPES


class Field(NamedTuple):
    """One entry of a value's field view: its label ("standard", "flag", "vendor", "name", ...), the
    bits it covers, and the member it names (None for bits that no member names)."""

    label: str
    value: int
    name: Optional[str]


_native.register(list(TYPES))

# Rendered by the library: each takes a value of one of the types, or a type and the bits
# (`flag_set_text(Transform(5))`, `flag_set_text(Transform, 5)`); a range error is OverflowError.
single_text = _native.single_text
flag_set_text = _native.flag_set_text
hex_text = _native.hex_text
name_of = _native.name_of


def fields(value, bits: Optional[int] = None) -> List[Field]:
    """The field view, as gfxcommon fields prints it: each field's code, the flags, other bits."""
    return [Field(*entry) for entry in _native.fields(value, bits)]


def parse(made_type, text: str):
    """A member name, a number or a flag-set text ("FLIP_H | ROT_90 (0x5)") as a value of the type,
    as gfxcommon encode reads it; ValueError says what was refused."""
    if not isinstance(text, str):
        raise TypeError(f"parse reads a str, not {type(text).__name__}")
    return made_type(_native.parse(made_type, text))


DEFAULT_KEYS = dict(_native.KEYS)

def annotate(source: Union[str, bytes, bytearray, Iterable], fields: Optional[dict] = None, out=None):
    """The log annotated as gfxcommon annotate writes it: after each value of a known key,
    " [gfx: TEXT]". `fields` maps keys to type names (or "none"), as --field KEY=TYPE does.

    A str gives a str; bytes give bytes; any other iterable of lines gives an iterator of annotated
    lines, of the lines' type. A binary file (anything with read()) gives its annotated bytes, or,
    with `out` (anything with write()), is streamed to `out` a megabyte at a time and gives None:
    `annotate(open(log, "rb"), out=sys.stdout.buffer)` is `gfxcommon annotate log`."""
    choices = {str(key): str(value) for key, value in (fields or {}).items()}
    line_annotator = _native.LineAnnotator(choices)  # refuses bad choices before anything is read
    if hasattr(source, "read"):
        if out is not None:
            _native.annotate_stream(source.read, out.write, choices)
            return None
        pieces = []
        _native.annotate_stream(source.read, lambda view: pieces.append(bytes(view)), choices)
        return b"".join(pieces)
    if out is not None:
        raise TypeError("out= takes the annotation of a binary file (anything with read())")
    if isinstance(source, str):
        return line_annotator.annotate(source.encode("utf-8", "surrogateescape")).decode("utf-8", "surrogateescape")
    if isinstance(source, (bytes, bytearray, memoryview)):
        return line_annotator.annotate(bytes(source))
    return _annotate_lines(iter(source), line_annotator)


def _annotate_lines(lines: Iterator, annotator) -> Iterator:
    for line in lines:
        if isinstance(line, str):
            yield annotator.annotate(line.encode("utf-8", "surrogateescape")).decode("utf-8", "surrogateescape")
        else:
            yield annotator.annotate(bytes(line))
