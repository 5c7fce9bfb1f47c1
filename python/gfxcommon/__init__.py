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
.name of BufferUsage(0x300) say CPU_READ_NEVER|CPU_WRITE_NEVER|GPU_TEXTURE|GPU_RENDER_TARGET), and
called(value) gives that text for any value. A mask or a bit position (Dataspace.STANDARD_MASK,
BufferUsage.CPU_READ_MASK) names no value: it is an attribute of its type, a value that is no
member. Each field of a bit-set value is an attribute (BufferUsage(0x3).cpu_read is
CPU_READ_OFTEN). Iterating a bit-set value gives the members its field view names (each field's
code, each flag), but for zero codes; `m in v` says whether v's field view names the member m, and
refuses a member that is 0, which every value holds as some field's code: ask the field instead.
An unnamed value of a code type has no name: its repr is <Hdr: 4>.
"""

import collections.abc
import enum
import inspect
import operator
from typing import Iterator, List, NamedTuple, Optional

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
        members = type(self).__members__
        if other._value_ == 0 and other._name_ in members:
            raise ValueError(_zero_member_refusal(type(self), other))
        if other._value_ == self._value_:
            return True
        named = {entry.name for entry in fields(self) if entry.name}
        if other._name_ in members:
            # Any of the member's names: aliases are one object.
            return any(name in named for name, member in members.items() if member is other)
        theirs = {entry.name for entry in fields(other) if entry.name and entry.label != "name"}
        return theirs <= named and other._value_ & ~self._value_ == 0

    def __invert__(self):
        return type(self)(self._value_ ^ type(self)._width_mask)

    def __reduce_ex__(self, protocol):
        return type(self), (self._value_,)


def _zero_member_refusal(made_type, member):
    """Why `member in v` is refused for a member that is 0, and what to ask instead."""
    names = [name for name, alias in made_type.__members__.items() if alias is member]
    codes = {entry.name: entry.label for entry in fields(made_type, 0) if entry.name and entry.label != "name"}
    asks = [f"v.{codes[name]} is {made_type.__name__}.{name}" for name in names if name in codes]
    asks += [f"v == {made_type.__name__}.{name}" for name in names if name not in codes]
    return (f"{made_type.__name__}.{'/'.join(names)} is 0, a code that every value holds, so 'in' cannot "
            f"ask for it: ask {' or '.join(asks)}")


def _unmixed(sign, operation):
    """The operator `operation` of a type, refusing a value of another of the package's types."""

    def operator_(self, other):
        if isinstance(other, (_Codes, _BitSet)) and type(other) is not type(self):
            raise TypeError(f"{type(self).__name__} {sign} {type(other).__name__}: values of two types do not mix "
                            "(int() of a value gives its bits)")
        return operation(self, other)

    operator_.__name__ = operation.__name__
    return operator_


def _field_of(label, mask):
    def code(self):
        return type(self)(self._value_ & mask)

    code.__doc__ = f"The {label} field's code ({mask:#x}): a member, or a value of the type that no member names."
    return property(code)


# The names of each type's masks and bit positions, by the type's name: attributes of the type that
# name no value, values of the type that are no members.
MASKS_AND_POSITIONS = {}


def _make_types():
    made = []
    for name, kind, is64, members, layout in _native.types():
        base = _Codes if kind == "codes" else _BitSet
        made_type = base(name, [(member, bits) for member, bits, no_value in members if not no_value],
                         module=__name__)
        for sign, names in (("|", ("__or__", "__ror__")), ("&", ("__and__", "__rand__")),
                            ("^", ("__xor__", "__rxor__"))):
            for method in names:
                setattr(made_type, method, _unmixed(sign, getattr(enum.IntFlag if base is _BitSet else int, method)))
        if base is _BitSet:
            # The enumeration machinery gives every flag type Flag's own operators; ~ is the width's.
            made_type.__invert__ = _BitSet.__invert__
            made_type._width_mask = (1 << (64 if is64 else 32)) - 1
            for label, mask in layout:
                setattr(made_type, label, _field_of(label, mask))
        made.append((made_type, [(member, bits) for member, bits, no_value in members if no_value]))
    return made


_MADE = _make_types()
TYPES = tuple(made_type for made_type, _ in _MADE)
globals().update((made_type.__name__, made_type) for made_type in TYPES)
_native.register(list(TYPES))
for _made_type, _no_values in _MADE:
    for _name, _bits in _no_values:
        # Kept as Python keeps its flags' combinations, so that Dataspace(0x3f0000) is STANDARD_MASK.
        setattr(_made_type, _name, _made_type._value2member_map_.setdefault(_bits, _made_type(_bits)))
    MASKS_AND_POSITIONS[_made_type.__name__] = tuple(_name for _name, _ in _no_values)
del _MADE
_stub("""
TYPES: tuple[type, ...]
MASKS_AND_POSITIONS: dict[str, tuple[str, ...]]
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
# What the value is called, exactly as gfxcommon annotate labels it: a member that stands for the
# whole value, else the short field view (`called(BufferUsage(0x100))` is
# 'CPU_READ_NEVER|CPU_WRITE_NEVER|GPU_TEXTURE', where .name is the member's name, GPU_TEXTURE).
called = _native.called
for _form, _result in (("single_text", "str"), ("flag_set_text", "str"), ("hex_text", "str"),
                       ("name_of", "Optional[str]"), ("called", "str")):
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

# A column in one call: texts(Type, values, form="single" | "flags" | "called") is the text of each
# value (single_text, flag_set_text or called), and values(Type, cells) each cell read as parse
# reads it, as an int; both give a list in the column's order, None for a missing cell (None, NaN,
# an empty text). A column is a buffer of integers (a numpy array of any integer dtype,
# array.array, memoryview), a pandas Series, or any iterable; texts() reads a str cell by the
# command's number rules and a float that is a whole number as that number. A refusal names the
# cell: "values[7]: a Hdr value is an int (or has __index__), not list".
texts = _native.texts
values = _native.values
_stub("""
def texts(made_type: type[_Value], values: Iterable, form: str = ...) -> List[Optional[str]]: ...
def values(made_type: type[_Value], cells: Iterable) -> List[Optional[int]]: ...
""")

__version__ = _native.VERSION
_stub("__version__: str")

DEFAULT_KEYS = dict(_native.KEYS)
_stub("DEFAULT_KEYS: dict[str, str]")

# Blocks of a file are read this size at a time.
READ_SIZE = 1 << 20
_stub("READ_SIZE: int")

_LINES = (str, bytes, bytearray, memoryview)


def _annotate(source, fields: Optional[collections.abc.Mapping] = None, out=None, config: bool = False,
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
    # As bytes, as the command reads its arguments: a key that is no UTF-8 is refused as --field refuses it.
    choices = {_choice_text(key, "key"): _choice_text(value, "type") for key, value in fields.items()}
    for name, flag in (("config", config), ("hex", hex)):
        if not isinstance(flag, bool):
            raise TypeError(f"{name}= is True or False, not {type(flag).__name__}")
    if not isinstance(format, str):
        raise TypeError(f"format= is a str, not {type(format).__name__}")
    if hasattr(source, "read"):
        return _annotate_file(source, choices, out, config, hex, format)
    # Refuses bad choices before anything is read.
    line_annotator = _native.LineAnnotator(choices, config, hex, format)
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
    return text.encode("utf-8", "surrogateescape")


# A str is annotated as its UTF-8 bytes, lone surrogates as the three bytes each stands for, and
# decoded the same way: it comes back as it was given, whatever it holds.
_STR_ERRORS = "surrogatepass"



def _text_signature(function):
    """The signature as a builtin function's __text_signature__ holds it: names and defaults alone."""
    signature = inspect.signature(function)
    return str(signature.replace(parameters=[parameter.replace(annotation=parameter.empty)
                                             for parameter in signature.parameters.values()]))


# A str or bytes alone, as a script annotates line by line, is annotated by the extension itself;
# any other call goes on to _annotate.
annotate = _native.annotate_with(_annotate, f"annotate{_text_signature(_annotate)}\n--\n\n{inspect.getdoc(_annotate)}")


def _annotate_line(line, annotator):
    if isinstance(line, str):
        return annotator.annotate(line.encode("utf-8", _STR_ERRORS)).decode("utf-8", _STR_ERRORS)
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
            data = block.encode("utf-8", _STR_ERRORS)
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
        emit(annotated.decode("utf-8", _STR_ERRORS) if text else annotated)


def _write_all(out, data):
    """Writes all of `data` (bytes or str, never a view of a buffer that is reused) to `out`,
    writing the rest again after a short write."""
    unit = "characters" if isinstance(data, str) else "bytes"
    rest = data
    while rest:
        taken = out.write(rest)
        if taken is not None:
            taken = operator.index(taken)
        if not taken:
            raise BlockingIOError(f"write() took nothing (a non-blocking file that is full): "
                                  f"{len(data) - len(rest)} of the {len(data)} {unit} of this run were written")
        if taken < 0 or taken > len(rest):
            raise ValueError(f"write() said it took {taken} of {len(rest)} {unit}")
        rest = rest[taken:]


__all__ = [made_type.__name__ for made_type in TYPES] + [
    "TYPES", "MASKS_AND_POSITIONS", "Field", "single_text", "flag_set_text", "hex_text", "name_of", "called",
    "fields", "parse", "texts", "values", "annotate", "DEFAULT_KEYS", "READ_SIZE", "__version__"]
