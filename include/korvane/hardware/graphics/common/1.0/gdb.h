// gdb's printers for the package's types, loaded by themselves: a program that includes this header
// in any one of its files carries a .debug_gdb_scripts entry that loads the printers from the
// install's gdb auto-load folder, even when the program never loads the shared object (a program
// that uses only the types, text.h or the formatters).
//
//   #include <korvane/hardware/graphics/common/1.0/gdb.h>   // in one file of the program
//
// gdb runs a program's own scripts only for programs under its auto-load safe path, and looks for
// the printers in its auto-load scripts directories (for an install in /usr, Debian's gdb already
// does). Outside /usr, say both in ~/.gdbinit:
//
//   add-auto-load-safe-path /home/me/src/app/build              (where the programs are)
//   add-auto-load-scripts-directory /opt/korvane/share/gdb/auto-load
//
// The entry lies in a section that gdb reads and the program never loads: it costs nothing at run
// time. Define KORVANE_GFX_V1_0_NO_GDB_SCRIPT to leave it out.

#ifndef KORVANE_HARDWARE_GRAPHICS_COMMON_V1_0_GDB_H
#define KORVANE_HARDWARE_GRAPHICS_COMMON_V1_0_GDB_H

#if defined(__ELF__) && !defined(KORVANE_GFX_V1_0_NO_GDB_SCRIPT)
// Entry kind 4: a Python script's text, which finds korvane-graphics-common-gdb.py in gdb's
// auto-load scripts directories and runs it. Mergeable strings, so that the entries of several
// files of one program are one.
__asm__(
    ".pushsection \".debug_gdb_scripts\", \"MS\",%progbits,1\n"
    ".byte 4\n"
    ".ascii \"gdb.inlined-script.korvane-graphics-common\\n\"\n"
    ".ascii \"import gdb, os\\n\"\n"
    ".ascii \"for d in gdb.parameter('auto-load scripts-directory').replace('$datadir', "
    "gdb.parameter('data-directory')).replace('$debugdir', gdb.parameter('debug-file-directory')).split(':'):\\n\"\n"
    ".ascii \"    f = os.path.join(d, 'korvane-graphics-common-gdb.py')\\n\"\n"
    ".ascii \"    if os.path.isfile(f):\\n\"\n"
    ".ascii \"        exec(compile(open(f).read(), f, 'exec'), {'__file__': f})\\n\"\n"
    ".ascii \"        break\\n\"\n"
    ".byte 0\n"
    ".popsection\n");
#endif

#endif  // KORVANE_HARDWARE_GRAPHICS_COMMON_V1_0_GDB_H
