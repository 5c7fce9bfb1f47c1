// JSON output: a small writer that places the commas, string literals with every control character
// and non-ASCII byte escaped, and values that every JSON reader reads exactly. The command and the
// page write all their JSON through it.

#ifndef KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_JSON_H
#define KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_JSON_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace gfxcommon {

// Appends `text` as a JSON string literal.
void appendJsonString(std::string& out, std::string_view text);

// Writes one JSON document into a string: objects and arrays opened and closed in order, members
// named by key(), each value after its key or as an array's element. Members and elements are
// separated by ", "; an array opened as Lines puts each element on a line of its own, indented.
class JsonWriter {
public:
    enum class Layout { Inline, Lines };
    explicit JsonWriter(std::string& out) : out_(out) {}

    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray(Layout layout = Layout::Inline);
    JsonWriter& endArray();
    JsonWriter& key(std::string_view name);
    JsonWriter& string(std::string_view text);
    JsonWriter& number(long long value);
    JsonWriter& null();
    // A value of the type: a number for the 32-bit types, and a decimal string for BufferUsage,
    // whose values go beyond 2^53, where many JSON readers round.
    JsonWriter& value(std::size_t type, unsigned long long bits);
    // `bits` in hex, as a string.
    JsonWriter& hex(unsigned long long bits);
    // The members every value comes with: "value" and "hex".
    JsonWriter& valueAndHex(std::size_t type, unsigned long long bits);

private:
    void element();

    struct Level {
        Layout layout;
        bool empty;
    };
    std::string& out_;
    std::vector<Level> levels_;
    bool afterKey_ = false;
};

}  // namespace gfxcommon

#endif  // KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_JSON_H
