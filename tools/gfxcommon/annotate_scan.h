// The scan of `gfxcommon annotate`, written once over a target's block operations (simd/*.h): the
// key before a separator, a value's token, the spans seen before, and the scan of a line into the
// command's output. simd.cpp compiles it for each target the build has, and chooses among them;
// annotate.cpp reads its table of a value's ends when it decides a plain span.
//
// A target is a struct of static functions on its 16-byte Vector (load, store, both, andNot,
// exclusive, swapHalves, firstBytes, low, high, equalBytes, allOnes, lowered, notLettersOrDigits),
// the classification of 64-byte blocks (classify), the two text scans the readers use (count,
// stringStop), kPath, kReadsSpansWhole (whether plain spans are read whole and kept),
// kEndsTokensInVectors (whether a token's end is found sixteen bytes at a time), and
// compiled(code), which runs code compiled for it.

#ifndef KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_ANNOTATE_SCAN_H
#define KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_ANNOTATE_SCAN_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "annotate.h"
#include "chars.h"
#include "io.h"
#include "keyset.h"
#include "simd/blocks.h"

namespace gfxcommon {

namespace scan {

// Characters that end a value's token without being part of it.
struct TokenEnds {
    std::array<bool, 256> of{};
    constexpr TokenEnds() {
        for (const char c : std::string_view(" \t\r\n\v\f,;)]}|>&\"'")) of[static_cast<unsigned char>(c)] = true;
    }
};
inline constexpr TokenEnds kTokenEnds{};

// The pairs of bytes after a token that end its value: the first ends any token but '|', which
// joins a bit set's numbers, and is not a blank with a '|' or another blank after it, after which a
// '|' may join more.
struct PlainValueEnds {
    std::array<std::uint64_t, 65536 / 64> pairs{};
    constexpr PlainValueEnds() {
        for (unsigned first = 0; first < 256; ++first) {
            if (!kTokenEnds.of[first] || first == '|') continue;
            for (unsigned second = 0; second < 256; ++second) {
                const bool blank = first == ' ' || first == '\t';
                const bool mayJoin = second == '|' || second == ' ' || second == '\t';
                const unsigned pair = first << 8 | second;
                if (!(blank && mayJoin)) pairs[pair >> 6] |= std::uint64_t{1} << (pair & 63U);
            }
        }
    }
    bool has(const char* two) const {
        const unsigned pair =
            static_cast<unsigned>(static_cast<unsigned char>(two[0])) << 8 | static_cast<unsigned char>(two[1]);
        return ((pairs[pair >> 6] >> (pair & 63U)) & 1U) != 0;
    }
};
inline constexpr PlainValueEnds kPlainValueEnds{};

// The end of the token from `from`: letters and digits, which make up most of a token and never end
// one, are passed sixteen at a time; the bytes from the first other one are read one by one.
template <typename Target>
[[gnu::always_inline]] inline std::size_t tokenEnd(std::string_view line, std::size_t from) {
    while (Target::kEndsTokensInVectors && from + simd::kVectorBytes <= line.size()) {
        const unsigned others = Target::notLettersOrDigits(Target::load(line.data() + from));
        if (others != 0) {
            from += static_cast<std::size_t>(__builtin_ctz(others));
            break;
        }
        from += simd::kVectorBytes;
    }
    while (from < line.size() && !kTokenEnds.of[static_cast<unsigned char>(line[from])]) ++from;
    return from;
}

// The command's output as annotate() writes it: every span and annotation has bytes readable after
// it (the rest of the input, or PaddedText::kReadAhead), so short ones go in fixed moves, as wide
// as the target's registers make them.
template <typename Target>
struct Writing {
    Output& out;
    const char* end;
    [[gnu::always_inline]] void copy(const char* from, std::size_t size) {
        out.write<Target::kWidestMove>(from, size, static_cast<std::size_t>(end - from));
    }
    [[gnu::always_inline]] void insert(std::string_view annotation) {
        out.writePadded<Target::kWidestMove>(annotation.data(), annotation.size());
    }
};

}  // namespace scan

// The sixteen bytes before `end` at once: where the word of letters and digits there starts, and
// the word itself in lower case, which is then looked up whole.
template <typename Target>
[[gnu::always_inline]] inline const KeySet::Entry* KeySet::keyEndingAt(std::string_view line, std::size_t end) const {
    if (end >= simd::kVectorBytes) {
        const char* const from = line.data() + end - simd::kVectorBytes;
        const typename Target::Vector bytes = Target::load(from);
        const unsigned others = Target::notLettersOrDigits(bytes);
        if (others != 0) {
            const auto start = static_cast<unsigned>(32 - __builtin_clz(others));
            if (keyCode(from[start - 1]) == kStop) {
                if (start == simd::kVectorBytes) return nullptr;
                const typename Target::Vector word = Target::andNot(Target::lowered(bytes), Target::firstBytes(start));
                return findBlock(Target::low(word), Target::high(word));
            }
        }
    }
    return wordEndingAt(line, end);
}

template <typename Target>
[[gnu::always_inline]] inline const KeySet::Entry* KeySet::keyNamedBefore(std::string_view line,
                                                                          std::size_t end) const {
    const Entry* key = keyEndingAt<Target>(line, end);
    return key != nullptr && key->endsPhrase ? phraseEndingAt(line, end, key) : key;
}

template <typename Target>
struct Annotator::ScanOn {
    Annotator& annotator;
    [[gnu::always_inline]] void classify(std::string_view text, std::size_t from, std::size_t blocks,
                                         std::uint64_t* masks) const {
        Target::classify(text, from, blocks, masks, annotator.keys_->separatorFilter());
    }
    [[gnu::always_inline]] bool valueAt(std::string_view line, std::size_t separator, Candidate& candidate) const {
        return annotator.spanValueAt<Target>(line, separator, candidate);
    }
};

template <typename Target>
[[gnu::always_inline]] inline bool Annotator::readToken(const Entry& key, std::string_view line, std::size_t start,
                                                        std::size_t end, Candidate& candidate) {
    const std::string_view token = line.substr(start, end - start);
    if (token.size() <= simd::kVectorBytes) {
        // The token's bytes as two words, the rest zero: loaded and masked where sixteen bytes can
        // be read, else copied (at the end of the text).
        std::uint64_t low = 0;
        std::uint64_t high = 0;
        if (start + simd::kVectorBytes <= line.size()) {
            const typename Target::Vector bytes = Target::both(Target::load(line.data() + start),
                                                               Target::firstBytes(static_cast<unsigned>(token.size())));
            low = Target::low(bytes);
            high = Target::high(bytes);
        } else {
            char copied[simd::kVectorBytes] = {};
            std::memcpy(copied, token.data(), token.size());
            std::memcpy(&low, copied, 8);
            std::memcpy(&high, copied + 8, 8);
        }
        // The size is part of what is compared: a token may hold NUL bytes, which look like the zeros
        // after a shorter one.
        const auto index = static_cast<std::size_t>(&key - keys_->entries_.data());
        const std::size_t keyAndSize = index << 5 | token.size();
        // Two ways, so that two tokens that share a slot do not push each other out on every line.
        const std::size_t first = hashBlock(low + keyAndSize, high) >> (32 - kReadTokenBits);
        for (const std::size_t way : {first, first ^ 1U}) {
            const ReadToken& seen = readTokens_[way];
            if (seen.key == keyAndSize && seen.low == low && seen.high == high) {
                candidate.bits = seen.bits;
                candidate.text = seen.text.view();
                return true;
            }
        }
        if (!key.read(token, candidate.bits)) return false;
        const std::size_t way = recentTokens_.older(first);
        recentTokens_.filled(way);
        ReadToken& slot = readTokens_.kept(way);
        slot.key = keyAndSize;
        slot.low = low;
        slot.high = high;
        slot.bits = candidate.bits;
        const std::string_view text = writeAnnotation(*key.type, candidate.bits);
        slot.text.assign(text);
        candidate.text = slot.text.view();
        return true;
    }
    return key.read(token, candidate.bits);
}

template <typename Target>
[[gnu::always_inline]] inline bool Annotator::spanValueAt(std::string_view line, std::size_t separator,
                                                          Candidate& candidate) {
    using Vector = typename Target::Vector;
    constexpr std::size_t kVector = simd::kVectorBytes;
    // The reading of any value, into a candidate of its own: the caller's, whose address then
    // goes nowhere, can stay in registers.
    const auto readWhole = [&]() __attribute__((always_inline)) {
        Candidate read{};
        if (!readValue<Target>(line, separator, read)) return false;
        candidate = read;
        return true;
    };
    // A plain span (see SeenSpan) is read from the sixteen bytes before its separator and the 32
    // from it, all within the line.
    if (Target::kReadsSpansWhole && separator >= kVector && separator + 2 * kVector <= line.size()) {
        const char* const data = line.data();
        const Vector before = Target::load(data + separator - kVector);
        const Vector from = Target::load(data + separator);
        const unsigned notInWord = Target::notLettersOrDigits(before);
        const unsigned notInToken = Target::notLettersOrDigits(from) & ~1U;
        // The word: the letters and digits that end at the separator, after some other byte; the
        // token: those after it, up to the byte at `tokenEnd`, and the two bytes from there (which
        // tell whether the token ends the value), in `token` and `more`.
        const unsigned wordStart = notInWord == 0 ? 0 : static_cast<unsigned>(32 - __builtin_clz(notInWord));
        unsigned tokenEnd = 0;
        Vector token = from;
        Vector more = Target::zero();
        const unsigned endInToken = notInToken == 0 ? 16 : static_cast<unsigned>(__builtin_ctz(notInToken));
        if (endInToken + 2 <= 16) {
            tokenEnd = endInToken;
            token = Target::both(from, Target::firstBytes(tokenEnd + 2));
        } else {
            more = Target::load(data + separator + kVector);
            const unsigned notInMore = Target::notLettersOrDigits(more);
            // At most 14 into `more`, so that the two bytes after the token's end are among the 32.
            const auto endInMore = static_cast<unsigned>(__builtin_ctz(notInMore | 1U << 14));
            tokenEnd = notInToken != 0 ? endInToken : 16 + endInMore;
            more = Target::both(more, Target::firstBytes(tokenEnd + 2 - 16));
            if (notInToken == 0 && (notInMore & 0x7fffU) == 0) tokenEnd = 0;
        }
        const std::size_t end = separator + tokenEnd;
        if ((wordStart & 15U) != 0 && tokenEnd > 1 && keyCode(data[separator - 17 + wordStart]) == kStop) {
            const Vector beforeWord = Target::firstBytes(wordStart);
            const Vector word = Target::andNot(before, beforeWord);
            const Vector folded = Target::exclusive(Target::exclusive(word, more), Target::swapHalves(token));
            // Two ways, as for tokens.
            const std::size_t first = hashBlock(Target::low(folded), Target::high(folded)) >> (32 - kSeenSpanBits);
            const auto sameSpan = [&](const SeenSpan& seen) {
                const unsigned char* const bytes = seen.bytes.data();
                const Vector same = Target::both(Target::both(Target::equalBytes(Target::load(bytes), word),
                                                              Target::equalBytes(Target::load(bytes + kVector), token)),
                                                 Target::equalBytes(Target::load(bytes + 2 * kVector), more));
                return Target::allOnes(same);
            };
            // The way filled last first: most pairs hold one span.
            std::size_t way = recentSpans_.newer(first);
            if (!sameSpan(seenSpans_[way])) way ^= 1U;
            bool fresh = false;
            if (!sameSpan(seenSpans_[way])) {
                way = recentSpans_.older(first);
                recentSpans_.filled(way);
                // The token and the byte after it, which lie within the 32 bytes read from the
                // separator: no bounds to check.
                seePlainSpan<Target>(way, word, token, more, Target::andNot(Target::lowered(before), beforeWord),
                                     std::string_view(data + separator + 1, tokenEnd + 1));
                fresh = true;
            }
            SeenSpan& seen = seenSpans_.filled(way);
            std::size_t type = seen.type;
            if (type >= kEndsPhrase) {
                // A word that may end a phrase (cpu usage) is read with the words before it.
                if (type == kNoValue) return false;
                if (type == kReadWhole || keys_->mayEndPhrase(line, separator - kVector + wordStart)) {
                    return readWhole();
                }
                if (type == kNoValueEndsPhrase) return false;
                type &= ~kEndsPhrase;
            }
            candidate.end = end;
            candidate.type = type;
            candidate.bits = seen.bits;
            candidate.text = seen.text.view();
            if (candidate.text.empty()) candidate.text = annotationOf(seen, !fresh);
            candidate.annotated = seen.mayBeAnnotated && annotatedAt(line, end);
            return true;
        }
    }
    return readWhole();
}

template <typename Target>
void Annotator::seePlainSpan(std::size_t slot, typename Target::Vector word, typename Target::Vector token,
                             typename Target::Vector more, typename Target::Vector loweredWord,
                             std::string_view value) {
    SeenSpan& seen = seenSpans_.kept(slot);
    Target::store(seen.bytes.data(), word);
    Target::store(seen.bytes.data() + simd::kVectorBytes, token);
    Target::store(seen.bytes.data() + 2 * simd::kVectorBytes, more);
    decidePlainSpan(seen, Target::low(loweredWord), Target::high(loweredWord), value);
}

template <typename Target>
bool Annotator::readValue(std::string_view line, std::size_t separator, Candidate& candidate) {
    // A '|', ',' or tab after a word that may be a key: the line may be a table's header.
    if (splitsCells(line[separator])) return tableAt(line, separator, candidate);
    // Backwards: blanks, an optional closing quote, the key.
    std::size_t keyEnd = separator;
    while (keyEnd > 0 && isBlank(line[keyEnd - 1])) --keyEnd;
    // A key in double quotes before ':' may be a JSON object's first member: a line that is one
    // JSON object is read as JSON, whole.
    if (keyEnd > 0 && line[keyEnd - 1] == '"' && line[separator] == ':' && separator >= notJsonBefore_ &&
        readJsonLine(line, separator, candidate)) {
        return true;
    }
    if (keyEnd > 0 && isQuote(line[keyEnd - 1])) --keyEnd;
    // A key found switched off (--field KEY=none) names no value, and stops the lookup of its last part.
    const Entry* const key = keys_->keyNamedBefore<Target>(line, keyEnd);
    if (key == nullptr || !key->type) return false;
    // Forwards: blanks, an optional opening quote, the token, its closing quote.
    std::size_t start = separator + 1;
    while (start < line.size() && isBlank(line[start])) ++start;
    char quote = 0;
    if (start < line.size() && isQuote(line[start])) quote = line[start++];
    std::size_t end = scan::tokenEnd<Target>(line, start);
    candidate.text = {};
    if (end == start || !readToken<Target>(*key, line, start, end, candidate)) return false;
    // A bit set's numbers joined by '|', with blanks around it or not, are one value, labelled whole
    // or not at all: a piece that joins what cannot be read (a name, "0x", "1.5") leaves the value
    // unlabelled, while a key and its value, or nothing that could be a piece, ends it.
    for (std::size_t bar = end; key->bitSet; end = bar) {
        while (bar < line.size() && isBlank(line[bar])) ++bar;
        if (bar >= line.size() || line[bar] != '|') break;
        std::size_t pieceStart = bar + 1;
        while (pieceStart < line.size() && isBlank(line[pieceStart])) ++pieceStart;
        const std::size_t pieceEnd = scan::tokenEnd<Target>(line, pieceStart);
        const std::string_view piece = line.substr(pieceStart, pieceEnd - pieceStart);
        unsigned long long more = 0;
        if (!piece.empty() && key->read(piece, more)) {
            candidate.bits |= more;
            candidate.text = {};
            bar = pieceEnd;
            continue;
        }
        if (joinsUnreadablePiece(line, pieceStart, pieceEnd)) return false;
        break;
    }
    if (quote != 0) {
        if (end >= line.size() || line[end] != quote) return false;
        ++end;
    }
    candidate.end = end;
    candidate.type = *key->type;
    candidate.annotated = annotatedAt(line, end);
    return true;
}

template <typename Target>
[[gnu::always_inline]] inline void Annotator::annotateOn(Output& out, std::string_view line) {
    scan::Writing<Target> writing{out, line.data() + line.size()};
    ScanOn<Target> scanner{*this};
    annotateWith(writing, line, scanner);
}

}  // namespace gfxcommon

#endif  // KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_ANNOTATE_SCAN_H
