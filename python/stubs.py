"""Writes gfxcommon/__init__.pyi, the type stubs of the package: the types from the built
extension's member lists, then the stubs that the package writes beside each of its functions, so
that an editor completes every member and shows every signature:

    python3 python/stubs.py DIR      (DIR holds the built gfxcommon package, _native included)
"""

import enum
import os
import sys


def stub_text(package) -> str:
    lines = ["# The stubs of gfxcommon, written by python/stubs.py from the library's member lists.",
             "import enum",
             "from typing import (BinaryIO, ClassVar, Iterable, Iterator, List, Mapping, NamedTuple, Optional, TextIO,",
             "                    TypeVar, Union, overload)",
             ""]
    for made_type in package.TYPES:
        base = "enum.IntFlag" if issubclass(made_type, enum.IntFlag) else "enum.IntEnum"
        name = made_type.__name__
        lines.append(f"class {name}({base}):")
        lines.extend(f"    {member} = {value.value:#x}" for member, value in made_type.__members__.items())
        # Annotated without a value, as a stub declares an attribute of an enumeration that is no member.
        lines.extend(f"    {mask}: ClassVar[{name}]" for mask in package.MASKS_AND_POSITIONS[name])
        for field, attribute in vars(made_type).items():
            if isinstance(attribute, property):
                lines += ["    @property", f"    def {field}(self) -> {name}: ..."]
        lines.append("")
    return "\n".join(lines + package._STUBS) + "\n"


def main():
    # The built package, ahead of the sources beside this script.
    sys.path.insert(0, sys.argv[1])
    import gfxcommon  # noqa: E402

    package = os.path.dirname(gfxcommon.__file__)
    if os.path.realpath(os.path.dirname(package)) != os.path.realpath(sys.argv[1]):
        raise SystemExit(f"the built package is not in {sys.argv[1]}: {package}")
    with open(os.path.join(package, "__init__.pyi"), "w", encoding="utf-8") as stubs:
        stubs.write(stub_text(gfxcommon))


if __name__ == "__main__":
    main()
