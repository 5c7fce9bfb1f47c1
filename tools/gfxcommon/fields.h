// The field view: a value read field by field rather than by the subset rule of the flag-set text.
//
// A code type (PixelFormat, ColorMode, ColorTransform, Hdr) gives the name of its value. A bit-set
// type is read through its field layout (detail/member_lists.h): each field named by the code its
// bits hold (or "unknown" and the number), or, for a field of plain bits, the bits themselves; then
// the flags outside the fields that are set, any other bits, and the name of the whole value when a
// member has it. A value with no bits at all to show says "none".

#ifndef KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_FIELDS_H
#define KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_FIELDS_H

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace gfxcommon {

// What one entry of a field view holds.
enum class EntryKind {
    Member,       // a member's name: a field's code, a flag, the whole value's name
    UnknownCode,  // a field's bits that are none of its codes, or a code type's unknown value
    Bits,         // plain bits: a field without codes, or bits outside every field and flag
    None,         // the value holds no bits to show
};

struct FieldEntry {
    std::string_view label;  // "standard", "cpu_read", "vendor", "flag", "other", "bits", "name"
    EntryKind kind;
    std::string_view name;    // the member's name, for EntryKind::Member
    unsigned long long bits;  // the bits the entry covers
};

struct FieldView {
    static constexpr std::size_t kCapacity = 32;
    std::array<FieldEntry, kCapacity> entries{};
    std::size_t size = 0;
    const FieldEntry* begin() const { return entries.data(); }
    const FieldEntry* end() const { return entries.data() + size; }
};

// A bit-set type's layout, for a view that builds values from it: each field's label, mask and
// codes (member names, in the layout's order), and the flags. Empty for a code type.
struct LayoutField {
    std::string_view label;
    unsigned long long mask;
    std::vector<std::string_view> codes;
};
struct LayoutView {
    std::vector<LayoutField> fields;
    std::vector<std::string_view> flags;
};
LayoutView layoutOf(std::size_t type);

// Whether the member called `name` of the type at `type` is a mask or a bit position: a member that
// is no field's code, no flag, and no name of a whole value, so that no value is what it names.
bool isMaskOrPosition(std::size_t type, std::string_view name);

// The label of the entry that names the whole value with the first member that has it.
inline constexpr std::string_view kNameLabel = "name";

// The field view of a value of the type at `type`.
FieldView fieldsOf(std::size_t type, unsigned long long bits);

// An entry's text: the member's name, "unknown 0x...", the bits in hex, or "none".
void appendEntryText(std::string& out, const FieldEntry& entry);

// The short view, for one line, which is what a value is called (the command's labels, the
// Python package's called() and the page; the debuggers' printers port it): for a code type, its member's
// name; for a bit-set type, the member that stands for the whole value (a member of Transform, a
// named combination or a code of Dataspace's low field such as V0_SRGB or SRGB, UNKNOWN), never a
// field's code, a mask or a bit position; else the field view's entries joined by '|', each that
// is not a member's name led by its label ("vendor 0x10000000").
void appendShortView(std::string& out, std::size_t type, unsigned long long bits);
// The room writeShortView needs for a value of the type: more than its longest short view.
std::size_t shortViewRoom(std::size_t type);
// The largest shortViewRoom of any type.
std::size_t longestShortViewRoom();
// Writes the short view at `to`, which has shortViewRoom(type) bytes of room, and returns its end.
char* writeShortView(char* to, std::size_t type, unsigned long long bits);
std::string shortView(std::size_t type, unsigned long long bits);

}  // namespace gfxcommon

#endif  // KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_FIELDS_H
