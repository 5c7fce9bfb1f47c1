#!/usr/bin/env python3
"""Checks each Debian package's Depends against what its ELF objects need: every library they name
(NEEDED) is the package's own or one that Depends names (the package that holds it found through
ldconfig's cache and dpkg's records), at a version no lower than the newest symbol version they use from it (GLIBC_2.34 needs libc6 (>= 2.34); GLIBCXX_3.4.29, the C++ runtime
of GCC 11, libstdc++6 (>= 11); GCC_3.0, libgcc-s1 (>= 3.0)). Prints each package's needs; exits 1
on the first package whose Depends fall short, saying which need is not met.

    check_package_depends.py --objdump objdump --own SONAME=PACKAGE PACKAGE.deb...
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

# The GCC release whose C++ runtime first has each GLIBCXX_3.4.N.
GLIBCXX_GCC = {21: "5", 22: "6", 23: "7", 24: "7", 25: "8", 26: "9", 27: "9", 28: "10", 29: "11", 30: "12",
               31: "13", 32: "13.2", 33: "14"}


def needed_version(version):
    """The package and version a symbol version asks for, or None for one no package is known by."""
    if match := re.fullmatch(r"GLIBC_(\d+(?:\.\d+)+)", version):
        return "libc6", match.group(1)
    if match := re.fullmatch(r"GLIBCXX_3\.4\.(\d+)", version):
        # Before 3.4.21 (GCC 5), older than any runtime a supported system has; after the table, a
        # version this check does not know yet, which no Depends meets until it is added.
        number = int(match.group(1))
        return "libstdc++6", "0" if number < min(GLIBCXX_GCC) else GLIBCXX_GCC.get(number, "99")
    if re.fullmatch(r"GLIBCXX_3\.4|CXXABI_1\.3(\.\d+)?", version):
        return "libstdc++6", "0"
    if match := re.fullmatch(r"GCC_(\d+(?:\.\d+)+)", version):
        return "libgcc-s1", match.group(1)
    return None


def package_holding(library):
    """The installed package that holds the library the loader finds by this SONAME (ldconfig's
    cache, then dpkg's records of the path, its /usr twin or the file it links to), or None."""
    ldconfig = shutil.which("ldconfig") or "/sbin/ldconfig"
    cache = subprocess.run([ldconfig, "-p"], capture_output=True, text=True).stdout
    for path in re.findall(rf"^\s*{re.escape(library)} \([^)]*\) => (\S+)$", cache, re.M):
        for candidate in (path, "/usr" + path if path.startswith("/lib") else path, os.path.realpath(path)):
            found = subprocess.run(["dpkg", "-S", candidate], capture_output=True, text=True)
            if found.returncode == 0:
                return found.stdout.split(":", 1)[0]
    return None


def at_least(given, needed):
    return subprocess.run(["dpkg", "--compare-versions", given, "ge", needed]).returncode == 0


def depends_of(deb):
    """{package: [version, ...]} of the Depends field (>= constraints; = counts as its version)."""
    field = subprocess.run(["dpkg-deb", "--field", deb, "Depends"], capture_output=True, text=True,
                           check=True).stdout.strip()
    found = {}
    for entry in filter(None, (part.strip() for part in field.split(","))):
        match = re.fullmatch(r"([a-z0-9.+-]+)(?:\s*\((>=|=)\s*([^)]+)\))?", entry)
        if not match:
            raise SystemExit(f"{deb}: a Depends entry this check cannot read: {entry!r}")
        found.setdefault(match.group(1), []).append(match.group(3) or "0")
    return field, found


def needs_of(objects, objdump):
    """{package or library: newest version needed} of the objects, and the libraries they name."""
    needs, libraries = {}, set()
    for path in objects:
        headers = subprocess.run([objdump, "-p", path], capture_output=True, text=True, check=True).stdout
        libraries.update(re.findall(r"^\s*NEEDED\s+(\S+)", headers, re.M))
        symbols = subprocess.run([objdump, "-T", path], capture_output=True, text=True, check=True).stdout
        for version in set(re.findall(r"\*UND\*\s+\S+\s+(?:\(([^)]+)\)|([A-Z][A-Z0-9_.]+))\s", symbols)):
            named = needed_version(version[0] or version[1])
            if named and (named[0] not in needs or not at_least(needs[named[0]], named[1])):
                needs[named[0]] = named[1]
    return needs, libraries


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--objdump", default="objdump")
    parser.add_argument("--own", action="append", default=[], help="SONAME=PACKAGE of a library these packages make")
    parser.add_argument("debs", nargs="+")
    args = parser.parse_args()
    libraries = dict(own.split("=", 1) for own in args.own)
    for deb in args.debs:
        name = subprocess.run(["dpkg-deb", "--field", deb, "Package"], capture_output=True, text=True,
                              check=True).stdout.strip()
        with tempfile.TemporaryDirectory() as root:
            subprocess.run(["dpkg-deb", "-x", deb, root], check=True)
            objects = []
            for top, _, files in os.walk(root):
                for file in files:
                    path = os.path.join(top, file)
                    if not os.path.islink(path) and open(path, "rb").read(4) == b"\x7fELF":
                        objects.append(path)
            needs, named = needs_of(objects, args.objdump)
        field, depends = depends_of(deb)
        problems = []
        for library in sorted(named):
            package = libraries.get(library) or package_holding(library)
            if package is None:
                problems.append(f"its objects name {library}, which no package this check knows holds")
            elif package != name and package not in depends:
                problems.append(f"its objects name {library} (package {package}), which Depends lacks")
        for package, version in sorted(needs.items()):
            if package == name:
                continue
            if package not in depends:
                problems.append(f"its objects need {package} (>= {version}), which Depends lacks")
            elif not any(at_least(given, version) for given in depends[package]):
                problems.append(f"its objects need {package} (>= {version}); Depends says {field!r}")
        wanted = ", ".join(f"{package} (>= {version})" for package, version in sorted(needs.items()))
        print(f"{name}: Depends: {field or '(none)'}; its {len(objects)} ELF objects need: {wanted or 'nothing versioned'}"
              f"; they name: {', '.join(sorted(named)) or 'no library'}")
        if problems:
            print(f"{name}: " + "; ".join(problems), file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
