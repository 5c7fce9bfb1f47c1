#include "annotate.h"

#include <korvane/hardware/graphics/common/1.0/parse.h>

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "fields.h"
#include "types.h"

namespace gfxcommon {

namespace {

bool isWordChar(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool isKeyChar(char c) {
    return isWordChar(c) || c == '.' || c == '-';
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

bool isQuote(char c) {
    return c == '"' || c == '\'';
}

// Characters that end a value's token without being part of it.
bool endsToken(char c) {
    switch (c) {
        case ' ':
        case '\t':
        case '\r':
        case '\n':
        case '\v':
        case '\f':
        case ',':
        case ';':
        case ')':
        case ']':
        case '}':
        case '|':
        case '>':
        case '"':
        case '\'':
            return true;
        default:
            return false;
    }
}

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

bool readsAs(std::size_t type, std::string_view token, unsigned long long& bits) {
    bool ok = false;
    withTypeAt(type, [&](auto tag) {
        using E = typename decltype(tag)::type;
        const auto number = gfx::parseNumber<E>(token);
        ok = static_cast<bool>(number);
        bits = number.bits;
    });
    return ok;
}

}  // namespace

Annotator Annotator::withDefaultKeys() {
    Annotator annotator;
    for (const auto& [key, type] :
         std::initializer_list<std::pair<std::string_view, std::string_view>>{{"format", "PixelFormat"},
                                                                              {"pixelFormat", "PixelFormat"},
                                                                              {"usage", "BufferUsage"},
                                                                              {"bufferUsage", "BufferUsage"},
                                                                              {"dataspace", "Dataspace"},
                                                                              {"transform", "Transform"},
                                                                              {"hdr", "Hdr"},
                                                                              {"colorMode", "ColorMode"},
                                                                              {"colorTransform", "ColorTransform"}}) {
        annotator.keys_.push_back({std::string(key), *findType(type)});
    }
    annotator.keysChanged();
    return annotator;
}

void Annotator::keysChanged() {
    lowered_.clear();
    for (const Key& key : keys_) {
        std::string name;
        for (const char c : key.name) name += lower(c);
        lowered_.push_back(std::move(name));
    }
    endsAKey_.fill(false);
    for (const Key& key : keys_) {
        const char last = key.name.back();
        endsAKey_[static_cast<unsigned char>(lower(last))] = true;
        endsAKey_[static_cast<unsigned char>(last >= 'a' && last <= 'z' ? static_cast<char>(last - 'a' + 'A')
                                                                        : lower(last))] = true;
    }
}

bool Annotator::addKey(std::string_view keyEqualsType) {
    const std::size_t equals = keyEqualsType.find('=');
    if (equals == std::string_view::npos || equals == 0 || equals > kMaxKeyLength) return false;
    const std::string_view key = keyEqualsType.substr(0, equals);
    const auto type = findType(keyEqualsType.substr(equals + 1));
    if (!type || !std::all_of(key.begin(), key.end(), isKeyChar)) return false;
    for (Key& entry : keys_) {
        if (equalsIgnoringCase(entry.name, key)) {
            entry = {std::string(key), *type};
            keysChanged();
            return true;
        }
    }
    keys_.push_back({std::string(key), *type});
    keysChanged();
    return true;
}

// The key that ends just before `end`, if the word there is one: the whole run of key characters,
// or a part of it that follows a '.' or '-' ("usage" in "my-usage").
const Annotator::Key* Annotator::keyEndingAt(std::string_view line, std::size_t end) const {
    // The word, lowered, read backwards no further than the longest key.
    char lowered[kMaxKeyLength];
    std::size_t length = 0;
    while (length < end && length < kMaxKeyLength && isKeyChar(line[end - length - 1])) {
        lowered[kMaxKeyLength - 1 - length] = lower(line[end - length - 1]);
        ++length;
    }
    const bool wholeRun = length == end || !isKeyChar(line[end - length - 1]);
    for (std::size_t size = length; size > 0; --size) {
        const std::size_t from = end - size;
        const bool startsAWord = size == length ? wholeRun : !isWordChar(line[from - 1]);
        if (!startsAWord) continue;
        const std::string_view word(lowered + kMaxKeyLength - size, size);
        for (std::size_t k = 0; k < keys_.size(); ++k) {
            if (lowered_[k] == word) return &keys_[k];
        }
    }
    return nullptr;
}

bool Annotator::valueAt(std::string_view line, std::size_t separator, Candidate& candidate) const {
    // Backwards: blanks, an optional closing quote, the key.
    std::size_t keyEnd = separator;
    while (keyEnd > 0 && isBlank(line[keyEnd - 1])) --keyEnd;
    if (keyEnd > 0 && isQuote(line[keyEnd - 1])) --keyEnd;
    const Key* key = keyEndingAt(line, keyEnd);
    if (key == nullptr) return false;
    // Forwards: blanks, an optional opening quote, the token, its closing quote.
    std::size_t start = separator + 1;
    while (start < line.size() && isBlank(line[start])) ++start;
    char quote = 0;
    if (start < line.size() && isQuote(line[start])) quote = line[start++];
    std::size_t end = start;
    while (end < line.size() && !endsToken(line[end])) ++end;
    if (end == start) return false;
    const std::string_view token = line.substr(start, end - start);
    if (quote != 0) {
        if (end >= line.size() || line[end] != quote) return false;
        ++end;
    }
    if (!readsAs(key->type, token, candidate.bits)) return false;
    candidate.end = end;
    candidate.type = key->type;
    candidate.annotated = line.substr(end, kAnnotationStart.size()) == kAnnotationStart;
    return true;
}

std::string_view Annotator::annotation(std::size_t type, unsigned long long bits) const {
    const unsigned long long mixed =
        (bits ^ (bits >> 29) ^ (static_cast<unsigned long long>(type) << 7)) * 0x9e3779b97f4a7c15ULL;
    CachedAnnotation& entry = cache_[static_cast<std::size_t>(mixed >> 56)];
    if (entry.type != type || entry.bits != bits || entry.text.empty()) {
        entry.type = type;
        entry.bits = bits;
        entry.text.assign(kAnnotationStart);
        appendShortView(entry.text, type, bits);
        entry.text += ']';
    }
    return entry.text;
}

std::vector<Annotator::Insertion> Annotator::insertions(std::string_view line) const {
    std::vector<Insertion> found;
    forEachValue(line, [&](std::size_t end, std::size_t type, unsigned long long bits) {
        found.push_back({end, std::string(annotation(type, bits))});
    });
    return found;
}

std::size_t Annotator::safeCut(std::string_view text) {
    for (std::size_t at = text.size(); at > 0; --at) {
        if (isCutAfter(text[at - 1])) return at;
    }
    return 0;
}

}  // namespace gfxcommon
