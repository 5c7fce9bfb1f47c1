"""Writes gfxcommon/__init__.pyi, the type stubs of the package, from the built extension's member
lists, so that an editor completes every member and shows every signature:

    python3 python/stubs.py DIR      (DIR holds the built gfxcommon package, _native included)
"""

import os
import sys

FUNCTIONS = '''
TYPES: tuple[type, ...]
DEFAULT_KEYS: dict[str, str]

class Field(NamedTuple):
    label: str
    value: int
    name: Optional[str]

_Value = Union[PixelFormat, BufferUsage, Transform, Dataspace, ColorMode, ColorTransform, Hdr]
_Type = Union[type[PixelFormat], type[BufferUsage], type[Transform], type[Dataspace], type[ColorMode],
              type[ColorTransform], type[Hdr]]
_T = TypeVar("_T", PixelFormat, BufferUsage, Transform, Dataspace, ColorMode, ColorTransform, Hdr)

@overload
def single_text(value: _Value) -> str: ...
@overload
def single_text(value: _Type, bits: int) -> str: ...
@overload
def flag_set_text(value: _Value) -> str: ...
@overload
def flag_set_text(value: _Type, bits: int) -> str: ...
@overload
def hex_text(value: _Value) -> str: ...
@overload
def hex_text(value: _Type, bits: int) -> str: ...
@overload
def name_of(value: _Value) -> Optional[str]: ...
@overload
def name_of(value: _Type, bits: int) -> Optional[str]: ...
@overload
def fields(value: _Value) -> List[Field]: ...
@overload
def fields(value: _Type, bits: int) -> List[Field]: ...
def parse(made_type: type[_T], text: str) -> _T: ...
@overload
def annotate(source: str, fields: Optional[Dict[str, str]] = ...) -> str: ...
@overload
def annotate(source: Union[bytes, bytearray, memoryview, BinaryIO], fields: Optional[Dict[str, str]] = ...,
             out: None = ...) -> bytes: ...
@overload
def annotate(source: BinaryIO, fields: Optional[Dict[str, str]] = ..., *, out: BinaryIO) -> None: ...
@overload
def annotate(source: Iterable[str], fields: Optional[Dict[str, str]] = ...) -> Iterator[str]: ...
@overload
def annotate(source: Iterable[bytes], fields: Optional[Dict[str, str]] = ...) -> Iterator[bytes]: ...
'''


def stub_text(native) -> str:
    lines = ["# The stubs of gfxcommon, written by python/stubs.py from the library's member lists.",
             "import enum",
             "from typing import (BinaryIO, Dict, Iterable, Iterator, List, NamedTuple, Optional, TypeVar, Union,",
             "                    overload)",
             ""]
    for name, kind, _, members in native.types():
        base = "enum.IntEnum" if kind == "codes" else "enum.IntFlag"
        lines.append(f"class {name}({base}):")
        lines.extend(f"    {member} = {bits:#x}" for member, bits in members)
        lines.append("")
    return "\n".join(lines) + FUNCTIONS


def main():
    # The built package, ahead of the sources beside this script.
    sys.path.insert(0, sys.argv[1])
    import gfxcommon._native as native  # noqa: E402

    package = os.path.dirname(native.__file__)
    if os.path.realpath(os.path.dirname(package)) != os.path.realpath(sys.argv[1]):
        raise SystemExit(f"the built package is not in {sys.argv[1]}: {package}")
    with open(os.path.join(package, "__init__.pyi"), "w", encoding="utf-8") as stubs:
        stubs.write(stub_text(native))


if __name__ == "__main__":
    main()
