// JSON output: string literals with every control character and non-ASCII byte escaped, and values
// that every JSON reader reads exactly.

#ifndef KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_JSON_H
#define KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_JSON_H

#include <cstddef>
#include <string>
#include <string_view>

namespace gfxcommon {

// Appends `text` as a JSON string literal.
void appendJsonString(std::string& out, std::string_view text);
std::string jsonString(std::string_view text);

// Appends a value of the type: a number for the 32-bit types, and a decimal string for BufferUsage,
// whose values go beyond 2^53, where many JSON readers round.
void appendJsonValue(std::string& out, std::size_t type, unsigned long long bits);

// Appends the members every value comes with: `, "value": V, "hex": "0x..."`.
void appendJsonValueAndHex(std::string& out, std::size_t type, unsigned long long bits);

// Appends `bits` in hex as a JSON string.
void appendJsonHex(std::string& out, unsigned long long bits);

}  // namespace gfxcommon

#endif  // KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_JSON_H
