/*
 * Appends JSON to the caller's string, with a stack of open objects and arrays deciding the
 * punctuation. Whatever starts a member or element goes through element() first, which writes the
 * separator due before it; key() then raises a flag so that its value gets none. An end call pops
 * the stack, so it must match the latest open begin.
 */
#include "json.h"

#include "chars.h"
#include "types.h"

namespace gfxcommon {

void appendJsonString(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        // Taken unsigned because a signed char of 0x80 or more would be negative and give a wrong
        // digit index below.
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
            out += kHexDigits[byte >> 4];
            out += kHexDigits[byte & 0xf];
        } else {
            out += c;
        }
    }
    out += '"';
}

void JsonWriter::element() {
    // key() has already written the separator and marked the level as used, so its value only
    // clears the flag.
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (levels_.empty()) return;
    Level& level = levels_.back();
    if (level.layout == Layout::Lines) {
        // The indent is two spaces at any depth; 1 and 2 give "[\n  1,\n  2\n]".
        out_ += level.empty ? "\n  " : ",\n  ";
    } else if (!level.empty) {
        out_ += ", ";
    }
    level.empty = false;
}

JsonWriter& JsonWriter::beginObject() {
    element();
    out_ += '{';
    levels_.push_back({Layout::Inline, true});
    return *this;
}

JsonWriter& JsonWriter::endObject() {
    levels_.pop_back();
    out_ += '}';
    return *this;
}

JsonWriter& JsonWriter::beginArray(Layout layout) {
    element();
    out_ += '[';
    levels_.push_back({layout, true});
    return *this;
}

JsonWriter& JsonWriter::endArray() {
    // A copy, since pop_back() destroys the entry; an empty Lines array closes as "[]".
    const Level level = levels_.back();
    levels_.pop_back();
    out_ += level.layout == Layout::Lines && !level.empty ? "\n]" : "]";
    return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
    element();
    appendJsonString(out_, name);
    out_ += ": ";
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::string(std::string_view text) {
    element();
    appendJsonString(out_, text);
    return *this;
}

JsonWriter& JsonWriter::number(long long value) {
    element();
    out_ += std::to_string(value);
    return *this;
}

JsonWriter& JsonWriter::null() {
    element();
    out_ += "null";
    return *this;
}

JsonWriter& JsonWriter::value(std::size_t type, unsigned long long bits) {
    element();
    const bool quoted = typeAt(type).is64Bit;
    if (quoted) out_ += '"';
    out_ += decimalText(type, bits);
    if (quoted) out_ += '"';
    return *this;
}

JsonWriter& JsonWriter::hex(unsigned long long bits) {
    element();
    out_ += '"';
    appendHex(out_, bits);
    out_ += '"';
    return *this;
}

JsonWriter& JsonWriter::valueAndHex(std::size_t type, unsigned long long bits) {
    return key("value").value(type, bits).key("hex").hex(bits);
}

}  // namespace gfxcommon
