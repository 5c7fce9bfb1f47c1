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

#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    // offset just after the value (and its closing quote). `line` may also be several whole lines,
    // '\n' included: no key, value or annotation spans a line end, so the result is the same.
    template <typename Found>
    void forEachValue(std::string_view line, Found&& found) const;

    // Appends `line` with its annotations to `out`.
    void annotate(std::string& out, std::string_view line) const {
        struct Appending {
            std::string& text;
            void copy(const char* from, std::size_t size) { text.append(from, size); }
            void insert(std::string_view annotation) { text += annotation; }
        } appending{out};
        annotate(appending, line);
    }
    // The same into any output with copy(from, size), for the spans of `line` between annotations,
    // and insert(annotation): a command can write a long span straight from its input.
    template <typename Output>
    void annotate(Output& out, std::string_view line) const;

    struct Insertion {
        std::size_t at;
        std::string text;
    };
    // " [gfx: TEXT]" for a value of the type. A log repeats its values, so the last texts made are
    // kept (a fixed number of them) and made again only when they are not among them; an Annotator
    // is therefore not to be shared between threads.
    std::string_view annotation(std::size_t type, unsigned long long bits) const;

    // The insertions annotate() makes, for tests and fuzzers.
    std::vector<Insertion> insertions(std::string_view line) const;

    // Whether an annotation's text can hold `c`: not its closing ']', a line end, or one of the
    // characters at which a line may be cut.
    static bool canBeInAnnotation(char c) { return c != ']' && c != '\n' && !isCutAfter(c); }
    // The characters after which a line may be cut: none of them is part of a key, a value or an
    // annotation's text.
    static bool isCutAfter(char c) { return c == ',' || c == ';' || c == ')' || c == '}' || c == '>' || c == ']'; }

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
    // A quick test that rejects most separators: the character before it (past blanks and a quote)
    // must be the last character of some key.
    bool mayEndKey(std::string_view line, std::size_t separator) const {
        std::size_t at = separator;
        while (at > 0 && (line[at - 1] == ' ' || line[at - 1] == '\t')) --at;
        if (at > 0 && (line[at - 1] == '"' || line[at - 1] == '\'')) --at;
        return at > 0 && endsAKey_[static_cast<unsigned char>(line[at - 1])];
    }
    void keysChanged();
    bool valueAt(std::string_view line, std::size_t separator, Candidate& candidate) const;
    const Key* keyEndingAt(std::string_view line, std::size_t end) const;

    std::vector<Key> keys_;
    std::vector<std::string> lowered_;  // the keys' names in lower case, in the order of keys_
    std::array<bool, 256> endsAKey_{};

    struct CachedAnnotation {
        std::size_t type = ~std::size_t{0};
        unsigned long long bits = 0;
        std::string text;
    };
    mutable std::array<CachedAnnotation, 256> cache_{};
};

// Finds each '=' or ':' of a text, in order: the one scan over every byte of a log that annotate
// makes. SSE2 compares sixteen bytes at a time; elsewhere memchr finds each character.
class SeparatorFinder {
public:
    SeparatorFinder(const char* data, std::size_t size) : data_(data), size_(size) {
#if !defined(__SSE2__)
        nextEquals_ = find('=', 0);
        nextColon_ = find(':', 0);
#endif
    }
    // The offset of the first separator at or after `from`, or the size.
    std::size_t next(std::size_t from) {
#if defined(__SSE2__)
        const __m128i equals = _mm_set1_epi8('=');
        const __m128i colon = _mm_set1_epi8(':');
        std::size_t at = from;
        for (; at + 16 <= size_; at += 16) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data_ + at));
            const int hits =
                _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, equals), _mm_cmpeq_epi8(chunk, colon)));
            if (hits != 0) return at + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(hits)));
        }
        for (; at < size_; ++at) {
            if (data_[at] == '=' || data_[at] == ':') return at;
        }
        return size_;
#else
        if (nextEquals_ < from) nextEquals_ = find('=', from);
        if (nextColon_ < from) nextColon_ = find(':', from);
        return nextEquals_ < nextColon_ ? nextEquals_ : nextColon_;
#endif
    }

private:
#if !defined(__SSE2__)
    std::size_t find(char c, std::size_t from) const {
        const void* hit = from < size_ ? std::memchr(data_ + from, c, size_ - from) : nullptr;
        return hit == nullptr ? size_ : static_cast<std::size_t>(static_cast<const char*>(hit) - data_);
    }
#endif
    const char* data_;
    std::size_t size_;
#if !defined(__SSE2__)
    std::size_t nextEquals_ = 0;
    std::size_t nextColon_ = 0;
#endif
};

template <typename Found>
void Annotator::forEachValue(std::string_view line, Found&& found) const {
    const char* const data = line.data();
    const std::size_t size = line.size();
    SeparatorFinder finder(data, size);
    std::size_t at = 0;
    while (at < size) {
        const std::size_t separator = finder.next(at);
        if (separator == size) return;
        Candidate candidate{};
        if (!mayEndKey(line, separator) || !valueAt(line, separator, candidate)) {
            at = separator + 1;
            continue;
        }
        if (candidate.annotated) {
            // Skip the annotation itself, so nothing inside it is read as a key: up to its ']', or to
            // the first character that no annotation holds.
            at = candidate.end + kAnnotationStart.size();
            while (at < size && canBeInAnnotation(data[at])) ++at;
            continue;
        }
        found(candidate.end, candidate.type, candidate.bits);
        at = candidate.end;
    }
}

template <typename Output>
void Annotator::annotate(Output& out, std::string_view line) const {
    std::size_t copied = 0;
    forEachValue(line, [&](std::size_t end, std::size_t type, unsigned long long bits) {
        out.copy(line.data() + copied, end - copied);
        out.insert(annotation(type, bits));
        copied = end;
    });
    out.copy(line.data() + copied, line.size() - copied);
}

}  // namespace gfxcommon

#endif  // KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_ANNOTATE_H
