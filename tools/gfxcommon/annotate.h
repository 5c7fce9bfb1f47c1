// The annotator: finds the values of known keys in a line of a log and decodes them in place, as
// `gfxcommon annotate` and the page and the Python package do. What counts as a key, a value and an
// annotation is stated once, in the command's help tables (command.cpp, which write --help, the
// manual page and the reference of docs/command.md) and in docs/command.md; this code is held to
// them by tests/tools/gfxcommon_test.py and the annotate fuzzer. Here: the key table and its
// lookup (KeySet), the scan for separators a block at a time, the reading of a value's token, and
// the caches of plain spans, tokens and annotations already made (Annotator).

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

#include "chars.h"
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

// Whether a separator that the scan found ('=', ':', or one of the bytes that split a table's
// cells: '|', ',' and a tab) is one of the latter.
inline bool splitsCells(char separator) {
    return (static_cast<unsigned char>(separator) | 7U) != 0x3fU;
}

// The keys that annotate looks for, and everything about them that a scan reads: made once (the
// default keys, then the --field choices), then only read, so one set may serve any number of
// annotators, on any threads.
class KeySet {
public:
    struct Key {
        std::string name;  // as given
        std::size_t type;
    };
    // The longest key a --field option may give.
    static constexpr std::size_t kMaxKeyLength = 64;
    // The most keys a set holds, the default ones included.
    static constexpr std::size_t kMaxKeys = 1024;
    // The first code of a letter or a digit, as a key's characters are read (annotate.cpp).
    static constexpr unsigned char kFirstLetterCode = 5;
    // The TYPE of a --field option that switches a key off.
    static constexpr std::string_view kNoType = "none";

    static KeySet withDefaultKeys();
    // The default keys, made once for the process and only read: the set an annotator of the
    // default keys reads, made for nothing.
    static const KeySet& defaultKeys();
    // The words that make "WORD usage" plainly no buffer's usage (cpu usage: 35), and the domains
    // whose paths are plainly no graphics value (audio.format): switched off by default.
    static constexpr std::string_view kPhraseWordsOffBeforeUsage[] = {"cpu",  "gpu",  "memory",  "mem",     "disk",
                                                                      "swap", "heap", "network", "battery", "power"};
    static constexpr std::string_view kOtherDomains[] = {"audio", "sound"};
    // What the default keys switch off, for the help: "cpu usage, ...; audio.KEY and sound.KEY ...".
    static std::string switchedOffByDefault();
    // Where a --field choice comes from: the configuration file's are applied first, and a choice
    // of the command line replaces one of the file for the same key.
    enum class Origin { Default, ConfigFile, CommandLine };
    // Applies a --field option's KEY=TYPE (or KEY=none, which switches KEY off); returns "" or the
    // message that refuses it: a KEY that is not a word of letters, digits, '_', '.' and '-' (a
    // letter or digit on each side of every '.', not counting '_' and '-'), is longer than
    // kMaxKeyLength, or was given before from the same origin; an unknown TYPE. Not while an
    // Annotator reads the set.
    std::string addField(std::string_view keyEqualsType, Origin origin = Origin::CommandLine);
    // Reads every number without a "0x" prefix as hex digits (--hex), for dumps that print bare hex.
    void readUnprefixedAsHex();
    // How a log's lines are read (--format): by what each line is (auto: JSON objects, tables split
    // by '|', ',' or a tab, and key=value text), or one reading for the whole input: text alone,
    // text tables (aligned ones too), CSV, or JSON objects; a line that is none of them is text.
    enum class LogFormat : unsigned char { Auto, Text, Table, Csv, Json };
    static constexpr std::string_view kLogFormatNames[] = {"auto", "text", "table", "csv", "json"};
    // The format named (as --format names it), or none.
    static std::optional<LogFormat> logFormatNamed(std::string_view name);
    // The names, for a message: "auto, text, table, csv or json".
    static std::string logFormatChoices();
    void setFormat(LogFormat format) { format_ = format; }
    LogFormat format() const { return format_; }
    // The keys in force, in the order they were given (one that replaces another takes its place).
    const std::vector<Key>& keys() const { return keys_; }

private:
    friend class Annotator;
    friend class JsonLineReader;
    // A key as it is looked up: its name as names are compared, as the codes of its characters.
    struct Entry {
        std::string name;  // as given
        std::string normalized;
        std::uint32_t hash;
        std::optional<std::size_t> type;  // none: switched off
        bool bitSet;
        bool (*read)(std::string_view token, unsigned long long& bits);
        Origin origin;
        // A name of at most 16 letters and digits, in lower case, at the end of a zeroed block: the
        // form in which a word is compared sixteen bytes at a time.
        std::array<char, 16> block;
        bool inBlock;
        bool endsPhrase = false;  // the last word of some phrase
    };
    // A quick test that rejects most separators: the two characters before it (past blanks and a
    // quote) must be able to end some key. Most separators follow a letter or a digit directly.
    [[gnu::always_inline]] bool mayEndKey(std::string_view line, std::size_t separator) const {
        if (separator >= 2) {
            // The two bytes before the separator, looked up at once (mayEndPair_).
            const unsigned pair = static_cast<unsigned>(static_cast<unsigned char>(line[separator - 1])) << 8 |
                                  static_cast<unsigned char>(line[separator - 2]);
            // Most separators are refused here: the test below is not worth reading ahead for them.
            if (__builtin_expect(((mayEndPair_[pair >> 6] >> (pair & 63U)) & 1U) == 0, 1)) return false;
            if (keyCodes_[static_cast<unsigned char>(line[separator - 1])] >= kFirstLetterCode) return true;
        }
        return mayEndKeyAfterMarks(line, separator);
    }
    bool mayEndKeyAfterMarks(std::string_view line, std::size_t separator) const;
    // Whether a key may end in the letter whose code is `last`, after the character whose code is
    // `before`.
    bool mayEndWith(unsigned char last, unsigned char before) const {
        return ((secondToLast_[last] >> before) & 1U) != 0;
    }
    static KeySet madeDefaultKeys();
    std::string setKey(std::string_view key, std::string_view typeName, Origin origin);
    // Sets the entry's number reader for its type and for how bare digits are read.
    void bindReader(Entry& entry) const;
    korvane::hardware::graphics::common::V1_0::Digits unprefixed_ = {};
    LogFormat format_ = LogFormat::Auto;
    void keysChanged();
    // No key is longer than this in a log's spelling, as in a --field option's.
    static constexpr std::size_t kLongestWord = 2 * kMaxKeyLength;
    // The entry of the key a word spells, switched off or not (nullptr when no key is spelled).
    template <typename Spells>
    const Entry* find(std::size_t length, std::uint32_t hash, Spells&& spells) const;
    const Entry* keyEndingAt(std::string_view line, std::size_t end) const;
    const Entry* keyWithMarksEndingAt(std::string_view line, std::size_t end) const;
    const Entry* phraseEndingAt(std::string_view line, std::size_t end, const Entry* word) const;
    // The entry of the key that the word or phrase ending at `end` names (keyEndingAt, then the
    // phrases that end with its word).
    const Entry* keyNamedBefore(std::string_view line, std::size_t end) const;
    // Whether a phrase may end with the word that starts at `start`: a blank before it, after a byte
    // that ends a word of some phrase.
    bool mayEndPhrase(std::string_view line, std::size_t start) const {
        return start >= 2 && line[start - 1] == ' ' && phraseWordEnds_[static_cast<unsigned char>(line[start - 2])];
    }
    // The key named by a word of letters and digits alone, given as a block (see Entry::block).
    const Entry* findBlock(std::uint64_t low, std::uint64_t high) const;
    // Whether some key in force ends in a digit.
    bool keysEndInDigits() const;

    std::vector<Key> keys_;                   // derived from entries_
    std::vector<Entry> entries_;              // every key given, switched-off ones included
    std::vector<std::uint16_t> slots_;        // open addressing over entries_: index + 1, 0 for empty
    std::vector<std::uint16_t> blockSlots_;   // the same over the entries in block form
    std::array<bool, 256> phraseWordEnds_{};  // the bytes that end a word before a phrase's last
    // Each byte's code as a key reads it (annotate.cpp).
    static const unsigned char* const keyCodes_;
    // For each letter's code, the set of codes that may stand before it at the end of a key.
    std::array<std::uint64_t, 64> secondToLast_{};
    // For each pair of bytes before a separator, a bit (at the last byte times 256 plus the one
    // before it): whether a key may end there. For a letter or digit last, whether a key ends in it
    // after the byte before (mayEndWith); for a character that is no part of a key, nor a blank or
    // a quote before one ("]:"), never; for the rest, maybe, as mayEndKeyAfterMarks reads further.
    std::array<std::uint64_t, 65536 / 64> mayEndPair_{};
    // The bytes that may stand just before a separator that follows a key (the last letters of the
    // keys in force, blanks, quotes, '_' and '-'), as the low nibble table of a vector lookup: each
    // low nibble's entry holds a bit for each high nibble (0 to 7) it pairs with.
    std::array<unsigned char, 16> beforeSeparatorByLowNibble_{};
};

// An annotation's text as an annotator keeps it: followed by kReadAhead bytes that may be read with
// it, so that it can be copied in fixed moves.
class PaddedText {
public:
    static constexpr std::size_t kReadAhead = 64;
    std::string_view view() const { return {bytes_.get(), size_}; }
    std::size_t size() const { return size_; }
    void clear() { size_ = 0; }
    void truncate(std::size_t size) { size_ = std::min(size, size_); }
    // Appends the pieces (anything a std::string_view is made from), keeping what is there.
    template <typename... Pieces>
    void append(const Pieces&... pieces) {
        const std::size_t size = size_ + (std::string_view(pieces).size() + ...);
        if (capacity_ < size + kReadAhead) {
            capacity_ = std::max(2 * capacity_, size + kReadAhead);
            auto bigger = std::make_unique<char[]>(capacity_);
            if (size_ != 0) std::memcpy(bigger.get(), bytes_.get(), size_);
            bytes_ = std::move(bigger);
        }
        ((std::memcpy(bytes_.get() + size_, std::string_view(pieces).data(), std::string_view(pieces).size()),
          size_ += std::string_view(pieces).size()),
         ...);
    }
    void assign(std::string_view text) {
        if (capacity_ < text.size() + kReadAhead) {
            capacity_ = std::max(2 * capacity_, text.size() + kReadAhead);
            bytes_ = std::make_unique<char[]>(capacity_);
        }
        std::memcpy(bytes_.get(), text.data(), text.size());
        size_ = text.size();
    }

private:
    std::unique_ptr<char[]> bytes_;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
};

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
    template <typename Found, typename ValueAt>
    void scanLines(std::string_view text, Found& found, ValueAt& valueAt);
    // scanText of the text from `from`, with the offsets that found() is given counted from the start.
    template <typename Found, typename ValueAt>
    void scanTextFrom(std::string_view text, std::size_t from, Found& found, ValueAt& valueAt);
    template <typename Found, typename ValueAt>
    [[gnu::always_inline]] void scanText(std::string_view line, Found& found, ValueAt& valueAt);
    bool startsMidLine_ = false;  // see cutLines
    bool endsMidLine_ = false;
    // The separators that may follow a key in each of `blocks` blocks of 64 bytes from `from`, as
    // bits: each '=' or ':' (with AVX2, only those whose byte before is in
    // KeySet::beforeSeparatorByLowNibble_'s set, or that start the text; with SSE2, when no key in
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
    // The slots of a cache, made when the first entry is kept: until then every lookup reads slots
    // that hold nothing, shared by every annotator. The first made are few, and all of them are
    // made only once those few have been filled, so that an annotator made for one line (as the
    // Python package makes them) costs next to nothing to make or to use; a slot is given by its
    // place in the whole cache.
    template <typename Slot, unsigned kBits>
    class LazySlots {
    public:
        static constexpr std::size_t kSize = std::size_t{1} << kBits;
        static constexpr std::size_t kFirstSize = std::min(kSize, std::size_t{16});
        const Slot& operator[](std::size_t slot) const { return slots_[slot & mask_]; }
        // The slot, to fill. Making the whole cache drops what the first few held, as a cache may.
        Slot& kept(std::size_t slot) {
            if (__builtin_expect(fillsBeforeMore_ == 0, 0)) makeMore();
            --fillsBeforeMore_;
            return kept_[slot & mask_];
        }
        // A slot that was filled, found by operator[]: to change in place.
        Slot& filled(std::size_t slot) { return kept_[slot & mask_]; }

    private:
        [[gnu::noinline]] void makeMore() {
            const std::size_t size = kept_ == nullptr ? kFirstSize : kSize;
            // The first slots are kept, unchanged, as long as the cache: a text found in one of them
            // stays readable until the call that found it is over, as a slot's text always does.
            first_ = std::move(kept_);
            kept_ = std::make_unique<Slot[]>(size);
            slots_ = kept_.get();
            mask_ = size - 1;
            fillsBeforeMore_ = size < kSize ? size : ~std::size_t{0};
        }
        static const Slot* noneKept() {
            static const std::vector<Slot> none(kFirstSize);
            return none.data();
        }
        const Slot* slots_ = noneKept();
        std::size_t mask_ = kFirstSize - 1;
        std::unique_ptr<Slot[]> first_;
        std::unique_ptr<Slot[]> kept_;
        std::size_t fillsBeforeMore_ = 0;
    };
    // Which slot of each pair was filled last, for a cache of two ways: a new entry takes the other,
    // so that two entries that share a pair stay together.
    template <unsigned kBits>
    class RecentWays {
    public:
        void filled(std::size_t slot) { last_[slot >> 1] = static_cast<unsigned char>(slot & 1U); }
        std::size_t older(std::size_t slot) const { return newer(slot) ^ 1U; }
        std::size_t newer(std::size_t slot) const { return (slot & ~std::size_t{1}) | last_[slot >> 1]; }

    private:
        std::array<unsigned char, std::size_t{1} << (kBits - 1)> last_{};
    };
    // " [gfx: TEXT]", made anew in labelRoom_, which holds it (and PaddedText::kReadAhead bytes after
    // it) until the next one is made.
    std::string_view writeAnnotation(std::size_t type, unsigned long long bits);
    std::vector<char> labelRoom_;
    bool readToken(const Entry& key, std::string_view line, std::size_t start, std::size_t end, Candidate& candidate);
    // The value whose key ends before `separator`, if there is one: from the spans seen before when
    // the span is plain (see SeenSpan), else read.
    bool valueAt(std::string_view line, std::size_t separator, Candidate& candidate);
    // valueAt, inlined where the scan is compiled with it; plain spans are read whole (see
    // SeenSpan) when `plainSpans` is set, as on every path with vector code.
    bool spanValueAt(std::string_view line, std::size_t separator, Candidate& candidate, bool plainSpans);
    // valueAt for any span, read key and token as they stand.
    bool readValue(std::string_view line, std::size_t separator, Candidate& candidate);
    // Whether the piece from `start` to `end` after a bit set's '|' is one the value cannot be
    // labelled without: a number that cannot be read or a name, rather than a key or other text.
    static bool joinsUnreadablePiece(std::string_view line, std::size_t start, std::size_t end);
    // The scan of forEachValue and annotate, reading each separator's value with valueAt.
    template <typename Found, typename ValueAt>
    [[gnu::always_inline]] void scanValues(std::string_view line, Found& found, ValueAt&& valueAt);
    template <typename Output, typename ValueAt>
    [[gnu::always_inline]] void annotateWith(Output& out, std::string_view line, ValueAt&& valueAt);
    template <typename Output, typename ValueAt>
    [[gnu::cold, gnu::noinline]] void annotateLines(Output& out, std::string_view line, ValueAt valueAt);
    void annotateInline(Output& out, std::string_view line);
#if GFXCOMMON_AVX2
    GFXCOMMON_TARGET_AVX2 void annotateAvx2(Output& out, std::string_view line);
#endif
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
#if GFXCOMMON_SSE2
    // A plain span seen before, from its key's first byte to two bytes after its token: a word of
    // at most 15 letters and digits after a character that is no part of a key, the separator, a
    // token of at most 29 letters and digits, and the two bytes that tell whether the token ends the
    // value (a '|' may join more after it, or after a blank). Whether such a span holds a value,
    // and which, depends on its bytes alone (but for a word that ends a phrase, read with the words
    // before it when a blank stands before it), so a log's repeated `key=value` costs one hash and
    // one compare, and one that names no value is refused at the same cost. Only the paths with
    // vector code read spans whole.
    struct SeenSpan {
        // The word at the end of one block and the separator and token at the start of two more,
        // the rest zero.
        alignas(16) std::array<unsigned char, 48> bytes{};
        bool seen = false;
        // The value's type, or kNoValue: the span holds none; kReadWhole: what follows its token may
        // join more to it; with kEndsPhrase set, its word ends some phrase (Entry::endsPhrase), so a
        // blank before it is read further (kNoValueEndsPhrase: and it holds no value).
        std::size_t type = kNoValue;
        unsigned long long bits = 0;
        PaddedText text;
    };
    // 512 slots (two ways of 256): enough for the spans a log repeats, and few enough that an
    // annotator made for one line (as the Python package's annotate() of a str makes one) costs
    // little to make. They are made when the first span is kept; until then the scan reads a table
    // of slots that hold no span, shared by every annotator.
    static constexpr unsigned kSeenSpanBits = 9;
    LazySlots<SeenSpan, kSeenSpanBits> seenSpans_;
    RecentWays<kSeenSpanBits> recentSpans_;
    // Fills the slot with a plain span met for the first time: its bytes (the word, its lowered
    // letters, the separator and token in three blocks), and whether `value` is a value of the key
    // the word spells.
    void seePlainSpan(std::size_t slot, __m128i word, __m128i token, __m128i more, __m128i loweredWord,
                      std::string_view value);
    // The annotation of a span that holds a value, made now; kept with the span when `keep` is set.
    // A span is given its annotation to keep when it is seen again: one seen once, as most values
    // of a log that rarely repeats them are, is annotated in the label room alone.
    std::string_view annotationOf(SeenSpan& seen, bool keep);
#endif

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
    auto valueAtSeparator = [this](std::string_view text, std::size_t separator, Candidate& candidate) {
        return valueAt(text, separator, candidate);
    };
    if (table_ != nullptr || triesEveryLine()) {
        scanLines(line, found, valueAtSeparator);
    } else {
        scanText(line, found, valueAtSeparator);
    }
}

template <typename Found, typename ValueAt>
inline void Annotator::scanValues(std::string_view line, Found& found, ValueAt&& valueAt) {
    scanText(line, found, valueAt);
}

template <typename Found, typename ValueAt>
void Annotator::scanLines(std::string_view text, Found& found, ValueAt& valueAt) {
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
            scanTextFrom(text, at, found, valueAt);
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
        scanTextFrom(text.substr(0, next), at, found, valueAt);
        at = next;
    }
}

template <typename Found, typename ValueAt>
void Annotator::scanTextFrom(std::string_view text, std::size_t from, Found& found, ValueAt& valueAt) {
    if (from == 0) {
        scanText(text, found, valueAt);
        return;
    }
    // The text from a line's start: no piece of a longer line, whatever the whole text's start is.
    const bool startsMidLine = std::exchange(startsMidLine_, false);
    auto moved = [&](std::size_t end, std::size_t type, unsigned long long bits, std::string_view annotation) {
        found(from + end, type, bits, annotation);
    };
    scanText(text.substr(from), moved, valueAt);
    startsMidLine_ = startsMidLine;
}

template <typename Found, typename ValueAt>
inline void Annotator::scanText(std::string_view line, Found& found, ValueAt& valueAt) {
    const std::size_t size = line.size();
    // Separators before `resume` lie inside a value or an annotation already read.
    std::size_t resume = 0;
    notJsonBefore_ = 0;
    tableTriedBefore_ = 0;
    std::uint64_t masks[kBlocksAtOnce];
    const KeySet& keys = *keys_;
    for (std::size_t block = 0; block < size; block += 64) {
        const std::size_t index = (block / 64) % kBlocksAtOnce;
        if (index == 0) classify(line, block, std::min(kBlocksAtOnce, (size - block + 63) / 64), masks);
        // First the separators that may follow a key, in a loop of a few instructions each; then the
        // values after those.
        std::uint64_t mayFollowKey = 0;
        std::uint64_t hits = masks[index];
        // None before `resume`, which a line read whole (a JSON object) may put blocks ahead.
        if (resume > block) hits &= resume - block >= 64 ? 0 : ~std::uint64_t{0} << (resume - block);
        for (; hits != 0; hits &= hits - 1) {
            if (keys.mayEndKey(line, block + static_cast<std::size_t>(__builtin_ctzll(hits)))) {
                mayFollowKey |= hits & (~hits + 1);
            }
        }
        for (; mayFollowKey != 0; mayFollowKey &= mayFollowKey - 1) {
            const std::size_t separator = block + static_cast<std::size_t>(__builtin_ctzll(mayFollowKey));
            Candidate candidate;
            if (separator < resume || !valueAt(line, separator, candidate)) continue;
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

template <typename Output>
void Annotator::annotate(Output& out, std::string_view line) {
    annotateWith(out, line, [this](std::string_view text, std::size_t separator, Candidate& candidate) {
        return valueAt(text, separator, candidate);
    });
}

template <typename Output, typename ValueAt>
inline void Annotator::annotateWith(Output& out, std::string_view line, ValueAt&& valueAt) {
    // A table open, or every line tried as one: a line at a time, out of the scan's way.
    if (__builtin_expect(table_ != nullptr || triesEveryLine(), 0)) {
        annotateLines(out, line, valueAt);
        return;
    }
    std::size_t copied = 0;
    const auto found = [&](std::size_t end, std::size_t, unsigned long long, std::string_view text)
        __attribute__((always_inline)) {
        out.copy(line.data() + copied, end - copied);
        out.insert(text);
        copied = end;
    };
    scanText(line, found, valueAt);
    out.copy(line.data() + copied, line.size() - copied);
}

template <typename Output, typename ValueAt>
void Annotator::annotateLines(Output& out, std::string_view line, ValueAt valueAt) {
    std::size_t copied = 0;
    auto found = [&](std::size_t end, std::size_t, unsigned long long, std::string_view text) {
        out.copy(line.data() + copied, end - copied);
        out.insert(text);
        copied = end;
    };
    scanLines(line, found, valueAt);
    out.copy(line.data() + copied, line.size() - copied);
}

}  // namespace gfxcommon

#endif  // KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_ANNOTATE_H
