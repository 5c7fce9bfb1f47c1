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
    >>> gfxcommon.BufferUsage(0x300)
    <BufferUsage.CPU_READ_NEVER|CPU_WRITE_NEVER|GPU_TEXTURE|GPU_RENDER_TARGET: 768>
    >>> gfxcommon.annotate("usage=0x100 format=1")
    'usage=0x100 [gfx: CPU_READ_NEVER|CPU_WRITE_NEVER|GPU_TEXTURE] format=1 [gfx: RGBA_8888]'

A value is held as its bit pattern: 0 ... 2**32 - 1 for the 32-bit types, 0 ... 2**64 - 1 for
BufferUsage. The 32-bit types also take -2**31 ... -1 (the same bits: -1 is 0xffffffff), as the
command reads numbers. The types and the text functions take what operator.index takes (an int, a
bool, an object with __index__); anything else raises TypeError, any other integer OverflowError.

A member keeps its name. Any other value of a bit-set type is called as the command's labels call
it: by the member that stands for the whole value, else by its short field view (the repr and
.name of BufferUsage(0x300) say CPU_READ_NEVER|CPU_WRITE_NEVER|GPU_TEXTURE|GPU_RENDER_TARGET).
Iterating a bit-set value gives the members its field view names (each field's code, each flag),
but for zero codes; `m in v` says whether v's field view names the member m under any of its names
(Python makes one object of aliases: CPU_READ_NEVER is CPU_WRITE_NEVER); for a value m that is no
member, whether v holds m's bits and its view names every member that m's view names. An unnamed value of a code type has no name: its repr is <Hdr: 4>.
"""

import collections.abc
import enum
import operator
from typing import Iterable, Iterator, List, NamedTuple, Optional, Union

from . import _native

# The stubs (__init__.pyi) of what this module defines, in order, each written beside what it
# describes; python/stubs.py writes them after the types it makes from the member lists.
_STUBS: List[str] = []


def _stub(text: str) -> None:
    _STUBS.append(text.strip("\n"))


class _Type(enum.EnumType):
    """The types' metaclass: a value is made from what operator.index takes, as the texts take it."""

    def __call__(cls, value, names=None, **kwargs):
        if names is not None or kwargs:
            return super().__call__(value, names, **kwargs)  # the functional API, making a type
        return super().__call__(_native.bits_of(cls, value))


class _Codes(enum.IntEnum, metaclass=_Type):
    """A code type: one member names the whole value; any other value is still one of the type."""

    @classmethod
    def _missing_(cls, value):
        pseudo = int.__new__(cls, value)
        pseudo._name_ = None
        pseudo._value_ = value
        return pseudo

    def __repr__(self):
        if self._name_ is None:
            return f"<{type(self).__name__}: {self._value_}>"
        return super().__repr__()

    def __reduce_ex__(self, protocol):
        return type(self), (self._value_,)


class _BitSet(enum.IntFlag, boundary=enum.KEEP, metaclass=_Type):
    """A bit-set type: flags, fields and masks that combine; any bits are a value of the type."""

    @classmethod
    def _missing_(cls, value):
        pseudo = int.__new__(cls, value)
        called = _native.called(cls, value)
        # A value with nothing to show (Transform(0), called "none") has no name, as Python's flags.
        pseudo._name_ = None if called == "none" else called
        pseudo._value_ = value
        return pseudo

    def _named(self):
        """The members the value's field view names, each field's code and each flag set, but for a
        zero code: as Python's own flags, iteration gives no zero, and Python makes one object of
        aliases (CPU_READ_NEVER is CPU_WRITE_NEVER), which would show the other field's name."""
        return [type(self)[entry.name] for entry in fields(self)
                if entry.name and entry.label != "name" and entry.value]

    def __iter__(self):
        return iter(self._named())

    def __len__(self):
        return len(self._named())

    def __contains__(self, other):
        if not isinstance(other, type(self)):
            raise TypeError(f"'in' takes a {type(self).__name__} value, not {type(other).__name__}")
        if other._value_ == self._value_:
            return True
        named = {entry.name for entry in fields(self) if entry.name}
        if other._name_ in type(self).__members__:
            # Any of the member's names: aliases are one object.
            return any(name in named for name, member in type(self).__members__.items() if member is other)
        theirs = {entry.name for entry in fields(other) if entry.name and entry.label != "name"}
        return theirs <= named and other._value_ & ~self._value_ == 0

    def __invert__(self):
        return type(self)(self._value_ ^ type(self)._width_mask)

    def __reduce_ex__(self, protocol):
        return type(self), (self._value_,)


def _make_types():
    made = []
    for name, kind, is64, members in _native.types():
        base = _Codes if kind == "codes" else _BitSet
        made_type = base(name, [(member, bits) for member, bits in members], module=__name__)
        if base is _BitSet:
            # The enumeration machinery gives every flag type Flag's own operators; ~ is the width's.
            made_type.__invert__ = _BitSet.__invert__
            made_type._width_mask = (1 << (64 if is64 else 32)) - 1
        made.append(made_type)
    return tuple(made)


TYPES = _make_types()
globals().update((made_type.__name__, made_type) for made_type in TYPES)
_native.register(list(TYPES))
_stub("""
TYPES: tuple[type, ...]
_Value = Union[PixelFormat, BufferUsage, Transform, Dataspace, ColorMode, ColorTransform, Hdr]
_T = TypeVar("_T", PixelFormat, BufferUsage, Transform, Dataspace, ColorMode, ColorTransform, Hdr)
""")


class Field(NamedTuple):
    """One entry of a value's field view: its label ("standard", "flag", "vendor", "name", ...), the
    bits it covers, and the member it names (None for bits that no member names)."""

    label: str
    value: int
    name: Optional[str]


_stub("""
class Field(NamedTuple):
    label: str
    value: int
    name: Optional[str]
""")

# Rendered by the library: each takes a value of one of the types, or a type and the bits
# (`flag_set_text(Transform(5))`, `flag_set_text(Transform, 5)`).
single_text = _native.single_text
flag_set_text = _native.flag_set_text
hex_text = _native.hex_text
name_of = _native.name_of
for _form, _result in (("single_text", "str"), ("flag_set_text", "str"), ("hex_text", "str"),
                       ("name_of", "Optional[str]")):
    _stub(f"""
@overload
def {_form}(value: _Value) -> {_result}: ...
@overload
def {_form}(value: type[_Value], bits: int) -> {_result}: ...
""")


def fields(value, bits: Optional[int] = None) -> List[Field]:
    """The field view, as gfxcommon fields prints it: each field's code, the flags, other bits."""
    return [Field(*entry) for entry in _native.fields(value, bits)]


_stub("""
@overload
def fields(value: _Value) -> List[Field]: ...
@overload
def fields(value: type[_Value], bits: int) -> List[Field]: ...
""")


def parse(made_type, text: str):
    """A member name, a number or a flag-set text ("FLIP_H | ROT_90 (0x5)") as a value of the type,
    as gfxcommon encode reads it; ValueError says what was refused."""
    if not isinstance(text, str):
        raise TypeError(f"parse reads a str, not {type(text).__name__}")
    return made_type(_native.parse(made_type, text.encode("utf-8", "surrogateescape")))


_stub("def parse(made_type: type[_T], text: str) -> _T: ...")

DEFAULT_KEYS = dict(_native.KEYS)
_stub("DEFAULT_KEYS: dict[str, str]")

# Blocks of a file are read this size at a time.
READ_SIZE = 1 << 20
_stub("READ_SIZE: int")

_LINES = (str, bytes, bytearray, memoryview)


def annotate(source, fields: Optional[collections.abc.Mapping] = None, out=None, config: bool = False,
             hex: bool = False, format: str = "auto"):
    """The log annotated as gfxcommon annotate writes it: after each value of a known key,
    " [gfx: TEXT]". `fields` maps keys to type names (or "none"), as --field KEY=TYPE does.

    A str gives a str; bytes, a bytearray or a memoryview give bytes; any other iterable of such
    lines gives an iterator of annotated lines, of the lines' type. A file (anything with read())
    is read READ_SIZE at a time and gives its annotation, bytes for a binary file and str for a text
    file; with `out` (anything with write()) the annotation goes to `out` in runs of whole lines and
    the call gives None: `annotate(open(log, "rb"), out=sys.stdout.buffer)` is
    `gfxcommon annotate log`. Every byte reaches `out` or an exception is raised: a short write is
    written on, a write that takes nothing (None) raises BlockingIOError. With config=True the
    command's configuration file (GFXCOMMON_CONFIG, else $XDG_CONFIG_HOME/gfxcommon/config) is read
    first, as gfxcommon annotate reads it, and `fields` replaces its choices. With hex=True every
    number without 0x is read as hex digits, as gfxcommon annotate --hex reads a dump of bare hex.
    `format` forces one reading of every line, as --format does: "auto" (each line as what it is: a
    JSON object, a table split by '|', ',' or a tab, or text), "text", "table" (aligned tables
    too), "csv" or "json". A table's header holds for the lines after it, across the lines of an
    iterable and the blocks of a file."""
    if fields is None:
        fields = {}
    if not isinstance(fields, collections.abc.Mapping):
        raise TypeError(f"fields= maps keys to type names, as a dict does, not a {type(fields).__name__}")
    choices = {_choice_text(key, "key"): _choice_text(value, "type") for key, value in fields.items()}
    for name, flag in (("config", config), ("hex", hex)):
        if not isinstance(flag, bool):
            raise TypeError(f"{name}= is True or False, not {type(flag).__name__}")
    if not isinstance(format, str):
        raise TypeError(f"format= is a str, not {type(format).__name__}")
    # Refuses bad choices before anything is read.
    line_annotator = _native.LineAnnotator(choices, config, hex, format)
    if hasattr(source, "read"):
        return _annotate_file(source, choices, out, config, hex, format)
    if out is not None:
        raise TypeError("out= takes the annotation of a file (anything with read())")
    if isinstance(source, _LINES):
        return _annotate_line(source, line_annotator)
    try:
        lines = iter(source)
    except TypeError:
        raise TypeError("annotate reads a str, bytes, a file or an iterable of lines, "
                        f"not {type(source).__name__}") from None
    return _annotate_lines(lines, line_annotator)


_stub("""
@overload
def annotate(source: str, fields: Optional[Mapping[str, str]] = ..., *, config: bool = ..., hex: bool = ..., format: str = ...) -> str: ...
@overload
def annotate(source: Union[bytes, bytearray, memoryview, BinaryIO], fields: Optional[Mapping[str, str]] = ...,
             out: None = ..., config: bool = ..., hex: bool = ..., format: str = ...) -> bytes: ...
@overload
def annotate(source: TextIO, fields: Optional[Mapping[str, str]] = ..., out: None = ..., config: bool = ..., hex: bool = ..., format: str = ...) -> str: ...
@overload
def annotate(source: Union[BinaryIO, TextIO], fields: Optional[Mapping[str, str]] = ..., *,
             out: Union[BinaryIO, TextIO], config: bool = ..., hex: bool = ..., format: str = ...) -> None: ...
@overload
def annotate(source: Iterable[str], fields: Optional[Mapping[str, str]] = ..., *, config: bool = ..., hex: bool = ..., format: str = ...) -> Iterator[str]: ...
@overload
def annotate(source: Iterable[bytes], fields: Optional[Mapping[str, str]] = ..., *, config: bool = ..., hex: bool = ..., format: str = ...) -> Iterator[bytes]: ...
""")


def _choice_text(text, what):
    if not isinstance(text, str):
        raise TypeError(f"a fields= {what} is a str, not {type(text).__name__}")
    return text


def _annotate_line(line, annotator):
    if isinstance(line, str):
        return annotator.annotate(line.encode("utf-8", "surrogateescape")).decode("utf-8", "surrogateescape")
    if isinstance(line, (bytes, bytearray, memoryview)):
        return annotator.annotate(bytes(line))
    raise TypeError(f"a line to annotate is a str, bytes, a bytearray or a memoryview, not {type(line).__name__}")


def _annotate_lines(lines: Iterator, annotator) -> Iterator:
    for line in lines:
        yield _annotate_line(line, annotator)


def _annotate_file(source, choices, out, config, hex, format):
    stream = _native.StreamAnnotator(choices, config, hex, format)
    text = None  # whether the file gives str (a text file) or bytes; known at its first block
    pieces = []
    emit = pieces.append if out is None else (lambda piece: _write_all(out, piece))
    while True:
        block = source.read(READ_SIZE)
        if text is None and isinstance(block, str):
            text = True
        if isinstance(block, str):
            if not text:
                raise TypeError("read() gave a str after bytes")
            data = block.encode("utf-8", "surrogateescape")
        elif isinstance(block, (bytes, bytearray, memoryview)):
            if text:
                raise TypeError(f"read() gave {type(block).__name__} after a str")
            text = False
            data = bytes(block)
        elif block is None:
            raise BlockingIOError("read() gave None: the file has no data now (a non-blocking file); "
                                  "annotate reads a file that blocks until it has data or ends")
        else:
            raise TypeError(f"read() gave {type(block).__name__}: annotate reads files whose read(size) "
                            "gives bytes (a binary file) or str (a text file)")
        if not data:
            break
        _emit_run(stream.feed(data), text, emit)
    _emit_run(stream.finish(), text, emit)
    if out is not None:
        return None
    return ("" if text else b"").join(pieces)


def _emit_run(annotated, text, emit):
    """Hands a run of annotated lines on, as str for a text file."""
    if annotated:
        emit(annotated.decode("utf-8", "surrogateescape") if text else annotated)


def _write_all(out, data):
    """Writes all of `data` (bytes or str, never a view of a buffer that is reused) to `out`,
    writing the rest again after a short write."""
    unit = "characters" if isinstance(data, str) else "bytes"
    rest = data
    while rest:
        taken = out.write(rest)
        if taken is None:
            raise BlockingIOError(f"write() took nothing (a non-blocking file that is full): "
                                  f"{len(data) - len(rest)} of the {len(data)} {unit} of this run were written")
        taken = operator.index(taken)
        if taken < 0 or taken > len(rest):
            raise ValueError(f"write() said it took {taken} of {len(rest)} {unit}")
        rest = rest[taken:]


__all__ = [made_type.__name__ for made_type in TYPES] + [
    "TYPES", "Field", "single_text", "flag_set_text", "hex_text", "name_of", "fields", "parse", "annotate",
    "DEFAULT_KEYS", "READ_SIZE"]
