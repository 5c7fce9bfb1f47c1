// The annotator: finds the values of known keys in a line of a log and decodes them in place.
//
// A key is a whole word ("usage" in "usage=", "my-usage:", never in "myusage="), matched in any case,
// optionally quoted, followed by '=' or ':' with spaces or tabs on either side. Its value is the whole
// token that follows, optionally quoted; the token ends at white space, one of , ; ) ] } | > or a
// quote, or the end of the line, and is a value only when all of it reads as a number of the key's
// type. After the value (and its closing quote) goes " [gfx: TEXT]", TEXT being the short field view.
// A value that already carries its annotation is left as it is, so annotating twice changes nothing.

#ifndef KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_ANNOTATE_H
#define KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_ANNOTATE_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "fields.h"

namespace gfxcommon {

inline constexpr std::string_view kAnnotationStart = " [gfx: ";

class Annotator {
public:
    struct Key {
        std::string name;  // as given; matched in any case
        std::size_t type;
    };
    static constexpr std::size_t kMaxKeyLength = 64;

    static Annotator withDefaultKeys();
    // Adds or replaces KEY=TYPE; false if TYPE is unknown or KEY is not letters, digits, '_', '.' and
    // '-' (at most kMaxKeyLength of them).
    bool addKey(std::string_view keyEqualsType);
    const std::vector<Key>& keys() const { return keys_; }

    // Calls found(end, type, bits) for each value to annotate in `line`, in order: `end` is the
    // offset just after the value (and its closing quote).
    template <typename Found>
    void forEachValue(std::string_view line, Found&& found) const;

    // Appends `line` with its annotations to `out`.
    void annotate(std::string& out, std::string_view line) const {
        annotate(out, line, [] {});
    }
    // The same, calling drain() after each annotation so that the output of a line dense with values
    // can be written as it grows.
    template <typename Drain>
    void annotate(std::string& out, std::string_view line, Drain&& drain) const;

    struct Insertion {
        std::size_t at;
        std::string text;
    };
    // The insertions annotate() makes, for tests and fuzzers.
    std::vector<Insertion> insertions(std::string_view line) const;

    // Where a line too long to hold may be cut into pieces annotated one by one with the same
    // result: just after the last character that no key, value or annotation can span. Returns 0
    // when there is no such place.
    static std::size_t safeCut(std::string_view text);

private:
    struct Candidate {
        std::size_t end;
        std::size_t type;
        unsigned long long bits;
        bool annotated;  // already followed by its annotation
    };
    bool valueAt(std::string_view line, std::size_t separator, Candidate& candidate) const;
    const Key* keyEndingAt(std::string_view line, std::size_t end) const;

    std::vector<Key> keys_;
};

template <typename Found>
void Annotator::forEachValue(std::string_view line, Found&& found) const {
    std::size_t at = 0;
    while (at < line.size()) {
        const char* hit = nullptr;
        for (const char* p = line.data() + at; p != line.data() + line.size(); ++p) {
            if (*p == '=' || *p == ':') {
                hit = p;
                break;
            }
        }
        if (hit == nullptr) return;
        const auto separator = static_cast<std::size_t>(hit - line.data());
        Candidate candidate{};
        if (!valueAt(line, separator, candidate)) {
            at = separator + 1;
            continue;
        }
        if (candidate.annotated) {
            // Skip the annotation itself, so nothing inside it is read as a key.
            const std::size_t close = line.find(']', candidate.end);
            at = close == std::string_view::npos ? line.size() : close + 1;
            continue;
        }
        found(candidate.end, candidate.type, candidate.bits);
        at = candidate.end;
    }
}

template <typename Drain>
void Annotator::annotate(std::string& out, std::string_view line, Drain&& drain) const {
    std::size_t copied = 0;
    forEachValue(line, [&](std::size_t end, std::size_t type, unsigned long long bits) {
        out.append(line.data() + copied, end - copied);
        out += kAnnotationStart;
        appendShortView(out, type, bits);
        out += ']';
        copied = end;
        drain();
    });
    out.append(line.data() + copied, line.size() - copied);
}

}  // namespace gfxcommon

#endif  // KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_ANNOTATE_H
