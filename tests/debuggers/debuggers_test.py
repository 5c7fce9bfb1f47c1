#!/usr/bin/env python3
"""The debuggers' printers on live programs and a core file, in batch gdb and lldb: each printed
line compared exactly, and every member and seeded random values of every type against the
gfxcommon command's labels (the naming rule and the field view the printers port).

    debuggers_test.py --o0 PROGRAM --o2 PROGRAM --printers DIR --gfxcommon PATH [--lldb LLDB]
        [--gdb gdb-multiarch --emulator "qemu-arm -L SYSROOT" --sysroot SYSROOT]   (another target)
"""

import argparse
import os
import random
import shlex
import shutil
import socket
import subprocess
import sys
import tempfile
import unittest

ARGS = None
NS = "korvane::hardware::graphics::common::V1_0::"
KEYS = {"PixelFormat": "format", "BufferUsage": "usage", "Transform": "transform", "Dataspace": "dataspace",
        "ColorMode": "colorMode", "ColorTransform": "colorTransform", "Hdr": "hdr"}

LAYER = ("{dataspace = Dataspace::DISPLAY_P3, usage = CPU_READ_OFTEN|CPU_WRITE_OFTEN|GPU_TEXTURE|COMPOSER_OVERLAY "
         "(0x933), transform = none (0), hdr = 0x4, format = PixelFormat::RGBA_8888}")
UNNAMED = "STANDARD_BT709|TRANSFER_LINEAR|RANGE_UNSPECIFIED (0x410000)"
SPACES = "{Dataspace::V0_SRGB, " + UNNAMED + ", Dataspace::UNKNOWN}"


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def gdb(program, *commands, core=None):
    """The lines gdb prints for `commands` that show a value ("$1 = ..."), its other lines dropped.
    With --emulator, "run" starts the program under the emulator's gdb stub and attaches to it."""
    emulated = None
    if ARGS.emulator and "run" in commands:
        port = free_port()
        emulated = subprocess.Popen(shlex.split(ARGS.emulator) + ["-g", str(port), program],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        at = commands.index("run")
        commands = commands[:at] + (f"target remote 127.0.0.1:{port}", "continue") + commands[at + 1:]
    try:
        return run_gdb(program, commands, core)
    finally:
        if emulated:
            emulated.kill()
            emulated.wait()


def run_gdb(program, commands, core):
    line = [ARGS.gdb, "-batch", "-nx", "-iex", "set auto-load safe-path /",
            "-iex", f"add-auto-load-scripts-directory {ARGS.printers}", "-iex", "set print address off",
            "-iex", "set width 0"]
    if ARGS.sysroot:
        line += ["-iex", f"set sysroot {ARGS.sysroot}"]
    for command in commands:
        line += ["-ex", command]
    line += [program] + ([core] if core else [])
    out = subprocess.run(line, capture_output=True, text=True, timeout=300).stdout
    return [text.split(" = ", 1)[1] for text in out.splitlines() if text.startswith("$")]


def lldb(program, *commands, core=None):
    """The lines lldb prints for `commands` (its errors among them), after the printers' import and the
    target's creation:
    of `program` and its `core`, or, with --emulator, of the program run under the emulator's gdb
    stub, attached to with gdb-remote in a remote-linux platform of the target's sysroot ("run"
    then continues to the first stop)."""
    line = [ARGS.lldb, "-b", "-x", "-o", f"command script import {ARGS.printers}/korvane_gfx_printers.py"]
    emulated = None
    if core:
        line += ["-o", f"target create {program} --core {core}"]
    elif ARGS.emulator:
        port = free_port()
        emulated = subprocess.Popen(shlex.split(ARGS.emulator) + ["-g", str(port), program],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        line += ["-o", f"platform select remote-linux --sysroot {ARGS.sysroot}", "-o", f"target create {program}"]
        at = commands.index("run")
        commands = commands[:at] + (f"gdb-remote 127.0.0.1:{port}", "continue") + commands[at + 1:]
    else:
        line += ["-o", f"target create {program}"]
    for command in commands:
        line += ["-o", command]
    try:
        return subprocess.run(line, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                              timeout=300).stdout.splitlines()
    finally:
        if emulated:
            emulated.kill()
            emulated.wait()


def core_of(program, folder):
    """A core file of `program` stopped in stop(), written by gdb's gcore into `folder`."""
    core = os.path.join(folder, "core")
    gdb(program, "break stop", "run", "frame 1", f"gcore {core}")
    assert os.path.exists(core), "gdb wrote no core file"
    return core


def labels(values):
    """{(type, bits): what the command's annotate label calls the value}."""
    lines = "".join(f"{KEYS[made]}={bits:#x}\n" for made, bits in values)
    out = subprocess.run(shlex.split(ARGS.gfxcommon) + ["annotate"], input=lines, capture_output=True, text=True,
                         check=True).stdout.splitlines()
    return {value: line.split(" [gfx: ", 1)[1][:-1] for value, line in zip(values, out, strict=True)}


def expected_shown(made, bits, label, codes):
    """What the printers show, from the command's label: Type::NAME for a member that stands for the
    value, the hex text of an unnamed code, the label and the hex of any other bit set."""
    hexed = hex(bits) if bits else "0"
    if label.startswith("unknown "):
        return hexed
    if "|" not in label and " " not in label and label != "none":
        return f"{made}::{label}"
    assert made not in codes, (made, bits, label)
    return f"{label} ({hexed})"


def sweep_values():
    """Every member value and seeded random values of every type, as (type, bits)."""
    sys.path.insert(0, ARGS.printers)
    import korvane_gfx_members as members
    import korvane_gfx_printers as printers

    chooser = random.Random(20261221)
    values, codes = [], set()
    for name, kind, listed in members.TYPES:
        if kind == "Codes":
            codes.add(name)
        width = 64 if name == "BufferUsage" else 32
        values += [(name, printers.BY_NAME[name].value_of[member]) for member, _ in listed]
        values += [(name, chooser.getrandbits(width) >> chooser.randrange(width)) for _ in range(60)]
        values += [(name, 0), (name, (1 << width) - 1)]
    return sorted(set(values)), codes


class Gdb(unittest.TestCase):
    def test_locals_members_vectors_arguments_and_references(self):
        shown = gdb(ARGS.o0, "break stop", "run", "frame 1", "print layer", "print space", "print spaces", "frame 2",
                    "print named", "print unnamed", "print/x unnamed", "print layer.hdr")
        self.assertEqual(shown, ["(const Layer &) " + LAYER, UNNAMED, "std::vector of length 3, capacity 3 = " + SPACES,
                                 "Dataspace::V0_SRGB", UNNAMED, "0x410000", "0x4"])

    def test_an_optimized_program(self):
        shown = gdb(ARGS.o2, "break stop", "run", "frame 1", "print layer", "print spaces")
        self.assertEqual(shown, ["(const Layer &) " + LAYER, "std::vector of length 3, capacity 3 = " + SPACES])

    def test_a_core_file(self):
        if ARGS.emulator:
            self.skipTest("gdb writes no core file of a program under the emulator's stub")
        with tempfile.TemporaryDirectory() as scratch:
            core = core_of(ARGS.o0, scratch)
            self.assertEqual(gdb(ARGS.o0, "frame 1", "print layer", "print spaces", core=core),
                             ["(const Layer &) " + LAYER, "std::vector of length 3, capacity 3 = " + SPACES])

    def test_the_documentation_transcript(self):
        document = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs", "debugging.md")
        with open(document, encoding="utf-8") as text:
            block = text.read().split("```gdb\n", 1)[1].split("```", 1)[0].splitlines()
        commands = [line[len("(gdb) "):] for line in block if line.startswith("(gdb) ")]
        shown = [line.split(" = ", 1)[1] for line in block if line.startswith("$")]
        self.assertEqual(gdb(ARGS.o0, "break stop", "run", "frame 1", *commands), shown)

    def test_the_flags_style_shows_the_library_texts(self):
        shown = gdb(ARGS.o0, "set print korvane-style flags",
                    f"print ({NS}Transform)5", f"print ({NS}Hdr)3", "set print korvane-style short",
                    f"print ({NS}Transform)5")
        self.assertEqual(shown, ["FLIP_H | ROT_90 (0x5)", "HLG", "FLIP_H|ROT_90 (0x5)"])

    def test_other_types_keep_their_printing(self):
        self.assertEqual(gdb(ARGS.o0, "print (int)5", "print observed"), ["5", "0"])

    def test_every_member_and_random_values_are_the_commands_labels(self):
        values, codes = sweep_values()
        called = labels(values)
        shown = gdb(ARGS.o0, *[f"print ({NS}{made})({bits:#x}{'ULL' if made == 'BufferUsage' else ''})"
                               for made, bits in values])
        expected = [expected_shown(made, bits, called[(made, bits)], codes) for made, bits in values]
        differing = [(value, got, want) for value, got, want in zip(values, shown, expected) if got != want]
        self.assertEqual(len(shown), len(values))
        self.assertEqual(differing, [])
        # What the printers show, in both styles, reads back to the value through gfxcommon encode.
        flags = gdb(ARGS.o0, "set print korvane-style flags",
                    *[f"print ({NS}{made})({bits:#x}{'ULL' if made == 'BufferUsage' else ''})" for made, bits in values])
        unread = []
        for (made, bits), text in list(zip(values, shown)) + list(zip(values, flags)):
            encoded = subprocess.run(shlex.split(ARGS.gfxcommon) + ["encode", made, text], capture_output=True,
                                     text=True)
            if encoded.returncode != 0 or int(encoded.stdout.split()[0], 16) != bits:
                unread.append((made, hex(bits), text, encoded.stdout + encoded.stderr))
        self.assertEqual(unread, [])


LLDB_LAYER = LAYER.replace("{", "(").replace("}", ")")
LLDB_SPACES = ["  [0] = Dataspace::V0_SRGB", f"  [1] = {UNNAMED}", "  [2] = Dataspace::UNKNOWN"]


class Lldb(unittest.TestCase):
    def setUp(self):
        if not ARGS.lldb or "NOTFOUND" in ARGS.lldb:
            self.skipTest("no lldb here")

    def assertShows(self, out, wanted):
        text = "\n".join(out)
        for line in wanted:
            self.assertIn(line, text)

    def test_frame_variables_and_raw(self):
        out = lldb(ARGS.o0, "b stop", "run", "up", "frame variable layer space", "frame variable spaces", "up",
                   "frame variable named", "frame variable --raw --format d layer", "frame variable --raw -f x unnamed")
        self.assertIn("(const Layer &) layer = 0x", "\n".join(out))
        # The numbers, as docs/debugging.md says to ask for them: --raw with a format (--raw alone
        # shows lldb's own enumerator names, and nothing for a value none of them is).
        self.assertShows(out, [LLDB_LAYER, f"(Space) space = {UNNAMED}", *LLDB_SPACES,
                               "(const Space) named = Dataspace::V0_SRGB", "  dataspace = 143261696",
                               "  usage = 2355", "  transform = 0", "  hdr = 4", "  format = 1",
                               f"({NS}Dataspace) unnamed = 0x00410000"])

    def test_a_core_file(self):
        if ARGS.emulator:
            self.skipTest("gdb writes no core file of a program under the emulator's stub")
        with tempfile.TemporaryDirectory() as scratch:
            out = lldb(ARGS.o0, "frame select 1", "frame variable layer spaces", core=core_of(ARGS.o0, scratch))
        self.assertShows(out, [LLDB_LAYER, *LLDB_SPACES])

    def test_the_style_command_replies_and_the_next_print_shows_the_style(self):
        out = lldb(ARGS.o0, "b stop", "run", "up", "frame variable layer", "korvane-style flags", "frame variable layer",
                   "korvane-style", "korvane-style short", "frame variable layer", "korvane-style plain")
        replies = [line for line in out if line.startswith(("korvane's", "error:"))]
        self.assertEqual(replies, ["korvane's graphics value types print as flags."] * 2 +
                         ["korvane's graphics value types print as short.", "error: korvane-style takes short or flags"])
        layers = [line[line.index("(dataspace"):] for line in out if line.startswith("(const Layer &) layer = ")]
        # The struct shown before at the same stop shows the new style at once, and the old one again.
        self.assertEqual(len(layers), 3)
        self.assertEqual(layers[::2], [LLDB_LAYER] * 2)
        self.assertIn("usage = CPU_READ_NEVER | CPU_READ_RARELY | CPU_READ_OFTEN | CPU_WRITE_NEVER", layers[1])

    def test_the_style_command_and_members(self):
        values, codes = sweep_values()
        values = [value for value in values if value[1] < (1 << 31)][:: 9]
        called = labels(values)
        out = lldb(ARGS.o0, "b stop", "run", *[f"expr -- ({NS}{made}){bits:#x}" for made, bits in values],
                   "korvane-style flags", f"expr -- ({NS}Transform)5")
        shown = [line.split(" = ", 1)[1] for line in out if line.startswith("(" + NS) and " $" in line]
        expected = [expected_shown(made, bits, called[(made, bits)], codes) for made, bits in values]
        self.assertEqual(shown, expected + ["FLIP_H | ROT_90 (0x5)"])


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    for option in ("--o0", "--o2", "--printers"):
        parser.add_argument(option, required=True)
    parser.add_argument("--gfxcommon", required=True, help="the command, after its emulator for another target")
    parser.add_argument("--lldb", default=shutil.which("lldb-16") or shutil.which("lldb"),
                        help="lldb to run (empty: none; its tests are skipped)")
    parser.add_argument("--gdb", default="gdb", help="gdb to run (gdb-multiarch for another target)")
    parser.add_argument("--emulator", default="", help="a qemu-user command that runs the target's programs")
    parser.add_argument("--sysroot", default="", help="the target's root, for gdb")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
