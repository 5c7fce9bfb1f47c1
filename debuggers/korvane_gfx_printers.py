"""Debugger printers for the graphics value types of korvane.hardware.graphics.common@1.0, for gdb
and lldb: a value shows what it is called, as the gfxcommon command's labels call it.

- A value that a member stands for shows as Type::NAME (Dataspace::V0_SRGB, Transform::ROT_180).
- Any other value of a bit-set type shows its short field view and its whole value in hex
  (CPU_READ_OFTEN|CPU_WRITE_OFTEN|GPU_TEXTURE (0x133), none (0)); of a code type, its hex text.
- `set print korvane-style flags` (gdb) or `korvane-style flags` (lldb) shows the library's own
  texts instead: the flag-set text of a bit-set type, the single-value text of a code type;
  `short` goes back.

The member tables come from korvane_gfx_members, which the build makes from the library's member
lists by running the C preprocessor; the naming rule and the field view here are those of the
command (tools/gfxcommon/fields.cpp), which the debugger tests compare with it value by value.

    gdb:  loads by itself from the install (share/gdb/auto-load), or `source PATH/korvane-graphics-common-gdb.py`
    lldb: command script import PATH/korvane_gfx_printers.py
"""

import re

try:
    from korvane_gfx_members import LAYOUTS, TYPES
except ImportError:  # imported from its folder by path (lldb's command script import)
    import os
    import sys

    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    from korvane_gfx_members import LAYOUTS, TYPES

NAMESPACE = "korvane::hardware::graphics::common::V1_0::"

# "short" (what a value is called) or "flags" (the library's texts), set from either debugger.
STYLE = {"style": "short"}


def _number(text):
    return int(re.sub(r"[uUlL]+$", "", text), 0)


class _Type:
    """One type's members and layout, and the rules that read its values."""

    def __init__(self, name, kind, members):
        self.name = name
        self.codes = kind == "Codes"
        self.members = [(member, _number(value)) for member, value in members]
        self.value_of = {}
        for member, value in self.members:
            self.value_of.setdefault(member, value)
        self.first_of = {}
        for member, value in self.members:
            self.first_of.setdefault(value, member)
        self.fields = [(label, _number(mask), codes) for label, mask, codes in LAYOUTS.get(name, [])]
        self.masked = 0
        for _, mask, _ in self.fields:
            self.masked |= mask
        self.flags, flagged = [], 0
        for member, value in self.members:
            if self._is_flag(value) and not value & flagged:
                flagged |= value
                self.flags.append((member, value))
        self.wholes = {}
        for member, value in self.members:
            if self._stands_for_whole_value(member, value):
                self.wholes.setdefault(value, member)

    def _is_flag(self, value):
        return value != 0 and value & (value - 1) == 0 and not value & self.masked

    def _is_component(self, codes):
        return any(self.value_of[code] == 0 for code in codes)

    def _stands_for_whole_value(self, member, value):
        # A field's code says one field, a mask or a bit position nothing of a value, and a flag of a
        # type with fields that every value holds leaves those fields unsaid.
        if self.codes:
            return True
        for _, mask, codes in self.fields:
            if member in codes:
                return not self._is_component(codes)
            if value == mask or (value != 0 and not value & ~mask):
                return False
        return not (self._is_flag(value) and any(self._is_component(codes) for _, _, codes in self.fields))

    def field_view(self, bits):
        """[(label, kind, name or None, bits)], kind "member", "unknown", "bits" or "none"."""
        entries = []
        whole = self.first_of.get(bits)
        if self.codes:
            return [("name", "member", whole, bits) if whole is not None else ("name", "unknown", None, bits)]
        for label, mask, codes in self.fields:
            held = bits & mask
            if not codes:
                if held:
                    entries.append((label, "bits", None, held))
                continue
            code = next((code for code in codes if self.value_of[code] == held), None)
            if code is not None:
                entries.append((label, "member", code, held))
            elif held:
                entries.append((label, "unknown", None, held))
        outside, flagged = bits & ~self.masked, 0
        for member, value in self.flags:
            if outside & value:
                flagged |= value
                entries.append(("flag", "member", member, value))
        if outside & ~flagged:
            entries.append(("other", "bits", None, outside & ~flagged))
        if not entries:
            entries.append(("bits", "none", None, 0))
        if whole is not None:
            entries.append(("name", "member", whole, bits))
        return entries

    def short_view(self, bits):
        """What the command's annotate label says of the value."""
        if bits in self.wholes:
            return self.wholes[bits]
        pieces = []
        for label, kind, name, held in self.field_view(bits):
            if not self.codes and label == "name":
                continue
            if kind == "member":
                pieces.append(name)
            elif kind == "unknown":
                pieces.append(("" if self.codes else label + " ") + "unknown " + hex_text(held))
            elif kind == "bits":
                pieces.append(label + " " + hex_text(held))
            else:
                pieces.append("none")
        return "|".join(pieces)

    def flag_set_text(self, bits):
        """The library's flag-set text: every member whose bits are all present, the rest, the echo."""
        pieces, named = [], 0
        for member, value in self.members:
            if bits & value == value:
                pieces.append(member)
                named |= value
        if bits != named:
            pieces.append(hex_text(bits & ~named))
        return " | ".join(pieces) + " (" + hex_text(bits) + ")"

    def shown(self, bits, style=None):
        """The text a debugger shows for the value's bits."""
        style = style or STYLE["style"]
        if style == "flags":
            if self.codes:
                return self.first_of.get(bits, hex_text(bits))
            return self.flag_set_text(bits)
        if bits in self.wholes:
            return self.name + "::" + self.wholes[bits]
        if self.codes:
            return hex_text(bits)
        return self.short_view(bits) + " (" + hex_text(bits) + ")"


def hex_text(bits):
    return hex(bits) if bits else "0"


BY_NAME = {name: _Type(name, kind, members) for name, kind, members in TYPES}


def type_named(qualified):
    """The package's type called `qualified` (fully qualified, as debuggers name types), or None."""
    if not qualified.startswith(NAMESPACE):
        return None
    return BY_NAME.get(qualified[len(NAMESPACE):])


# ---- gdb ----------------------------------------------------------------------------------------

def register_gdb(objfile=None):
    """Adds the printers to `objfile` (or to every program, without one), and the style setting."""
    import gdb

    class Printer:
        def __init__(self, made, value, width):
            self.made, self.value, self.width = made, value, width

        def to_string(self):
            return self.made.shown(int(self.value) & ((1 << self.width) - 1))

    def lookup(value):
        value_type = value.type
        if value_type.code in (gdb.TYPE_CODE_REF, getattr(gdb, "TYPE_CODE_RVALUE_REF", -1)):
            value_type = value_type.target()
        value_type = value_type.strip_typedefs().unqualified()
        if value_type.code != gdb.TYPE_CODE_ENUM or value_type.tag is None:
            return None
        made = type_named(value_type.tag)
        return Printer(made, value, 8 * value_type.sizeof) if made else None

    if not getattr(gdb, "_korvane_style_parameter", None):
        class Style(gdb.Parameter):
            """How the graphics value types print: short (what a value is called) or flags (the library's texts)."""

            set_doc = "Set how korvane's graphics value types print."
            show_doc = "Show how korvane's graphics value types print."

            def __init__(self):
                super().__init__("print korvane-style", gdb.COMMAND_DATA, gdb.PARAM_ENUM, ["short", "flags"])
                self.value = STYLE["style"]

            def get_set_string(self):
                STYLE["style"] = self.value
                return ""

            def get_show_string(self, shown):
                return "korvane's graphics value types print as " + shown + "."

        gdb._korvane_style_parameter = Style()
    gdb.printing.register_pretty_printer(objfile, _GdbCollection(lookup), replace=True)


class _GdbCollection:
    """A printer collection with a name, so that `info pretty-printer` lists it and it can be disabled."""

    def __init__(self, lookup):
        self.name = "korvane-graphics-common"
        self.enabled = True
        self.subprinters = None
        self._lookup = lookup

    def __call__(self, value):
        return self._lookup(value) if self.enabled else None


# ---- lldb ---------------------------------------------------------------------------------------

TYPE_PATTERN = "^" + re.escape(NAMESPACE) + "(" + "|".join(BY_NAME) + ")$"


def lldb_summary(valobj, internal_dict):
    """The summary of a value of one of the types (lldb finds it through typedefs and references)."""
    made = type_named(valobj.GetType().GetCanonicalType().GetUnqualifiedType().GetName())
    if made is None:
        return None
    width = 8 * valobj.GetByteSize()
    return made.shown(valobj.GetValueAsUnsigned() & ((1 << width) - 1))


def lldb_style(debugger, command, result, internal_dict):
    """korvane-style [short|flags]: how the graphics value types print."""
    chosen = command.strip()
    if chosen in ("short", "flags"):
        STYLE["style"] = chosen
        # lldb keeps the summaries it made at a stop (those of a struct shown before): a change of
        # the category makes it make them again, so the next print of anything shows the new style.
        debugger.HandleCommand("type category disable korvane")
        debugger.HandleCommand("type category enable korvane")
    elif chosen:
        result.SetError("korvane-style takes short or flags")
        return
    result.AppendMessage("korvane's graphics value types print as " + STYLE["style"] + ".")


def __lldb_init_module(debugger, internal_dict):
    module = __name__
    debugger.HandleCommand(f'type summary add --category korvane --no-value -F {module}.lldb_summary -x "{TYPE_PATTERN}"')
    debugger.HandleCommand("type category enable korvane")
    debugger.HandleCommand(f"command script add -o -f {module}.lldb_style korvane-style")
