#include "json.h"

#include "types.h"

namespace gfxcommon {

void appendJsonString(std::string& out, std::string_view text) {
    constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (byte < 0x20 || byte >= 0x7f) {
            out += "\\u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xf];
        } else {
            out += c;
        }
    }
    out += '"';
}

std::string jsonString(std::string_view text) {
    std::string out;
    appendJsonString(out, text);
    return out;
}

void appendJsonValue(std::string& out, std::size_t type, unsigned long long bits) {
    const bool quoted = typeAt(type).is64Bit;
    if (quoted) out += '"';
    out += decimalText(type, bits);
    if (quoted) out += '"';
}

void appendJsonHex(std::string& out, unsigned long long bits) {
    std::string hex;
    appendHex(hex, bits);
    appendJsonString(out, hex);
}

void appendJsonValueAndHex(std::string& out, std::size_t type, unsigned long long bits) {
    out += ", \"value\": ";
    appendJsonValue(out, type, bits);
    out += ", \"hex\": ";
    appendJsonHex(out, bits);
}

}  // namespace gfxcommon
