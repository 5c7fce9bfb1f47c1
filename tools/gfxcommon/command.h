// The pieces of the gfxcommon command that its tests and fuzzers drive directly: the one set of
// rules for numbers, the field view, decoding a line, and annotating a line of a log.

#ifndef KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_COMMAND_H
#define KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_COMMAND_H

#include <korvane/hardware/graphics/common/1.0/members.h>

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gfxcommon {

namespace gfx = korvane::hardware::graphics::common::V1_0;

// Every type's name and its functions, in the package's order: the command's one table of types.
struct TypeEntry {
    std::string_view name;
    bool is64Bit;
    gfx::ValueKind kind;
    std::size_t memberCount;
};
const std::vector<TypeEntry>& typeTable();

// The index of the type called `name` (any case, '-' and '_' ignored), or none.
std::optional<std::size_t> findType(std::string_view name);

// A value read by the number rules: its bit pattern, widened to 64 bits, or why it was refused.
struct Number {
    std::optional<unsigned long long> bits;
    std::string error;
};

// The number rules, the same for every command and for arguments and standard input: surrounding
// white space is ignored; "0x" or "0X" and hex digits give a bit pattern of the type's width
// (any number of leading zeros); decimal is an optional '-' and digits, from -2147483648 to
// 4294967295 for the 32-bit types (values above 2147483647 being the bit pattern, as %u prints
// it) and from 0 to 18446744073709551615 for BufferUsage.
Number readNumber(std::size_t type, std::string_view raw);

// One field of a value's field view: a label ("standard", "cpu_read", "flag", "other", "name") and
// its text (a member's name, or hex bits).
struct Field {
    std::string label;
    std::string text;
    unsigned long long bits;
};

// The field view of a value: for a code type, its name or "unknown"; for a bit set, each field read
// through its mask (a member named *_MASK) and named by the member of that field with the same
// value, the single-bit flags outside the fields, any other bits, and the name of the whole value
// when a member has it.
std::vector<Field> fieldsOf(std::size_t type, unsigned long long bits);

// The short field view: the member's name when the value is one, else the fields' texts joined by
// '|'.
std::string shortView(std::size_t type, unsigned long long bits);

// How results are written.
struct Output {
    bool json = false;
};

// Writes the decoded form of a number (single-value and flag-set texts, or the field view) of the
// type: as text (the input echoed first) or as one JSON object.
enum class View { Texts, Fields };
void writeDecoded(std::ostream& out, const Output& output, View view, std::size_t type, std::string_view input,
                  unsigned long long bits);

// The value of an encode TEXT: a member name, a number, or pieces joined by '|' with an optional
// echo "(number)" that must match; or the reason it is refused, naming the piece.
Number readText(std::size_t type, std::string_view raw);

// Where annotate inserts a decoded text, and the text (" [gfx: ...]"): after each value of a
// known key. Keys are matched whole, followed by '=' or ':' (and spaces after ':').
struct Annotator {
    std::vector<std::pair<std::string, std::size_t>> keys;  // key, type

    static Annotator withDefaultKeys();
    // Adds or replaces KEY=TYPE; false if TYPE is unknown or the form is wrong.
    bool addKey(std::string_view keyEqualsType);

    struct Insertion {
        std::size_t at;  // the offset in the line just after the value
        std::string text;
    };
    // The insertions for `line` (without its line end), in order of position.
    std::vector<Insertion> annotate(std::string_view line) const;
};

// The annotated line: `line` with the insertions made.
std::string applyInsertions(std::string_view line, const std::vector<Annotator::Insertion>& insertions);

// JSON string literal of `text`, with every control character and non-ASCII byte escaped.
std::string jsonString(std::string_view text);

// Runs the command; returns its exit status.
int run(int argc, char** argv, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace gfxcommon

#endif  // KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_COMMAND_H
