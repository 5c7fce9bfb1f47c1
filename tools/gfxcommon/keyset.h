// The keys that `gfxcommon annotate` looks for (the default ones and the --field choices), and
// everything about them that a scan reads: the code of each byte as a key reads it, the table of
// keys and its lookups by a word's hash or its sixteen bytes, and the tests that pass most
// separators without reading a word.

#ifndef KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_KEYSET_H
#define KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_KEYSET_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <korvane/hardware/graphics/common/1.0/parse.h>

#include "chars.h"
#include "simd.h"
#include "simd/blocks.h"

namespace gfxcommon {

// Each byte of a log as a key reads it: a compact code for a letter (in lower case) or a digit, and
// the marks below them. Letters and digits are what a key's name is compared by; the marks decide
// where a word ends and where a path separates its parts.
enum KeyCode : unsigned char {
    kStop = 0,     // not part of a key: the word starts after it
    kIgnored = 1,  // '_' or '-': names are compared without them
    kDot = 2,      // '.', a path's separator
    kGreater = 3,  // '>': a path's separator after a '-' ("->"), otherwise not part of a key
    kColon = 4,    // ':': a path's separator after a ':' ("::"), otherwise not part of a key
    kFirstLetter = 5,
};

struct KeyCodes {
    std::array<unsigned char, 256> of{};
    constexpr KeyCodes() {
        for (unsigned c = 0; c < 256; ++c) {
            of[c] = c >= '0' && c <= '9'   ? static_cast<unsigned char>(kFirstLetter + c - '0')
                    : c >= 'a' && c <= 'z' ? static_cast<unsigned char>(kFirstLetter + 10 + c - 'a')
                    : c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(kFirstLetter + 10 + c - 'A')
                    : c == '_' || c == '-' ? static_cast<unsigned char>(kIgnored)
                    : c == '.'             ? static_cast<unsigned char>(kDot)
                    : c == '>'             ? static_cast<unsigned char>(kGreater)
                    : c == ':'             ? static_cast<unsigned char>(kColon)
                                           : static_cast<unsigned char>(kStop);
        }
    }
};
inline constexpr KeyCodes kKeyCodes{};
static_assert(kFirstLetter + 36 <= 64, "a key's codes are bits of a 64-bit set");

constexpr unsigned char keyCode(char c) {
    return kKeyCodes.of[static_cast<unsigned char>(c)];
}

// The hash of a word of at most sixteen bytes, given as two words (the rest zero).
inline std::uint32_t hashBlock(std::uint64_t low, std::uint64_t high) {
    return static_cast<std::uint32_t>(((low * 0x9e3779b97f4a7c15ULL) ^ (high * 0xc2b2ae3d27d4eb4fULL)) >> 32);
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
    // The first code of a letter or a digit, as a key's characters are read (KeyCode).
    static constexpr unsigned char kFirstLetterCode = kFirstLetter;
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
    // kReadFurther: mayEndKeyAfterMarks decides, which the scan calls after its quick tests, so
    // that their loop makes no call; as it does for a separator with fewer than two bytes before
    // it, which the scan gives it without this test (`separator` is at least 2 here).
    enum KeyEnd : unsigned { kNoKeyEnds = 0, kKeyMayEnd = 1, kReadFurther = 2 };
    [[gnu::always_inline]] KeyEnd mayEndKey(std::string_view line, std::size_t separator) const {
        // The two bytes before the separator, looked up at once (mayEndPair_): one load, which on
        // the little-endian machines the scan runs on (simd/blocks.h) puts the byte just before
        // the separator high.
        std::uint16_t before = 0;
        std::memcpy(&before, line.data() + separator - 2, 2);
        const unsigned pair = before;
        // Most separators are refused here: the test below is not worth reading ahead for them.
        if (__builtin_expect(((mayEndPair_[pair >> 6] >> (pair & 63U)) & 1U) == 0, 1)) return kNoKeyEnds;
        return keyCode(static_cast<char>(pair >> 8)) >= kFirstLetterCode ? kKeyMayEnd : kReadFurther;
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
    // With the target's block operations: a word of letters and digits alone, as most are, is
    // compared whole from the sixteen bytes before `end` (annotate_scan.h); else wordEndingAt.
    template <typename Target>
    const Entry* keyEndingAt(std::string_view line, std::size_t end) const;
    // keyEndingAt a byte at a time: the word is hashed as it is read backwards and compared with a
    // key only when its hash is the key's.
    const Entry* wordEndingAt(std::string_view line, std::size_t end) const;
    const Entry* keyWithMarksEndingAt(std::string_view line, std::size_t end) const;
    const Entry* phraseEndingAt(std::string_view line, std::size_t end, const Entry* word) const;
    // The entry of the key that the word or phrase ending at `end` names (keyEndingAt, then the
    // phrases that end with its word).
    template <typename Target>
    const Entry* keyNamedBefore(std::string_view line, std::size_t end) const;
    // The same on a path, for the readers of JSON members and table headers (simd.cpp).
    const Entry* keyNamedBefore(ScanPath path, std::string_view line, std::size_t end) const;
    // Whether a phrase may end with the word that starts at `start`: a blank before it, after a byte
    // that ends a word of some phrase.
    bool mayEndPhrase(std::string_view line, std::size_t start) const {
        return start >= 2 && line[start - 1] == ' ' && phraseWordEnds_[static_cast<unsigned char>(line[start - 2])];
    }
    // The key named by a word of letters and digits alone, given as a block (see Entry::block).
    const Entry* findBlock(std::uint64_t low, std::uint64_t high) const;
    // Whether some key in force ends in a digit.
    bool keysEndInDigits() const;
    // What a target's classification may leave out (see simd::SeparatorFilter).
    const simd::SeparatorFilter& separatorFilter() const { return separatorFilter_; }

    std::vector<Key> keys_;                   // derived from entries_
    std::vector<Entry> entries_;              // every key given, switched-off ones included
    std::vector<std::uint16_t> slots_;        // open addressing over entries_: index + 1, 0 for empty
    std::vector<std::uint16_t> blockSlots_;   // the same over the entries in block form
    std::array<bool, 256> phraseWordEnds_{};  // the bytes that end a word before a phrase's last
    // For each letter's code, the set of codes that may stand before it at the end of a key.
    std::array<std::uint64_t, 64> secondToLast_{};
    // For each pair of bytes before a separator, a bit (at the last byte times 256 plus the one
    // before it): whether a key may end there. For a letter or digit last, whether a key ends in it
    // after the byte before (mayEndWith); for a character that is no part of a key, nor a blank or
    // a quote before one ("]:"), never; for the rest, maybe, as mayEndKeyAfterMarks reads further.
    std::array<std::uint64_t, 65536 / 64> mayEndPair_{};
    // The bytes that may stand just before a separator that follows a key (the last letters of the
    // keys in force, blanks, quotes, '_' and '-'), and whether a key ends in a digit.
    simd::SeparatorFilter separatorFilter_;
};

}  // namespace gfxcommon

#endif  // KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_KEYSET_H
