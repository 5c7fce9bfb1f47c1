// The annotator: finds the values of known keys in a line of a log and decodes them in place, as
// `gfxcommon annotate` and the page and the Python package do. What counts as a key, a value and an
// annotation is stated once, in the command's help (help.cpp, from which --help, the manual page and
// the reference of docs/command.md are written) and in docs/command.md; this code is held to them
// by tests/tools/gfxcommon_test.py and the annotate fuzzer. The keys are a KeySet (keyset.h), the
// scan is written once over each target's block operations (annotate_scan.h, simd/), and the
// caches of plain spans, tokens and annotations already made are the Annotator's (annotate_caches.h).

#ifndef KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_ANNOTATE_H
#define KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_ANNOTATE_H

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <korvane/hardware/graphics/common/1.0/parse.h>

#include "annotate_caches.h"
#include "chars.h"
#include "keyset.h"
#include "simd.h"

namespace gfxcommon {

inline constexpr std::string_view kAnnotationStart = " [gfx: ";

// The offset where the line of `text` that holds `at` starts, and where it ends (at its '\n', or
// the text's end).
inline std::size_t lineStartBefore(std::string_view text, std::size_t at) {
    const void* const newline = at > 0 ? memrchr(text.data(), '\n', at) : nullptr;
    return newline == nullptr ? 0 : static_cast<std::size_t>(static_cast<const char*>(newline) - text.data()) + 1;
}
inline std::size_t lineEndFrom(std::string_view text, std::size_t at) {
    const void* const newline = std::memchr(text.data() + at, '\n', text.size() - at);
    return newline == nullptr ? text.size() : static_cast<std::size_t>(static_cast<const char*>(newline) - text.data());
}

class Output;

// Finds the values of known keys in a log and decodes them in place, as `gfxcommon annotate` and the
// page and the Python package do. It reads a KeySet, which must outlive it, and keeps caches of the
// tokens and annotations it has made: one annotator serves one run on one thread, and its methods
// that scan are not const.
class Annotator {
public:
    explicit Annotator(const KeySet& keys, ScanPath path = scanPath());
    // It keeps pointers into its own tables.
    Annotator(const Annotator&) = delete;
    Annotator& operator=(const Annotator&) = delete;

    // Calls found(end, type, bits, annotation) for each value to annotate in `line`, in order:
    // `end` is the offset just after the value (and its closing quote), `annotation` its text.
    // `line` may also be several whole lines, '\n' included: no key, value or annotation spans a
    // line end, so the result is the same.
    template <typename Found>
    void forEachValue(std::string_view line, Found&& found);

    // Appends `line` with its annotations to `out`.
    void annotate(std::string& out, std::string_view line) {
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
    void annotate(Output& out, std::string_view line);
    // The same into the command's output, compiled with the scan (for AVX2 too).
    void annotate(Output& out, std::string_view line);

    struct Insertion {
        std::size_t at;
        std::string text;
    };
    // " [gfx: TEXT]" for a value of the type. A log repeats its values, so the last texts made are
    // kept (a fixed number of them) and made again only when they are not among them. Like every
    // text that found() and insert() are given, it is followed by PaddedText::kReadAhead readable
    // bytes, valid until the annotator's next call.
    std::string_view annotation(std::size_t type, unsigned long long bits);

    // Says whether the next text given starts and ends inside a line, as the pieces of a line too
    // long to hold do: a line that it holds only part of is never read as one JSON object.
    void cutLines(bool startsMidLine, bool endsMidLine) {
        startsMidLine_ = startsMidLine;
        endsMidLine_ = endsMidLine;
    }

    // Says that the input ends: a table being read ends with it, as no table spans two inputs.
    void inputEnded();

    // The insertions annotate() makes, for tests and fuzzers.
    std::vector<Insertion> insertions(std::string_view line);
    // How many tables' headers this annotator has found, for tests and fuzzers: a row is read by
    // its table, labelled or not.
    std::size_t tablesOpened() const { return tablesOpened_; }

    // Whether an annotation's text can hold `c`: not its closing ']', a line end, or one of the
    // characters at which a line may be cut.
    static bool canBeInAnnotation(char c) { return c != ']' && c != '\n' && !isCutAfter(c); }
    // The characters after which a line may be cut: none of them is part of a key, a value or an
    // annotation's text (a '>' only where it is not the end of a "->").
    static bool isCutAfter(char c) { return c == ',' || c == ';' || c == ')' || c == '}' || c == '>' || c == ']'; }

    // Where a line too long to hold may be cut into pieces annotated one by one with the same
    // result: just after the last character at or after `from` that no key, value or annotation can
    // span. Returns 0 when there is no such place there.
    static std::size_t safeCut(std::string_view text, std::size_t from = 0);

    // The path this annotator scans with.
    ScanPath path() const { return path_; }

private:
    using Entry = KeySet::Entry;
    // Whether a value is followed by its annotation already, or (kMadeLabels) opens lines whose
    // labels are made ahead (madeLabels_), a JSON object or a table, which end at the candidate's end.
    enum Annotated : unsigned char { kNotAnnotated, kAnnotated, kMadeLabels };
    struct Candidate {
        std::size_t end;
        std::size_t type;
        unsigned long long bits;
        unsigned char annotated;  // Annotated
        std::string_view text;    // the annotation, when it is made or kept already (else empty)
    };
    friend class JsonLineReader;
    // The line of `text` around `separator`, which follows a key in double quotes and ':', when it
    // is one JSON object and this is the line's first separator (no label went into it before): its
    // labels are made, and the candidate says so (kMadeLabels). Else false, and no separator before
    // its end is tried again.
    bool readJsonLine(std::string_view text, std::size_t separator, Candidate& candidate);
    // A label made ahead of the scan, for a JSON line or the lines of a table.
    struct MadeLabel {
        std::size_t at;
        std::size_t type;
        unsigned long long bits;
        std::size_t offset;  // of its text in madeTexts_
        std::size_t size;
    };
    // found() of each label made ahead; out of the scan's way, as such lines are rare.
    template <typename Found>
    [[gnu::cold, gnu::noinline]] void foundMadeLabels(Found& found) {
        for (const MadeLabel& label : madeLabels_) {
            found(label.at, label.type, label.bits, madeTexts_.view().substr(label.offset, label.size));
        }
    }
    std::vector<MadeLabel> madeLabels_;
    PaddedText madeTexts_;
    // In the text being scanned: the end of the last line found to be no JSON object.
    std::size_t notJsonBefore_ = 0;

    // A table's header as its rows are read by it (tables.cpp): kept from one text to the next, so
    // that a table streams in the memory of its header.
    struct Table;
    struct DeleteTable {
        void operator()(Table* table) const;
    };
    std::unique_ptr<Table, DeleteTable> table_;
    // In the text being scanned: the end of the last line tried as a table's header.
    std::size_t tableTriedBefore_ = 0;
    std::size_t tablesOpened_ = 0;  // see tablesOpened
    // Whether every line is tried as a table's header (--format table or csv), rather than only those
    // where the scan meets a cell separator after a word that may be a key.
    bool triesEveryLine() const {
        return keys_->format_ == KeySet::LogFormat::Table || keys_->format_ == KeySet::LogFormat::Csv;
    }
    // Tries the line of `text` around `at` as a table's header (once per line): when it is one, its
    // labels and those of the rows after it are made (madeLabels_), and the offset where the table
    // ends is returned (the start of the line after its last row, or the text's end, where it goes
    // on into the next text); else kNoValue.
    std::size_t tableAt(std::string_view text, std::size_t at);
    // tableAt for a separator that splits cells, as a candidate (kMadeLabels) when a table opens.
    [[gnu::cold, gnu::noinline]] bool tableAt(std::string_view text, std::size_t separator, Candidate& candidate);
    // The labels of the open table's rows from the line at `from`, as tableAt reads them.
    std::size_t readTableRows(std::string_view text, std::size_t from);
    // Whether the scan of key=value text finds a value in `line`: such a line is no table's row.
    bool holdsValues(std::string_view line);
    // The scan when a table is open or every line is tried as a header: a line at a time where it
    // must be, the block scan of scanText for the rest.
    template <typename Found, typename Scanner>
    void scanLines(std::string_view text, Found& found, Scanner& scanner);
    // scanText of the text from `from`, with the offsets that found() is given counted from the start.
    template <typename Found, typename Scanner>
    void scanTextFrom(std::string_view text, std::size_t from, Found& found, Scanner& scanner);
    template <typename Found, typename Scanner>
    [[gnu::always_inline]] void scanText(std::string_view line, Found& found, Scanner& scanner);
    bool startsMidLine_ = false;  // see cutLines
    bool endsMidLine_ = false;
    // The separators that may follow a key in each of `blocks` blocks of 64 bytes from `from`, as
    // bits: each '=' or ':' (with AVX2, only those whose byte before is in
    // KeySet::separatorFilter()'s set, or that start the text; with SSE2, when no key in
    // force ends in a digit, none that follows a digit).
    void classify(std::string_view text, std::size_t from, std::size_t blocks, std::uint64_t* masks) const;
    // Blocks are classified this many at a time, a pass of vector code alone.
    static constexpr std::size_t kBlocksAtOnce = 64;
    // A token read before, by its key and its bytes (at most sixteen, the rest zero): a log
    // repeats its values, token for token, so a token seen again costs neither the number rules nor
    // the search for its annotation.
    struct ReadToken {
        std::size_t key = ~std::size_t{0};  // index into the set's entries, and the token's size in 5 bits
        std::uint64_t low = 0;
        std::uint64_t high = 0;
        unsigned long long bits = 0;
        PaddedText text;
    };
    static constexpr unsigned kReadTokenBits = 10;
    // " [gfx: TEXT]", made anew in labelRoom_, which holds it (and PaddedText::kReadAhead bytes after
    // it) until the next one is made.
    std::string_view writeAnnotation(std::size_t type, unsigned long long bits);
    std::vector<char> labelRoom_;
    // The scan, written once over a target's block operations (annotate_scan.h) and compiled for
    // each target (simd.cpp), which ScanOn<Target> hands to scanText.
    template <typename Target>
    struct ScanOn;
    friend struct ScanChoice;
    template <typename Target>
    bool readToken(const Entry& key, std::string_view line, std::size_t start, std::size_t end, Candidate& candidate);
    // The value whose key ends before `separator`, if there is one: from the spans seen before when
    // the span is plain (see SeenSpan) and the target reads spans whole, else read.
    template <typename Target>
    bool spanValueAt(std::string_view line, std::size_t separator, Candidate& candidate);
    // spanValueAt on this annotator's path, chosen at each call (simd.cpp).
    bool valueAt(std::string_view line, std::size_t separator, Candidate& candidate);
    // valueAt for any span, read key and token as they stand.
    template <typename Target>
    bool readValue(std::string_view line, std::size_t separator, Candidate& candidate);
    // Whether the piece from `start` to `end` after a bit set's '|' is one the value cannot be
    // labelled without: a number that cannot be read or a name, rather than a key or other text.
    static bool joinsUnreadablePiece(std::string_view line, std::size_t start, std::size_t end);
    // The scan's two steps on this annotator's path, chosen at each call: for the scans that are
    // not compiled for each target (forEachValue, a table's lines).
    struct ScanOnPath {
        Annotator& annotator;
        void classify(std::string_view text, std::size_t from, std::size_t blocks, std::uint64_t* masks) const {
            annotator.classify(text, from, blocks, masks);
        }
        bool valueAt(std::string_view line, std::size_t separator, Candidate& candidate) const {
            return annotator.valueAt(line, separator, candidate);
        }
    };
    template <typename Output, typename Scanner>
    [[gnu::always_inline]] void annotateWith(Output& out, std::string_view line, Scanner& scanner);
    template <typename Output, typename Scanner>
    [[gnu::cold, gnu::noinline]] void annotateLines(Output& out, std::string_view line, Scanner& scanner);
    // The scan of annotate() into the command's output, compiled for the target.
    template <typename Target>
    void annotateOn(Output& out, std::string_view line);
    // Where the annotation at `end` ends, so that nothing inside it is read as a key: at its ']', or
    // at the first character that no annotation holds.
    [[gnu::cold, gnu::noinline]] static std::size_t annotationEnd(std::string_view line, std::size_t end) {
        std::size_t at = end + kAnnotationStart.size();
        while (at < line.size() && canBeInAnnotation(line[at])) ++at;
        return at;
    }
    // Whether an annotation starts at `end`.
    [[gnu::always_inline]] static bool annotatedAt(std::string_view line, std::size_t end) {
        static_assert(kAnnotationStart.size() == 7, "the start of an annotation is compared as 7 of 8 bytes");
        if (end + 8 <= line.size()) {
            // The seven bytes and the one after, masked off.
            constexpr unsigned char kSeven[8] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0};
            std::uint64_t bytes = 0;
            std::uint64_t seven = 0;
            std::uint64_t start = 0;
            std::memcpy(&bytes, line.data() + end, 8);
            std::memcpy(&seven, kSeven, 8);
            std::memcpy(&start, kAnnotationStart.data(), 7);
            return (bytes & seven) == start;
        }
        return line.substr(end, kAnnotationStart.size()) == kAnnotationStart;
    }
    static constexpr std::size_t kNoValue = ~std::size_t{0};
    static constexpr std::size_t kReadWhole = kNoValue - 1;
    static constexpr std::size_t kNoValueEndsPhrase = kNoValue - 2;
    // Set in a span's type, and in the three above, which therefore compare as no smaller.
    static constexpr std::size_t kEndsPhrase = std::size_t{1} << (sizeof(std::size_t) * 8 - 2);
    // A plain span seen before, from its key's first byte to two bytes after its token: a word of
    // at most 15 letters and digits after a character that is no part of a key, the separator, a
    // token of at most 29 letters and digits, and the two bytes that tell whether the token ends the
    // value (a '|' may join more after it, or after a blank). Whether such a span holds a value,
    // and which, depends on its bytes alone (but for a word that ends a phrase, read with the words
    // before it when a blank stands before it), so a log's repeated `key=value` costs one hash and
    // one compare, and one that names no value is refused at the same cost. Only the paths with
    // vector code read spans whole. Aligned to a cache line, which makes it 128 bytes: a slot is
    // found with one shift, and read from two lines.
    struct alignas(64) SeenSpan {
        // The word at the end of one block and the separator and token at the start of two more,
        // the rest zero. A slot that holds no span is all zeros, which no span is: its word ends
        // in a letter or a digit just before the separator.
        alignas(16) std::array<unsigned char, 48> bytes{};
        // The value's type, or kNoValue: the span holds none; kReadWhole: what follows its token may
        // join more to it; with kEndsPhrase set, its word ends some phrase (Entry::endsPhrase), so a
        // blank before it is read further (kNoValueEndsPhrase: and it holds no value).
        std::size_t type = kNoValue;
        unsigned long long bits = 0;
        // Whether the two bytes after the token are the " [" an annotation starts with: only then
        // is the rest of the line compared with one.
        bool mayBeAnnotated = false;
        PaddedText text;
    };
    // 1,024 slots (two ways of 512): enough for the spans a log repeats, with few pairs that two of
    // them share (the way tried first is then wrong as often as not, a mispredicted branch;
    // bench/README.md); an annotator made for one line (as the Python package's annotate() of a str
    // makes one) makes only the first few (LazySlots). Until then the scan reads a table of slots
    // that hold no span, shared by every annotator.
    static constexpr unsigned kSeenSpanBits = 10;
    LazySlots<SeenSpan, kSeenSpanBits> seenSpans_;
    RecentWays<kSeenSpanBits> recentSpans_;
    // Fills the slot with a plain span met for the first time: its bytes (the word, its lowered
    // letters, the separator and token in three blocks), and whether `value` is a value of the key
    // the word spells.
    template <typename Target>
    void seePlainSpan(std::size_t slot, typename Target::Vector word, typename Target::Vector token,
                      typename Target::Vector more, typename Target::Vector loweredWord, std::string_view value);
    // What seePlainSpan decides of a span whose bytes it has kept: the key the word spells (given
    // lowered, as a block), and whether `value` is a value of it.
    void decidePlainSpan(SeenSpan& seen, std::uint64_t wordLow, std::uint64_t wordHigh, std::string_view value);
    // The annotation of a span that holds a value, made now; kept with the span when `keep` is set.
    // A span is given its annotation to keep when it is seen again: one seen once, as most values
    // of a log that rarely repeats them are, is annotated in the label room alone.
    std::string_view annotationOf(SeenSpan& seen, bool keep);

    const KeySet* keys_;
    ScanPath path_;
    LazySlots<ReadToken, kReadTokenBits> readTokens_;
    RecentWays<kReadTokenBits> recentTokens_;

    struct CachedAnnotation {
        std::size_t type = ~std::size_t{0};
        unsigned long long bits = 0;
        PaddedText text;
    };
    static constexpr unsigned kCacheBits = 10;
    LazySlots<CachedAnnotation, kCacheBits> cache_;
};

template <typename Found>
void Annotator::forEachValue(std::string_view line, Found&& found) {
    ScanOnPath scanner{*this};
    if (table_ != nullptr || triesEveryLine()) {
        scanLines(line, found, scanner);
    } else {
        scanText(line, found, scanner);
    }
}

template <typename Found, typename Scanner>
void Annotator::scanLines(std::string_view text, Found& found, Scanner& scanner) {
    // An empty text is an empty line (a line is given without its '\n'), which ends a table.
    if (text.empty() && !startsMidLine_) table_.reset();
    for (std::size_t at = 0; at < text.size();) {
        if (table_ != nullptr) {
            madeLabels_.clear();
            madeTexts_.clear();
            at = readTableRows(text, at);
            foundMadeLabels(found);
            continue;  // the table ended before the line at `at`, or the text ends
        }
        if (!triesEveryLine()) {
            scanTextFrom(text, at, found, scanner);
            return;
        }
        const std::size_t next = std::min(lineEndFrom(text, at) + 1, text.size());
        tableTriedBefore_ = 0;
        const std::size_t end = tableAt(text, at);
        if (end != kNoValue) {
            foundMadeLabels(found);
            at = end;
            continue;
        }
        scanTextFrom(text.substr(0, next), at, found, scanner);
        at = next;
    }
}

template <typename Found, typename Scanner>
void Annotator::scanTextFrom(std::string_view text, std::size_t from, Found& found, Scanner& scanner) {
    if (from == 0) {
        scanText(text, found, scanner);
        return;
    }
    // The text from a line's start: no piece of a longer line, whatever the whole text's start is.
    const bool startsMidLine = std::exchange(startsMidLine_, false);
    auto moved = [&](std::size_t end, std::size_t type, unsigned long long bits, std::string_view annotation) {
        found(from + end, type, bits, annotation);
    };
    scanText(text.substr(from), moved, scanner);
    startsMidLine_ = startsMidLine;
}

template <typename Found, typename Scanner>
inline void Annotator::scanText(std::string_view line, Found& found, Scanner& scanner) {
    const std::size_t size = line.size();
    // Separators before `resume` lie inside a value or an annotation already read.
    std::size_t resume = 0;
    notJsonBefore_ = 0;
    tableTriedBefore_ = 0;
    std::uint64_t masks[kBlocksAtOnce];
    const KeySet& keys = *keys_;
    for (std::size_t group = 0; group < size; group += 64 * kBlocksAtOnce) {
        const std::size_t blocks = std::min(kBlocksAtOnce, (size - group + 63) / 64);
        scanner.classify(line, group, blocks, masks);
        for (std::size_t index = 0; index < blocks; ++index) {
            const std::size_t block = group + 64 * index;
            // First the separators that may follow a key, in a loop of a few instructions each; then
            // the values after those.
            std::uint64_t mayFollowKey = 0;
            std::uint64_t readFurther = 0;
            std::uint64_t hits = masks[index];
            // None before `resume`, which a line read whole (a JSON object) may put blocks ahead.
            if (resume > block) hits &= resume - block >= 64 ? 0 : ~std::uint64_t{0} << (resume - block);
            // The text's first two bytes have not two before them for the quick test.
            if (block == 0) {
                readFurther = hits & 3U;
                hits &= ~std::uint64_t{3};
            }
            for (; hits != 0; hits &= hits - 1) {
                const unsigned end = keys.mayEndKey(line, block + static_cast<std::size_t>(__builtin_ctzll(hits)));
                const std::uint64_t hit = hits & (~hits + 1);
                mayFollowKey |= (end & KeySet::kKeyMayEnd) != 0 ? hit : 0;
                readFurther |= (end & KeySet::kReadFurther) != 0 ? hit : 0;
            }
            for (; readFurther != 0; readFurther &= readFurther - 1) {
                const std::size_t separator = block + static_cast<std::size_t>(__builtin_ctzll(readFurther));
                if (keys.mayEndKeyAfterMarks(line, separator)) mayFollowKey |= readFurther & (~readFurther + 1);
            }
            for (; mayFollowKey != 0; mayFollowKey &= mayFollowKey - 1) {
                const std::size_t separator = block + static_cast<std::size_t>(__builtin_ctzll(mayFollowKey));
                Candidate candidate;
                if (separator < resume || !scanner.valueAt(line, separator, candidate)) continue;
                if (candidate.annotated == kNotAnnotated) {
                    found(candidate.end, candidate.type, candidate.bits,
                          !candidate.text.empty() ? candidate.text : annotation(candidate.type, candidate.bits));
                    resume = candidate.end;
                } else if (candidate.annotated == kMadeLabels) {
                    foundMadeLabels(found);
                    resume = candidate.end;
                } else {
                    resume = annotationEnd(line, candidate.end);
                }
            }
        }
    }
}

template <typename Output>
void Annotator::annotate(Output& out, std::string_view line) {
    ScanOnPath scanner{*this};
    annotateWith(out, line, scanner);
}

template <typename Output, typename Scanner>
inline void Annotator::annotateWith(Output& out, std::string_view line, Scanner& scanner) {
    // A table open, or every line tried as one: a line at a time, out of the scan's way.
    if (__builtin_expect(table_ != nullptr || triesEveryLine(), 0)) {
        annotateLines(out, line, scanner);
        return;
    }
    std::size_t copied = 0;
    const auto found = [&](std::size_t end, std::size_t, unsigned long long, std::string_view text)
        __attribute__((always_inline)) {
        out.copy(line.data() + copied, end - copied);
        out.insert(text);
        copied = end;
    };
    scanText(line, found, scanner);
    out.copy(line.data() + copied, line.size() - copied);
}

template <typename Output, typename Scanner>
void Annotator::annotateLines(Output& out, std::string_view line, Scanner& scanner) {
    std::size_t copied = 0;
    auto found = [&](std::size_t end, std::size_t, unsigned long long, std::string_view text) {
        out.copy(line.data() + copied, end - copied);
        out.insert(text);
        copied = end;
    };
    scanLines(line, found, scanner);
    out.copy(line.data() + copied, line.size() - copied);
}

}  // namespace gfxcommon

#endif  // KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_ANNOTATE_H
