// A log's lines that are JSON objects (RFC 8259), annotated so that they stay JSON: a member of a
// known key whose value is a number, a string that holds one, or an array of them, gains a sibling
// member after it, "KEY_gfx", that holds the label (or an array of labels, null where an element
// is no value). Every byte of the line stays as it was; a line that is not one valid JSON object is
// annotated as text.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include <korvane/hardware/graphics/common/1.0/parse.h>

#include "annotate.h"
#include "chars.h"
#include "simd.h"
#include "types.h"

namespace gfxcommon {

namespace {

// JSON's white space (a line holds no line end).
struct JsonSpace {
    std::array<bool, 256> of{};
    constexpr JsonSpace() { of[' '] = of['\t'] = of['\r'] = true; }
};
constexpr JsonSpace kJsonSpace{};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

// One JSON text over [from, end) of a line, read once: whether it is valid, and for each member
// of a known key, the sibling that labels it.
class JsonLineReader {
public:
    JsonLineReader(Annotator& annotator, std::string_view line, std::size_t end)
        : annotator_(annotator), line_(line), end_(end) {}

    // Reads one object from `at` with only white space around it up to the end.
    bool wholeObject(std::size_t at) {
        skipSpace(at);
        if (at >= end_ || line_[at] != '{' || !object(at, 0)) return false;
        skipSpace(at);
        return at == end_;
    }

private:
    // Deeper than this, a line is read as text: no line of a log nests so far.
    static constexpr int kMostDepth = 64;

    void skipSpace(std::size_t& at) const {
        while (at < end_ && kJsonSpace.of[static_cast<unsigned char>(line_[at])]) ++at;
    }

    // The first byte from `at` that stops a string's plain run (its closing quote, an escape, or a
    // control character, which no JSON string holds as it is), or end_.
    std::size_t stringStop(std::size_t at) const {
        return at >= end_ ? end_ : at + stringStop_(line_.data() + at, end_ - at);
    }

    bool literal(std::size_t& at, std::string_view word) const {
        if (line_.substr(at, word.size()) != word || at + word.size() > end_) return false;
        at += word.size();
        return true;
    }

    // A string from its opening quote; `escaped` says whether it holds an escape.
    bool string(std::size_t& at, bool& escaped) const {
        escaped = false;
        for (++at; at < end_; ++at) {
            at = stringStop(at);
            if (at >= end_) return false;
            const auto c = static_cast<unsigned char>(line_[at]);
            if (c == '"') {
                ++at;
                return true;
            }
            if (c < 0x20) return false;
            if (c != '\\') continue;
            escaped = true;
            if (++at >= end_) return false;
            const char kind = line_[at];
            if (kind == 'u') {
                for (int i = 0; i < 4; ++i) {
                    if (++at >= end_ || !isHexDigit(line_[at])) return false;
                }
            } else if (std::string_view("\"\\/bfnrt").find(kind) == std::string_view::npos) {
                return false;
            }
        }
        return false;
    }

    bool number(std::size_t& at) const {
        if (at < end_ && line_[at] == '-') ++at;
        if (at >= end_ || !isDigit(line_[at])) return false;
        if (line_[at] == '0') {
            ++at;
        } else {
            while (at < end_ && isDigit(line_[at])) ++at;
        }
        if (at < end_ && line_[at] == '.') {
            if (++at >= end_ || !isDigit(line_[at])) return false;
            while (at < end_ && isDigit(line_[at])) ++at;
        }
        if (at < end_ && (line_[at] == 'e' || line_[at] == 'E')) {
            ++at;
            if (at < end_ && (line_[at] == '+' || line_[at] == '-')) ++at;
            if (at >= end_ || !isDigit(line_[at])) return false;
            while (at < end_ && isDigit(line_[at])) ++at;
        }
        return true;
    }

    // From an object's or an array's opening: whether `close` follows at once (and is read).
    bool closedAtOnce(std::size_t& at, char close) {
        ++at;
        skipSpace(at);
        if (at >= end_ || line_[at] != close) return false;
        ++at;
        return true;
    }

    enum class Next { Element, Closed, Invalid };
    // After an element: a ',' before another, or `close` (each read), or neither.
    Next afterElement(std::size_t& at, char close) {
        skipSpace(at);
        if (at < end_ && (line_[at] == ',' || line_[at] == close)) {
            const bool more = line_[at++] == ',';
            if (more) skipSpace(at);
            return more ? Next::Element : Next::Closed;
        }
        return Next::Invalid;
    }

    bool object(std::size_t& at, int depth) {
        if (depth > kMostDepth) return false;
        if (closedAtOnce(at, '}')) return true;
        for (;;) {
            if (at >= end_ || line_[at] != '"') return false;
            const std::size_t keyStart = at;
            bool escaped = false;
            if (!string(at, escaped)) return false;
            const std::size_t keyEnd = at;
            skipSpace(at);
            if (at >= end_ || line_[at] != ':') return false;
            ++at;
            skipSpace(at);
            const std::size_t valueStart = at;
            if (!value(at, depth)) return false;
            if (!escaped && labelling_) label(keyStart, keyEnd, valueStart, at);
            const Next next = afterElement(at, '}');
            if (next != Next::Element) return next == Next::Closed;
        }
    }

    bool array(std::size_t& at, int depth) {
        if (depth > kMostDepth) return false;
        if (closedAtOnce(at, ']')) return true;
        for (;;) {
            if (!value(at, depth)) return false;
            const Next next = afterElement(at, ']');
            if (next != Next::Element) return next == Next::Closed;
        }
    }

    bool value(std::size_t& at, int depth) {
        if (at >= end_) return false;
        switch (line_[at]) {
            case '{':
                return object(at, depth + 1);
            case '[':
                return array(at, depth + 1);
            case '"': {
                bool escaped = false;
                return string(at, escaped);
            }
            case 't':
                return literal(at, "true");
            case 'f':
                return literal(at, "false");
            case 'n':
                return literal(at, "null");
            default:
                return number(at);
        }
    }

    // The value's bits when it is a number of the key's type, or a string that holds one (numbers
    // joined by '|' for a bit set); [from, to) is the value as it stands.
    bool valueBits(const KeySet::Entry& key, std::size_t from, std::size_t to, unsigned long long& bits) const {
        std::string_view text = line_.substr(from, to - from);
        if (text.empty()) return false;
        if (text.front() == '"') {
            if (text.size() < 2 || text.find('\\') != std::string_view::npos) return false;
            text = text.substr(1, text.size() - 2);
        } else if (!(isDigit(text.front()) || text.front() == '-')) {
            return false;
        }
        bits = 0;
        for (;;) {
            const std::size_t bar = key.bitSet ? text.find('|') : std::string_view::npos;
            unsigned long long piece = 0;
            if (!key.read(text.substr(0, bar), piece)) return false;
            bits |= piece;
            if (bar == std::string_view::npos) return true;
            text.remove_prefix(bar + 1);
        }
    }

    // The sibling of the member whose key (in its quotes) is [keyStart, keyEnd) and whose value is
    // [valueStart, valueEnd), when the key is known and the value or an element of it is a value,
    // and the sibling is not there already.
    void label(std::size_t keyStart, std::size_t keyEnd, std::size_t valueStart, std::size_t valueEnd) {
        const KeySet::Entry* const key = annotator_.keys_->keyNamedBefore(annotator_.path(), line_, keyEnd - 1);
        if (key == nullptr || !key->type) return;
        const std::string_view name = line_.substr(keyStart + 1, keyEnd - keyStart - 2);
        // Annotated already: the next member is the sibling.
        std::size_t next = valueEnd;
        skipSpace(next);
        if (next < end_ && line_[next] == ',') {
            ++next;
            skipSpace(next);
            const std::string_view sibling = line_.substr(next, name.size() + kSiblingSuffix.size() + 2);
            if (sibling.size() == name.size() + kSiblingSuffix.size() + 2 && sibling.front() == '"' &&
                sibling.substr(1, name.size()) == name &&
                sibling.substr(1 + name.size(), kSiblingSuffix.size()) == kSiblingSuffix && sibling.back() == '"') {
                return;
            }
        }
        // Written into the annotator's texts, and taken back when the value is none.
        PaddedText& text = annotator_.madeTexts_;
        const std::size_t start = text.size();
        text.append(", \"", name, kSiblingSuffix, "\": ");
        unsigned long long bits = 0;
        if (line_[valueStart] == '[') {
            std::size_t at = valueStart + 1;
            bool any = false;
            text.append("[");
            skipSpace(at);
            // The elements again, already labelled inside.
            labelling_ = false;
            for (bool first = true; at < valueEnd && line_[at] != ']'; first = false) {
                const std::size_t element = at;
                value(at, 0);
                unsigned long long elementBits = 0;
                if (!first) text.append(", ");
                if (valueBits(*key, element, at, elementBits)) {
                    appendLabel(text, *key->type, elementBits);
                    any = true;
                } else {
                    text.append("null");
                }
                skipSpace(at);
                if (at < valueEnd && line_[at] == ',') ++at;
                skipSpace(at);
            }
            labelling_ = true;
            text.append("]");
            if (!any) {
                text.truncate(start);
                return;
            }
        } else if (valueBits(*key, valueStart, valueEnd, bits)) {
            appendLabel(text, *key->type, bits);
        } else {
            text.truncate(start);
            return;
        }
        annotator_.madeLabels_.push_back({valueEnd, *key->type, bits, start, text.size() - start});
    }

    void appendLabel(PaddedText& out, std::size_t type, unsigned long long bits) {
        const std::string_view annotation = annotator_.annotation(type, bits);
        out.append("\"", annotation.substr(kAnnotationStart.size(), annotation.size() - kAnnotationStart.size() - 1),
                   "\"");
    }

    static constexpr std::string_view kSiblingSuffix = "_gfx";

    Annotator& annotator_;
    std::string_view line_;
    std::size_t end_;
    JsonStringStop stringStop_ = jsonStringStopOn(annotator_.path());
    bool labelling_ = true;
};

bool Annotator::readJsonLine(std::string_view text, std::size_t separator, Candidate& candidate) {
    const std::size_t start = lineStartBefore(text, separator);
    const std::size_t end = lineEndFrom(text, separator);
    notJsonBefore_ = end;
    // Part of a line, cut from a line too long to hold, is no whole object; --format text, table
    // or csv reads none.
    if ((start == 0 && startsMidLine_) || (end == text.size() && endsMidLine_)) return false;
    const KeySet::LogFormat format = keys_->format();
    if (format != KeySet::LogFormat::Auto && format != KeySet::LogFormat::Json) return false;
    // The first member's key ends at the line's first separator; a line where one comes before
    // it may have a label there already, and is read as text to its end.
    if (text.substr(start, separator - start).find_first_of("=:") != std::string_view::npos) return false;
    madeLabels_.clear();
    madeTexts_.clear();
    if (!JsonLineReader(*this, text, end).wholeObject(start)) return false;
    candidate.end = end;
    candidate.annotated = kMadeLabels;
    return true;
}

}  // namespace gfxcommon
