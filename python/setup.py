"""Builds the gfxcommon Python package: the extension gfxcommon._native, compiled from the library's
sources and the gfxcommon command's (extension.txt lists them), and the package that makes the
enumerations from it.

    /usr/bin/python3 -m venv --system-site-packages ENV
    ENV/bin/python -m pip install --no-index --no-build-isolation python/
    /usr/bin/python3 -m build --no-isolation --sdist --wheel python/     (Debian's python3-build)

In the project's tree the library's sources are those above this folder; an sdist carries a copy of
them in kgc/, made when the sdist is made, so that it builds from its own contents anywhere.
pybind11 and setuptools come from Debian (python3-pybind11, python3-setuptools).
"""

import os
import re
import shutil
import subprocess
import sys

from pybind11.setup_helpers import Pybind11Extension, build_ext
from setuptools import setup
from setuptools.command.sdist import sdist

HERE = os.path.dirname(os.path.abspath(__file__))
VENDORED = os.path.join(HERE, "kgc")
ROOT = VENDORED if os.path.isdir(VENDORED) else os.path.dirname(HERE)
LIST = os.path.join(HERE, "extension.txt")


def project_version():
    """The version, from the one place it is written: the project() call of CMakeLists.txt."""
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as cmake:
        match = re.search(r"project\(\s*korvane-graphics-common\s+VERSION\s+([0-9.]+)", cmake.read())
    if not match:
        raise SystemExit(f"no VERSION in the project() call of {os.path.join(ROOT, 'CMakeLists.txt')}")
    return match.group(1)


VERSION = project_version()
PACKAGE = "korvane.hardware.graphics.common@" + ".".join(VERSION.split(".")[:2])


def read_list():
    """extension.txt as (sources, list files, include folders, macros), paths from the project's root."""
    sources, lists, includes, macros = [], [], [], []
    with open(LIST, encoding="utf-8") as listed:
        for line in listed:
            if not line.strip() or line.startswith("#"):
                continue
            word, rest = line.split(None, 1)
            rest = rest.strip()
            if word == "source":
                sources.append(rest)
            elif word == "sources":
                lists.append(rest)
                folder = os.path.dirname(rest)
                with open(os.path.join(ROOT, rest), encoding="utf-8") as named:
                    sources.extend(os.path.join(folder, entry.strip()) for entry in named
                                   if entry.strip() and not entry.startswith("#"))
            elif word == "include":
                includes.append(rest)
            elif word == "define":
                name, value = rest.split(None, 1)
                macros.append((name, value.replace("{version}", VERSION).replace("{package}", PACKAGE)))
            else:
                raise SystemExit(f"{LIST}: unknown entry {word!r}")
    return sources, lists, includes, macros


SOURCES, LISTS, INCLUDES, MACROS = read_list()


def from_root(path):
    """A path of the list as setup() takes it: relative to this folder (setuptools refuses absolute
    paths once it has listed the files), so "../src/..." in the project's tree, "kgc/src/..." in an sdist."""
    return os.path.relpath(os.path.join(ROOT, path), HERE)


def vendored_files():
    """What an sdist must carry of the project, from its root: the sources, their lists, every
    header of the include folders, and CMakeLists.txt for the version."""
    files = set(SOURCES) | set(LISTS) | {"CMakeLists.txt"}
    for folder in INCLUDES:
        for top, _, names in os.walk(os.path.join(ROOT, folder)):
            files.update(os.path.relpath(os.path.join(top, name), ROOT) for name in names if name.endswith(".h"))
    return sorted(files)


class SdistWithLibrary(sdist):
    """An sdist that carries the library's sources in kgc/, so that it builds from its own contents."""

    def make_release_tree(self, base_dir, files):
        # The extension's own sources lie outside this folder: they travel in kgc/ instead, and the
        # sdist's list of its files names them there.
        outside = {name for name in files if os.path.isabs(name) or name.startswith("..")}
        super().make_release_tree(base_dir, [name for name in files if name not in outside])
        listed = os.path.join(base_dir, "gfxcommon.egg-info", "SOURCES.txt")
        with open(listed, encoding="utf-8") as listing:
            kept = [line for line in listing if line.strip() not in outside]
        with open(listed, "w", encoding="utf-8") as listing:
            listing.writelines(kept + [os.path.join("kgc", name) + "\n" for name in vendored_files()])
        for name in vendored_files():
            target = os.path.join(base_dir, "kgc", name)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copy2(os.path.join(ROOT, name), target)


class BuildWithStubs(build_ext):
    """Builds the extension, then writes the type stubs from the built package."""

    def run(self):
        super().run()
        subprocess.run([sys.executable, os.path.join(HERE, "stubs.py"), self.build_lib], check=True)


setup(
    version=VERSION,
    packages=["gfxcommon"],
    package_data={"gfxcommon": ["py.typed", "__init__.pyi"]},
    ext_modules=[Pybind11Extension(
        "gfxcommon._native",
        sources=[from_root(source) for source in SOURCES],
        include_dirs=[from_root(folder) for folder in INCLUDES],
        define_macros=MACROS,
        cxx_std=17,
        extra_compile_args=["-O2", "-fvisibility=hidden"],
    )],
    cmdclass={"build_ext": BuildWithStubs, "sdist": SdistWithLibrary},
    zip_safe=False,
)
