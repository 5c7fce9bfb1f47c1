"""Builds the gfxcommon Python package: the extension gfxcommon._native, compiled from the library's
sources and the gfxcommon command's rooms (linked in whole, so that nothing else need be found at
run time), and the package that makes the enumerations from it.

    /usr/bin/python3 -m venv --system-site-packages ENV
    ENV/bin/python -m pip install --no-index --no-build-isolation python/

pybind11 and setuptools come from Debian (python3-pybind11, python3-setuptools).
"""

import os
import re
import subprocess
import sys

from pybind11.setup_helpers import Pybind11Extension, build_ext
from setuptools import setup

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
TOOL = os.path.join(ROOT, "tools", "gfxcommon")


def project_version():
    """The version, from the one place it is written: the project() call of CMakeLists.txt."""
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as cmake:
        match = re.search(r"project\(\s*korvane-graphics-common\s+VERSION\s+([0-9.]+)", cmake.read())
    if not match:
        raise SystemExit("no VERSION in the project() call of CMakeLists.txt")
    return match.group(1)


VERSION = project_version()
MAJOR_MINOR = ".".join(VERSION.split(".")[:2])
with open(os.path.join(TOOL, "rooms.txt"), encoding="utf-8") as listed:
    ROOMS = [line.strip() for line in listed if line.strip() and not line.startswith("#")]
# The library's own sources, as the shared object and its companion archive are built from them.
LIBRARY = [os.path.join(ROOT, "src", "types.cpp"), os.path.join(ROOT, "src", "text.cpp")]

extension = Pybind11Extension(
    "gfxcommon._native",
    sources=[os.path.join(HERE, "src", "module.cpp")] + LIBRARY + [os.path.join(TOOL, room) for room in ROOMS],
    include_dirs=[os.path.join(ROOT, "include"), os.path.join(ROOT, "src"), TOOL],
    define_macros=[("KGC_VERSION", f'"{VERSION}"'),
                   ("KGC_PACKAGE", f'"korvane.hardware.graphics.common@{MAJOR_MINOR}"')],
    cxx_std=17,
    extra_compile_args=["-O2", "-fvisibility=hidden"],
)

class BuildWithStubs(build_ext):
    """Builds the extension, then writes the type stubs from its member lists."""

    def run(self):
        super().run()
        subprocess.run([sys.executable, os.path.join(HERE, "stubs.py"), self.build_lib], check=True)


setup(
    name="gfxcommon",
    version=VERSION,
    description="The graphics value types of korvane.hardware.graphics.common and their texts",
    packages=["gfxcommon"],
    package_data={"gfxcommon": ["py.typed"]},
    ext_modules=[extension],
    cmdclass={"build_ext": BuildWithStubs},
    python_requires=">=3.11",
    zip_safe=False,
)
