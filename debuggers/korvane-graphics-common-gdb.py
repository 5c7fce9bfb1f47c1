# Loads the printers of korvane's graphics value types into gdb. Installed as
# share/gdb/auto-load/korvane-graphics-common-gdb.py, the script that the .debug_gdb_scripts entry
# of gdb.h names; the shared object's own auto-load script runs it too.
import os
import sys

import gdb

_folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "korvane-graphics-common", "debuggers")
if not os.path.isdir(_folder):  # the build tree, where this script sits beside the printers
    _folder = os.path.dirname(os.path.abspath(__file__))
if _folder not in sys.path:
    sys.path.insert(0, _folder)

import korvane_gfx_printers  # noqa: E402

korvane_gfx_printers.register_gdb(gdb.current_objfile())
