#include "annotate.h"

#include <korvane/hardware/graphics/common/1.0/parse.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "chars.h"
#include "fields.h"
#include "io.h"
#include "types.h"
#include "values.h"

namespace gfxcommon {

namespace {

// Each byte of a log as a key reads it: a compact code for a letter (in lower case) or a digit, and
// the marks below them. Letters and digits are what a key's name is compared by; the marks decide
// where a word ends and where a path separates its parts.
enum KeyCode : unsigned char {
    kStop = 0,     // not part of a key: the word starts after it
    kIgnored = 1,  // '_' or '-': names are compared without them
    kDot = 2,      // '.', a path's separator
    kGreater = 3,  // '>': a path's separator after a '-' ("->"), otherwise not part of a key
    kColon = 4,    // ':': a path's separator after a ':' ("::"), otherwise not part of a key
    kFirstLetter = KeySet::kFirstLetterCode,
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
constexpr KeyCodes kKeyCodes{};
static_assert(kFirstLetter + 36 <= 64, "a key's codes are bits of a 64-bit set");

unsigned char keyCode(char c) {
    return kKeyCodes.of[static_cast<unsigned char>(c)];
}

// For each code, the set of bytes that have it, as 256 bits.
struct BytesOfCode {
    std::array<std::array<std::uint64_t, 4>, 64> of{};
    constexpr BytesOfCode() {
        for (unsigned c = 0; c < 256; ++c) of[kKeyCodes.of[c]][c / 64] |= std::uint64_t{1} << (c % 64);
    }
};
constexpr BytesOfCode kBytesOfCode{};

}  // namespace

const unsigned char* const KeySet::keyCodes_ = kKeyCodes.of.data();

namespace {

bool isQuote(char c) {
    return c == '"' || c == '\'';
}

// Characters that end a value's token without being part of it.
struct TokenEnds {
    std::array<bool, 256> of{};
    constexpr TokenEnds() {
        for (const char c : std::string_view(" \t\r\n\v\f,;)]}|>&\"'")) of[static_cast<unsigned char>(c)] = true;
    }
};
constexpr TokenEnds kTokenEnds{};

#if GFXCOMMON_SSE2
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
constexpr PlainValueEnds kPlainValueEnds{};
#endif

#if GFXCOMMON_SSE2
// The bytes from `first` to `first + count - 1`, as all ones: one signed compare, after an add that
// moves `first` to -128 (the bytes outside the range wrap out of it).
template <char first, int count>
__m128i inRange(__m128i bytes) {
    static_assert(count > 0 && count < 128);
    return _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(-128 + count)),
                          _mm_add_epi8(bytes, _mm_set1_epi8(static_cast<char>(0x80 - first))));
}

// A bit for each of the sixteen bytes that is not an ASCII letter or digit; `lowered` is the bytes
// with 0x20 set, which makes every capital a small letter.
unsigned notLettersOrDigits(__m128i bytes, __m128i lowered) {
    const __m128i lettersOrDigits = _mm_or_si128(inRange<'a', 26>(lowered), inRange<'0', 10>(bytes));
    return static_cast<unsigned>(~_mm_movemask_epi8(lettersOrDigits)) & 0xffffU;
}

// A mask of the first `count` of sixteen bytes (at most 16), read from a table rather than made
// from a count broadcast to every byte.
__m128i firstBytes(unsigned count) {
    static constexpr unsigned char kOnesThenZeros[32] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                                                         0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(kOnesThenZeros + 16 - count));
}
#endif

std::size_t tokenEnd(std::string_view line, std::size_t from) {
#if GFXCOMMON_SSE2
    // Letters and digits, which make up most of a token and never end one, are passed sixteen at a
    // time; the bytes from the first other one are read one by one.
    while (from + 16 <= line.size()) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line.data() + from));
        const __m128i lowered = _mm_or_si128(bytes, _mm_set1_epi8(0x20));
        const unsigned others = notLettersOrDigits(bytes, lowered);
        if (others != 0) {
            from += static_cast<std::size_t>(__builtin_ctz(others));
            break;
        }
        from += 16;
    }
#endif
    while (from < line.size() && !kTokenEnds.of[static_cast<unsigned char>(line[from])]) ++from;
    return from;
}

// The hash of a normalized name, taken from its last character to its first, as keyEndingAt reads
// a log's words.
constexpr std::uint32_t kHashSeed = 2166136261u;
constexpr std::uint32_t mix(std::uint32_t hash, unsigned char code) {
    return (hash ^ code) * 16777619u;
}

// A normalized name as the codes keyEndingAt reads, a '.' for each path separator.
std::string codesOf(std::string_view normalized) {
    std::string codes;
    for (const char c : normalized) codes += static_cast<char>(keyCode(c));
    return codes;
}

std::uint32_t hashBackwards(std::string_view codes) {
    std::uint32_t hash = kHashSeed;
    for (std::size_t i = codes.size(); i > 0; --i) hash = mix(hash, static_cast<unsigned char>(codes[i - 1]));
    return hash;
}

std::uint32_t hashBlock(std::uint64_t low, std::uint64_t high) {
    return static_cast<std::uint32_t>(((low * 0x9e3779b97f4a7c15ULL) ^ (high * 0xc2b2ae3d27d4eb4fULL)) >> 32);
}

template <typename E, gfx::Digits unprefixed>
bool readAs(std::string_view token, unsigned long long& bits) {
    const auto number = gfx::parseNumber<E>(token, unprefixed);
    bits = number.bits;
    return static_cast<bool>(number);
}

}  // namespace

const KeySet& KeySet::defaultKeys() {
    static const KeySet defaults = madeDefaultKeys();
    return defaults;
}

KeySet KeySet::withDefaultKeys() {
    // A copy costs less than the lookups' tables made again.
    return defaultKeys();
}

KeySet KeySet::madeDefaultKeys() {
    constexpr std::pair<std::string_view, std::string_view> kDefaults[] = {{"format", "PixelFormat"},
                                                                           {"pixelFormat", "PixelFormat"},
                                                                           {"usage", "BufferUsage"},
                                                                           {"bufferUsage", "BufferUsage"},
                                                                           {"dataspace", "Dataspace"},
                                                                           {"transform", "Transform"},
                                                                           {"hdr", "Hdr"},
                                                                           {"colorMode", "ColorMode"},
                                                                           {"colorTransform", "ColorTransform"}};
    KeySet keys;
    for (const auto& [key, type] : kDefaults) keys.setKey(key, type, Origin::Default);
    // Switched off: what is plainly something else, as the help says (switchedOffByDefault).
    for (const std::string_view before : kPhraseWordsOffBeforeUsage) {
        keys.setKey(std::string(before) + " usage", kNoType, Origin::Default);
    }
    for (const std::string_view domain : kOtherDomains) {
        for (const auto& [key, type] : kDefaults) {
            keys.setKey(std::string(domain) + "." + std::string(key), kNoType, Origin::Default);
        }
    }
    keys.keysChanged();
    return keys;
}

std::string KeySet::switchedOffByDefault() {
    std::string text;
    for (const std::string_view before : kPhraseWordsOffBeforeUsage) {
        text += (text.empty() ? "" : ", ") + std::string(before) + " usage";
    }
    text += ";";
    for (std::size_t i = 0; i < std::size(kOtherDomains); ++i) {
        text += (i == 0 ? " " : " and ") + std::string(kOtherDomains[i]) + ".KEY";
    }
    return text + " for each KEY above, after any path too (audio.format, stream.audio.usage, sound->format)";
}

std::optional<KeySet::LogFormat> KeySet::logFormatNamed(std::string_view name) {
    for (std::size_t i = 0; i < std::size(kLogFormatNames); ++i) {
        if (kLogFormatNames[i] == name) return static_cast<LogFormat>(i);
    }
    return std::nullopt;
}

std::string KeySet::logFormatChoices() {
    std::string names;
    for (std::size_t i = 0; i < std::size(kLogFormatNames); ++i) {
        names += (i == 0 ? "" : i + 1 == std::size(kLogFormatNames) ? " or " : ", ") + std::string(kLogFormatNames[i]);
    }
    return names;
}

std::string KeySet::addField(std::string_view keyEqualsType, Origin origin) {
    const std::size_t equals = keyEqualsType.find('=');
    // Quoted as it was written: "--field KEY=TYPE" on the command line, "--field=KEY=TYPE" in the file.
    const std::string refusal =
        shown((origin == Origin::ConfigFile ? "--field=" : "--field ") + std::string(keyEqualsType));
    if (equals == std::string_view::npos) return refusal + " is not KEY=TYPE";
    if (entries_.size() >= kMaxKeys) return refusal + ": at most " + std::to_string(kMaxKeys) + " keys are allowed";
    const std::string_view key = keyEqualsType.substr(0, equals);
    if (key.size() > kMaxKeyLength) {
        return refusal + ": KEY is " + std::to_string(key.size()) + " characters long; at most " +
               std::to_string(kMaxKeyLength) + " are allowed";
    }
    // A word, or a phrase: words without '.' joined by single blanks.
    const bool phrase = key.find(' ') != std::string_view::npos;
    bool wellFormed = !key.empty();
    for (std::size_t at = 0; wellFormed && at <= key.size();) {
        const std::size_t blank = std::min(key.find(' ', at), key.size());
        const std::string_view part = key.substr(at, blank - at);
        const bool word = std::all_of(part.begin(), part.end(), [phrase](char c) {
            const unsigned char code = keyCode(c);
            return code >= kFirstLetter || code == kIgnored || (code == kDot && !phrase);
        });
        const std::string normalized = normalizedName(part);
        wellFormed = word && !normalized.empty() && normalized.front() != '.' && normalized.back() != '.' &&
                     normalized.find("..") == std::string::npos;
        at = blank + 1;
    }
    if (!wellFormed) {
        return refusal +
               ": KEY is not a word of letters, digits, '_', '-' and '.' (with a letter or digit on each "
               "side of every '.', '_' and '-' not counting), nor a phrase of such words without '.' joined by "
               "single blanks";
    }
    std::string message = setKey(key, keyEqualsType.substr(equals + 1), origin);
    if (message.empty()) {
        keysChanged();
        return message;
    }
    return refusal + ": " + message;
}

std::string KeySet::setKey(std::string_view key, std::string_view typeName, Origin origin) {
    std::optional<std::size_t> type;
    if (typeName != kNoType) {
        type = findType(typeName);
        if (!type) return shown(typeName) + " is no type; types: " + typeNames() + ", or none to switch KEY off";
    }
    const std::string name = normalizedName(key);
    Entry entry{std::string(key), codesOf(name), 0, type, false, nullptr, origin, {}, false, false};
    entry.hash = hashBackwards(entry.normalized);
    entry.inBlock = name.size() <= entry.block.size() && name.find_first_of(". ") == std::string::npos;
    if (entry.inBlock) std::memcpy(entry.block.data() + entry.block.size() - name.size(), name.data(), name.size());
    bindReader(entry);
    // A phrase is looked up from its last word: a word that is no key of its own is kept, switched
    // off, so that the scan finds it.
    if (const std::size_t blank = key.rfind(' '); blank != std::string_view::npos) {
        const std::string last = codesOf(normalizedName(key.substr(blank + 1)));
        const bool known = std::any_of(entries_.begin(), entries_.end(),
                                       [&](const Entry& existing) { return existing.normalized == last; });
        if (!known) setKey(key.substr(blank + 1), kNoType, Origin::Default);
    }
    for (Entry& existing : entries_) {
        if (existing.normalized != entry.normalized) continue;
        if (existing.origin == origin && origin != Origin::Default) {
            return "KEY " + shown(key) + " was given by an earlier --field";
        }
        existing = std::move(entry);
        return {};
    }
    entries_.push_back(std::move(entry));
    return {};
}

void KeySet::bindReader(Entry& entry) const {
    if (!entry.type) return;
    withTypeAt(*entry.type, [&](auto tag) {
        using E = typename decltype(tag)::type;
        entry.bitSet = gfx::valueKind<E>() == gfx::ValueKind::BitSet;
        entry.read = unprefixed_ == gfx::Digits::Hex ? readAs<E, gfx::Digits::Hex> : readAs<E, gfx::Digits::Decimal>;
    });
}

void KeySet::readUnprefixedAsHex() {
    unprefixed_ = gfx::Digits::Hex;
    for (Entry& entry : entries_) bindReader(entry);
}

void KeySet::keysChanged() {
    std::size_t capacity = 32;
    while (capacity < 2 * entries_.size()) capacity *= 2;
    slots_.assign(capacity, 0);
    blockSlots_.assign(capacity, 0);
    secondToLast_.fill(0);
    phraseWordEnds_.fill(false);
    keys_.clear();
    for (Entry& entry : entries_) entry.endsPhrase = false;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const Entry& entry = entries_[i];
        std::size_t slot = entry.hash & (capacity - 1);
        while (slots_[slot] != 0) slot = (slot + 1) & (capacity - 1);
        slots_[slot] = static_cast<std::uint16_t>(i + 1);
        if (entry.inBlock) {
            std::uint64_t low = 0;
            std::uint64_t high = 0;
            std::memcpy(&low, entry.block.data(), 8);
            std::memcpy(&high, entry.block.data() + 8, 8);
            std::size_t blockSlot = hashBlock(low, high) & (capacity - 1);
            while (blockSlots_[blockSlot] != 0) blockSlot = (blockSlot + 1) & (capacity - 1);
            blockSlots_[blockSlot] = static_cast<std::uint16_t>(i + 1);
        }
        // A phrase counts switched off too: it is more specific than its last word. The bytes that
        // may end a word before a phrase's last one are kept, to pass most words after a blank at once.
        const std::size_t lastWord = entry.normalized.rfind(static_cast<char>(kStop));
        if (lastWord != std::string::npos) {
            for (Entry& tail : entries_) {
                if (std::string_view(tail.normalized) == std::string_view(entry.normalized).substr(lastWord + 1)) {
                    tail.endsPhrase = true;
                }
            }
        }
        for (std::size_t at = 1; at < entry.normalized.size(); ++at) {
            if (entry.normalized[at] != static_cast<char>(kStop)) continue;
            const auto& bytes = kBytesOfCode.of[static_cast<unsigned char>(entry.normalized[at - 1])];
            for (unsigned c = 0; c < 256; ++c) {
                if (((bytes[c / 64] >> (c % 64)) & 1U) != 0) phraseWordEnds_[c] = true;
            }
            // A word is spelled with '_' and '-' anywhere, its end too ("cpu_ usage").
            phraseWordEnds_['_'] = phraseWordEnds_['-'] = true;
        }
        if (!entry.type) continue;
        keys_.push_back({entry.name, *entry.type});
        const std::size_t size = entry.normalized.size();
        const auto last = static_cast<unsigned char>(entry.normalized[size - 1]);
        // Before a key's last letter in a log: its second-to-last, or a mark (which the whole test
        // reads: the start of the word, a path, a '_').
        constexpr std::uint64_t kMarks = (1u << kFirstLetter) - 1;
        secondToLast_[last] |= kMarks;
        if (size >= 2)
            secondToLast_[last] |= std::uint64_t{1} << static_cast<unsigned char>(entry.normalized[size - 2]);
    }
    // For each byte that may stand just before a separator, what mayEndKey() reads of it: a mark,
    // a blank or a quote, which it reads past, or a letter or digit that ends some key in force, and
    // then which bytes may stand before that one (the pair table). All such bytes are ASCII, so two
    // nibble tables hold their set exactly.
    beforeSeparatorByLowNibble_.fill(0);
    for (unsigned c = 0; c < 256; ++c) {
        const auto last = static_cast<char>(c);
        const unsigned char code = keyCode(last);
        const bool letter = code >= kFirstLetter;
        const bool readPast = !letter && (code != kStop || isBlank(last) || isQuote(last));
        std::uint64_t* const before = mayEndPair_.data() + std::size_t{4} * c;
        std::fill(before, before + 4, readPast ? ~std::uint64_t{0} : 0);
        if (letter) {
            for (std::uint64_t codes = secondToLast_[code]; codes != 0; codes &= codes - 1) {
                const auto& bytes = kBytesOfCode.of[static_cast<std::size_t>(__builtin_ctzll(codes))];
                for (std::size_t word = 0; word < 4; ++word) before[word] |= bytes[word];
            }
        }
        if (readPast || (letter && secondToLast_[code] != 0)) {
            beforeSeparatorByLowNibble_[c & 15U] =
                static_cast<unsigned char>(beforeSeparatorByLowNibble_[c & 15U] | 1U << (c >> 4));
        }
    }
}

bool KeySet::keysEndInDigits() const {
    return std::any_of(secondToLast_.begin() + keyCode('0'), secondToLast_.begin() + keyCode('9') + 1,
                       [](std::uint64_t before) { return before != 0; });
}

template <typename Spells>
const KeySet::Entry* KeySet::find(std::size_t length, std::uint32_t hash, Spells&& spells) const {
    if (length == 0) return nullptr;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = hash & mask; slots_[slot] != 0; slot = (slot + 1) & mask) {
        const Entry& entry = entries_[slots_[slot] - 1U];
        if (entry.hash == hash && entry.normalized.size() == length && spells(entry.normalized)) return &entry;
    }
    return nullptr;
}

const KeySet::Entry* KeySet::findBlock(std::uint64_t low, std::uint64_t high) const {
    const std::size_t mask = blockSlots_.size() - 1;
    for (std::size_t slot = hashBlock(low, high) & mask; blockSlots_[slot] != 0; slot = (slot + 1) & mask) {
        const Entry& entry = entries_[blockSlots_[slot] - 1U];
        std::uint64_t entryLow = 0;
        std::uint64_t entryHigh = 0;
        std::memcpy(&entryLow, entry.block.data(), 8);
        std::memcpy(&entryHigh, entry.block.data() + 8, 8);
        if (entryLow == low && entryHigh == high) return &entry;
    }
    return nullptr;
}

// The key named by the word that ends just before `end`: the whole word, else the part after its
// last path separator. A word of letters and digits alone, as most are, is compared whole from the
// sixteen bytes before `end`, or else hashed as it is read backwards and compared with a key only
// when its hash is the key's.
[[gnu::always_inline]] inline const KeySet::Entry* KeySet::keyEndingAt(std::string_view line, std::size_t end) const {
#if GFXCOMMON_SSE2
    // The sixteen bytes before `end` at once: where the word of letters and digits there starts, and
    // the word itself in lower case, which is then looked up whole.
    if (end >= 16) {
        const char* const from = line.data() + end - 16;
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const __m128i lowered = _mm_or_si128(bytes, _mm_set1_epi8(0x20));
        const unsigned others = notLettersOrDigits(bytes, lowered);
        if (others != 0) {
            const auto start = static_cast<unsigned>(32 - __builtin_clz(others));
            if (keyCode(from[start - 1]) == kStop) {
                if (start == 16) return nullptr;
                const __m128i offsets = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
                const __m128i inWord = _mm_cmpgt_epi8(offsets, _mm_set1_epi8(static_cast<char>(start - 1)));
                const __m128i word = _mm_and_si128(lowered, inWord);
                const auto low = static_cast<std::uint64_t>(_mm_cvtsi128_si64(word));
                const auto high = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_srli_si128(word, 8)));
                return findBlock(low, high);
            }
        }
    }
#endif
    const std::size_t stop = end > kLongestWord ? end - kLongestWord : 0;
    std::uint32_t hash = kHashSeed;
    std::size_t at = end;
    for (; at > stop; --at) {
        const unsigned char code = keyCode(line[at - 1]);
        if (code < kFirstLetter) break;
        hash = mix(hash, code);
    }
    if (at > 0 && keyCode(line[at - 1]) != kStop) return keyWithMarksEndingAt(line, end);
    const char* const word = line.data() + at;
    return find(end - at, hash, [word](const std::string& codes) {
        for (std::size_t i = 0; i < codes.size(); ++i) {
            if (keyCode(word[i]) != static_cast<unsigned char>(codes[i])) return false;
        }
        return true;
    });
}

// keyEndingAt for a word that holds a '_', a '-' or a path: the longest run of its last parts that
// names a key (switched off or not), spelled with its path separators (a path key, layer.format) or
// without them (a key spelled whole: color.transform is colortransform). Its codes are gathered
// from its end both ways, without what names ignore.
const KeySet::Entry* KeySet::keyWithMarksEndingAt(std::string_view line, std::size_t end) const {
    const std::size_t stop = end > kLongestWord ? end - kLongestWord : 0;
    struct Spelling {
        unsigned char codes[kLongestWord];
        std::size_t length = 0;
        std::uint32_t hash = kHashSeed;
        void prepend(unsigned char code) {
            codes[kLongestWord - 1 - length++] = code;
            hash = mix(hash, code);
        }
    };
    Spelling dotted;
    Spelling joined;
    const Entry* longest = nullptr;
    const auto lookUp = [this](const Spelling& spelling) {
        const unsigned char* const codes = spelling.codes + kLongestWord - spelling.length;
        return find(spelling.length, spelling.hash,
                    [codes](const std::string& key) { return std::memcmp(codes, key.data(), key.size()) == 0; });
    };
    const auto lookUpRun = [&] {
        const Entry* found = lookUp(dotted);
        if (found == nullptr && joined.length != dotted.length) found = lookUp(joined);
        if (found != nullptr) longest = found;
    };
    // Whether the byte before `at` goes on with the word: a letter, a digit, a mark, or a path's.
    const auto inWord = [&](std::size_t at) {
        const unsigned char code = keyCode(line[at - 1]);
        return code >= kFirstLetter || code == kIgnored || code == kDot ||
               (code == kGreater && at >= 2 && line[at - 2] == '-') ||
               (code == kColon && at >= 2 && line[at - 2] == ':');
    };
    std::size_t at = end;
    for (; at > stop && inWord(at); --at) {
        const unsigned char code = keyCode(line[at - 1]);
        if (code == kIgnored) continue;
        if (code < kFirstLetter) {
            lookUpRun();
            if (code != kDot) --at;
            dotted.prepend(kDot);
            continue;
        }
        dotted.prepend(code);
        joined.prepend(code);
    }
    // A word longer than a key is spelled names a key only by the parts read so far.
    if (at > 0 && at == stop && inWord(at)) return longest;
    lookUpRun();
    return longest;
}

// The key named by a phrase that ends at `end` (words joined by single blanks, cpu usage), the
// longest there is; else `word`, the key that the last word names.
const KeySet::Entry* KeySet::phraseEndingAt(std::string_view line, std::size_t end, const Entry* word) const {
    // Most words are spelled as their key is, with nothing ignored: the byte before such a word
    // tells at once whether a phrase may end with it.
    if (const std::size_t length = word->normalized.size(); end > length) {
        if (keyCode(line[end - length - 1]) == kStop && !mayEndPhrase(line, end - length)) return word;
    }
    const std::size_t stop = end > kMaxKeyLength ? end - kMaxKeyLength : 0;
    unsigned char buffer[kMaxKeyLength];
    std::size_t length = 0;
    std::uint32_t hash = kHashSeed;
    const Entry* longest = word;
    std::size_t at = end;
    for (bool first = true;; first = false) {
        const std::size_t wordEnd = at;
        for (; at > stop; --at) {
            const unsigned char code = keyCode(line[at - 1]);
            if (code == kIgnored) continue;
            if (code < kFirstLetter) break;
            buffer[kMaxKeyLength - 1 - length++] = code;
            hash = mix(hash, code);
        }
        if (at == wordEnd) return longest;
        if (at > 0 && at == stop) return longest;
        if (!first) {
            const unsigned char* const codes = buffer + kMaxKeyLength - length;
            const Entry* const found = find(length, hash, [codes](const std::string& key) {
                return std::memcmp(codes, key.data(), key.size()) == 0;
            });
            if (found != nullptr) longest = found;
        }
        // Another word before this one, after a single blank.
        if (at < 2 || line[at - 1] != ' ' || !phraseWordEnds_[static_cast<unsigned char>(line[at - 2])]) return longest;
        if (length == kMaxKeyLength) return longest;
        --at;
        buffer[kMaxKeyLength - 1 - length++] = kStop;
        hash = mix(hash, kStop);
    }
}

const KeySet::Entry* KeySet::keyNamedBefore(std::string_view line, std::size_t end) const {
    const Entry* key = keyEndingAt(line, end);
    return key != nullptr && key->endsPhrase ? phraseEndingAt(line, end, key) : key;
}

[[gnu::always_inline]] inline bool Annotator::spanValueAt(std::string_view line, std::size_t separator,
                                                          Candidate& candidate, bool plainSpans) {
#if GFXCOMMON_SSE2
    // A plain span (see SeenSpan) is read from the sixteen bytes before its separator and the 32
    // from it, all within the line.
    if (plainSpans && separator >= 16 && separator + 32 <= line.size()) {
        const char* const data = line.data();
        const __m128i lowering = _mm_set1_epi8(0x20);
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + separator - 16));
        const __m128i from = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + separator));
        const __m128i loweredBefore = _mm_or_si128(before, lowering);
        const unsigned notInWord = notLettersOrDigits(before, loweredBefore);
        const unsigned notInToken = notLettersOrDigits(from, _mm_or_si128(from, lowering)) & ~1U;
        // The word: the letters and digits that end at the separator, after some other byte; the
        // token: those after it, up to the byte at `tokenEnd`, and the two bytes from there (which
        // tell whether the token ends the value), in `token` and `more`.
        const unsigned wordStart = notInWord == 0 ? 0 : static_cast<unsigned>(32 - __builtin_clz(notInWord));
        unsigned tokenEnd = 0;
        __m128i token = from;
        __m128i more = _mm_setzero_si128();
        const unsigned endInToken = notInToken == 0 ? 16 : static_cast<unsigned>(__builtin_ctz(notInToken));
        if (endInToken + 2 <= 16) {
            tokenEnd = endInToken;
            token = _mm_and_si128(from, firstBytes(tokenEnd + 2));
        } else {
            more = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + separator + 16));
            const unsigned notInMore = notLettersOrDigits(more, _mm_or_si128(more, lowering));
            // At most 14 into `more`, so that the two bytes after the token's end are among the 32.
            const auto endInMore = static_cast<unsigned>(__builtin_ctz(notInMore | 1U << 14));
            tokenEnd = notInToken != 0 ? endInToken : 16 + endInMore;
            more = _mm_and_si128(more, firstBytes(tokenEnd + 2 - 16));
            if (notInToken == 0 && (notInMore & 0x7fffU) == 0) tokenEnd = 0;
        }
        const std::size_t end = separator + tokenEnd;
        if ((wordStart & 15U) != 0 && tokenEnd > 1 && keyCode(data[separator - 17 + wordStart]) == kStop) {
            const __m128i beforeWord = firstBytes(wordStart);
            const __m128i word = _mm_andnot_si128(beforeWord, before);
            const __m128i folded = _mm_xor_si128(_mm_xor_si128(word, more), _mm_shuffle_epi32(token, 0x4e));
            const auto low = static_cast<std::uint64_t>(_mm_cvtsi128_si64(folded));
            const auto high = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_srli_si128(folded, 8)));
            // Two ways, as for tokens.
            const std::size_t first = hashBlock(low, high) >> (32 - kSeenSpanBits);
            const auto sameSpan = [&](const SeenSpan& seen) {
                const auto* const bytes = reinterpret_cast<const __m128i*>(seen.bytes.data());
                const __m128i same = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(_mm_load_si128(bytes), word),
                                                                 _mm_cmpeq_epi8(_mm_load_si128(bytes + 1), token)),
                                                   _mm_cmpeq_epi8(_mm_load_si128(bytes + 2), more));
                return _mm_movemask_epi8(same) == 0xffff && seen.seen;
            };
            // The way filled last first: most pairs hold one span.
            std::size_t way = recentSpans_.newer(first);
            if (!sameSpan(seenSpans_[way])) way ^= 1U;
            bool fresh = false;
            if (!sameSpan(seenSpans_[way])) {
                way = recentSpans_.older(first);
                recentSpans_.filled(way);
                seePlainSpan(way, word, token, more, _mm_andnot_si128(beforeWord, loweredBefore),
                             line.substr(separator + 1, tokenEnd + 1));
                fresh = true;
            }
            SeenSpan& seen = seenSpans_.filled(way);
            std::size_t type = seen.type;
            if (type >= kEndsPhrase) {
                // A word that may end a phrase (cpu usage) is read with the words before it.
                if (type == kNoValue) return false;
                if (type == kReadWhole || keys_->mayEndPhrase(line, separator - 16 + wordStart)) {
                    return readValue(line, separator, candidate);
                }
                if (type == kNoValueEndsPhrase) return false;
                type &= ~kEndsPhrase;
            }
            candidate.end = end;
            candidate.type = type;
            candidate.bits = seen.bits;
            candidate.text = seen.text.view();
            if (candidate.text.empty()) candidate.text = annotationOf(seen, !fresh);
            candidate.annotated = annotatedAt(line, end);
            return true;
        }
    }
#else
    static_cast<void>(plainSpans);
#endif
    return readValue(line, separator, candidate);
}

bool Annotator::valueAt(std::string_view line, std::size_t separator, Candidate& candidate) {
    return spanValueAt(line, separator, candidate, path_ != ScanPath::Portable);
}

#if GFXCOMMON_SSE2
void Annotator::seePlainSpan(std::size_t slot, __m128i word, __m128i token, __m128i more, __m128i loweredWord,
                             std::string_view value) {
    SeenSpan& seen = seenSpans_.kept(slot);
    seen.seen = true;
    auto* const bytes = reinterpret_cast<__m128i*>(seen.bytes.data());
    _mm_store_si128(bytes, word);
    _mm_store_si128(bytes + 1, token);
    _mm_store_si128(bytes + 2, more);
    seen.type = kNoValue;
    // A plain word names the key it spells whole, compared in lower case.
    const Entry* const key =
        keys_->findBlock(static_cast<std::uint64_t>(_mm_cvtsi128_si64(loweredWord)),
                         static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_srli_si128(loweredWord, 8))));
    unsigned long long bits = 0;
    seen.text.clear();
    // The token, then the two bytes after it, which must end the value; a separator that splits a
    // table's cells (the byte before the token) is read whole, as a header may be there.
    const char separator = *(value.data() - 1);  // `value` starts just after it
    if (!kPlainValueEnds.has(value.data() + value.size() - 2) || splitsCells(separator)) {
        seen.type = kReadWhole;
        return;
    }
    value.remove_suffix(2);
    const bool endsPhrase = key != nullptr && key->endsPhrase;
    if (key == nullptr || !key->type || !key->read(value, bits)) {
        if (endsPhrase) seen.type = kNoValueEndsPhrase;
        return;
    }
    seen.type = *key->type | (endsPhrase ? kEndsPhrase : 0);
    seen.bits = bits;
}

std::string_view Annotator::annotationOf(SeenSpan& seen, bool keep) {
    const std::string_view text = writeAnnotation(seen.type & ~kEndsPhrase, seen.bits);
    if (keep) {
        seen.text.assign(text);
        return seen.text.view();
    }
    return text;
}
#endif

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
    const Entry* const key = keys_->keyNamedBefore(line, keyEnd);
    if (key == nullptr || !key->type) return false;
    // Forwards: blanks, an optional opening quote, the token, its closing quote.
    std::size_t start = separator + 1;
    while (start < line.size() && isBlank(line[start])) ++start;
    char quote = 0;
    if (start < line.size() && isQuote(line[start])) quote = line[start++];
    std::size_t end = tokenEnd(line, start);
    candidate.text = {};
    if (end == start || !readToken(*key, line, start, end, candidate)) return false;
    // A bit set's numbers joined by '|', with blanks around it or not, are one value, labelled whole
    // or not at all: a piece that joins what cannot be read (a name, "0x", "1.5") leaves the value
    // unlabelled, while a key and its value, or nothing that could be a piece, ends it.
    for (std::size_t bar = end; key->bitSet; end = bar) {
        while (bar < line.size() && isBlank(line[bar])) ++bar;
        if (bar >= line.size() || line[bar] != '|') break;
        std::size_t pieceStart = bar + 1;
        while (pieceStart < line.size() && isBlank(line[pieceStart])) ++pieceStart;
        const std::size_t pieceEnd = tokenEnd(line, pieceStart);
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

bool Annotator::joinsUnreadablePiece(std::string_view line, std::size_t start, std::size_t end) {
    if (start == end) return false;
    // A key: the piece holds a separator, or one follows it past blanks.
    const std::string_view piece = line.substr(start, end - start);
    if (piece.find_first_of("=:") != std::string_view::npos) return false;
    std::size_t after = end;
    while (after < line.size() && isBlank(line[after])) ++after;
    if (after < line.size() && (line[after] == '=' || line[after] == ':')) return false;
    // A number that cannot be read, or a name of a member or flag (capitals, digits and '_').
    const char first = piece.front();
    if ((first >= '0' && first <= '9') || first == '-') return true;
    const bool word = std::all_of(piece.begin(), piece.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
    const bool capitals = std::none_of(piece.begin(), piece.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    return word && (capitals || piece.find('_') != std::string_view::npos);
}

bool KeySet::mayEndKeyAfterMarks(std::string_view line, std::size_t separator) const {
    // Cells split by '|' or ',' with blanks around: the line may be a table's header.
    if (splitsCells(line[separator]) && separator > 0 && line[separator - 1] == ' ') return true;
    std::size_t at = separator;
    while (at > 0 && isBlank(line[at - 1])) --at;
    // A key in double quotes before ':' may open a JSON object's member, whatever its name.
    if (at > 0 && line[at - 1] == '"' && line[separator] == ':') return true;
    if (at > 0 && isQuote(line[at - 1])) --at;
    if (at == 0) return false;
    const unsigned char last = keyCode(line[at - 1]);
    if (last < kFirstLetter) return last == kIgnored && !keys_.empty();
    return mayEndWith(last, at >= 2 ? keyCode(line[at - 2]) : static_cast<unsigned char>(kStop));
}

[[gnu::always_inline]] inline bool Annotator::readToken(const Entry& key, std::string_view line, std::size_t start,
                                                        std::size_t end, Candidate& candidate) {
    const std::string_view token = line.substr(start, end - start);
    if (token.size() <= 16) {
        // The token's bytes as two words, the rest zero: with vector code loaded and masked where
        // sixteen bytes can be read, else copied (at the end of the text, and on the portable path,
        // which is the code of the targets without vector code).
        std::uint64_t low = 0;
        std::uint64_t high = 0;
#if GFXCOMMON_SSE2
        if (start + 16 <= line.size() && path_ != ScanPath::Portable) {
            const __m128i bytes = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(line.data() + start)),
                                                firstBytes(static_cast<unsigned>(token.size())));
            low = static_cast<std::uint64_t>(_mm_cvtsi128_si64(bytes));
            high = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_srli_si128(bytes, 8)));
        } else
#endif
        {
            char copied[16] = {};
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

std::string_view Annotator::annotation(std::size_t type, unsigned long long bits) {
    const unsigned long long mixed =
        (bits ^ (bits >> 29) ^ (static_cast<unsigned long long>(type) << 7)) * 0x9e3779b97f4a7c15ULL;
    const auto slot = static_cast<std::size_t>(mixed >> (64 - kCacheBits));
    const CachedAnnotation& seen = cache_[slot];
    if (seen.type == type && seen.bits == bits && !seen.text.view().empty()) return seen.text.view();
    CachedAnnotation& entry = cache_.kept(slot);
    entry.type = type;
    entry.bits = bits;
    entry.text.assign(writeAnnotation(type, bits));
    return entry.text.view();
}

Annotator::Annotator(const KeySet& keys, ScanPath path)
    : labelRoom_(kAnnotationStart.size() + longestShortViewRoom() + 1 + PaddedText::kReadAhead),
      keys_(&keys),
      path_(path) {}

std::string_view Annotator::writeAnnotation(std::size_t type, unsigned long long bits) {
    char* const start = labelRoom_.data();
    std::memcpy(start, kAnnotationStart.data(), kAnnotationStart.size());
    char* const end = writeShortView(start + kAnnotationStart.size(), type, bits);
    *end = ']';
    return {start, static_cast<std::size_t>(end + 1 - start)};
}

std::vector<Annotator::Insertion> Annotator::insertions(std::string_view line) {
    std::vector<Insertion> found;
    forEachValue(line, [&](std::size_t end, std::size_t, unsigned long long, std::string_view text) {
        found.push_back({end, std::string(text)});
    });
    return found;
}

namespace {

// The separators the scan reads: '=' and ':' after a key, and the bytes that split a table's cells,
// where a table's header may be.
struct Separators {
    std::array<bool, 256> of{};
    constexpr Separators() {
        for (const char c : std::string_view("=:|,\t")) of[static_cast<unsigned char>(c)] = true;
    }
};
constexpr Separators kSeparators{};

// Each separator of the 64 bytes at `data` as a bit. Every path reads the byte before `data`.
std::uint64_t separatorsPortable(const char* data) {
    std::uint64_t hits = 0;
    for (unsigned i = 0; i < 64; ++i) {
        if (kSeparators.of[static_cast<unsigned char>(data[i])]) hits |= std::uint64_t{1} << i;
    }
    return hits;
}

#if GFXCOMMON_SSE2
// With `afterDigits` unset, only the separators whose byte before is no digit: when no key in force
// ends in a digit, as none of the default keys do, the numbers of a time stamp ("12:00:00") are
// passed here rather than one by one.
template <bool afterDigits>
std::uint64_t separatorsSse2(const char* data) {
    std::uint64_t hits = 0;
    for (unsigned i = 0; i < 64; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const __m128i keySeparators =
            _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('=')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8(':')));
        const __m128i cellSeparators = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('|')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8(','))),
            _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t')));
        __m128i separators = _mm_or_si128(keySeparators, cellSeparators);
        if constexpr (!afterDigits) {
            const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i - 1));
            separators = _mm_andnot_si128(inRange<'0', 10>(before), separators);
        }
        hits |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(separators))} << i;
    }
    return hits;
}
#endif

#if GFXCOMMON_AVX2
// The separators of the 32 bytes at `at` whose byte before is in the set of the nibble tables
// (KeySet::keysChanged): a byte's low nibble selects a set of high nibbles, and its high nibble one
// bit of it (none for a byte of 0x80 or above).
GFXCOMMON_TARGET_AVX2 inline std::uint32_t candidatesAvx2(const char* at, __m256i lowTable) {
    const __m256i nibble = _mm256_set1_epi8(0x0f);
    const __m256i highBit = _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 4, 8, 16, 32,
                                             64, -128, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at - 1));
    // '=', ':', '|' and a tab have four different low nibbles: one lookup by it, compared back (a byte
    // of 0x80 or above looks up 0, which it is not); ',' shares its low nibble with '|'.
    const __m256i byLowNibble = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, '\t', ':', -1, '|', '=', -1, -1,
                                                 -1, -1, -1, -1, -1, -1, -1, -1, -1, '\t', ':', -1, '|', '=', -1, -1);
    const __m256i separators = _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_shuffle_epi8(byLowNibble, bytes), bytes),
                                               _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(',')));
    const __m256i lows = _mm256_shuffle_epi8(lowTable, _mm256_and_si256(before, nibble));
    const __m256i highs = _mm256_shuffle_epi8(highBit, _mm256_and_si256(_mm256_srli_epi16(before, 4), nibble));
    const __m256i outside = _mm256_cmpeq_epi8(_mm256_and_si256(lows, highs), _mm256_setzero_si256());
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_andnot_si256(outside, separators)));
}

#endif

ScanPath bestScanPath() {
    static const ScanPath best = [] {
#if GFXCOMMON_AVX2
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx2")) return ScanPath::Avx2;
#endif
        return GFXCOMMON_SSE2 ? ScanPath::Sse2 : ScanPath::Portable;
    }();
    return best;
}

}  // namespace

bool canScanWith(ScanPath path) {
    switch (path) {
        case ScanPath::Avx2:
            return bestScanPath() == ScanPath::Avx2;
        case ScanPath::Sse2:
            return GFXCOMMON_SSE2 != 0;
        case ScanPath::Portable:
            return true;
    }
    return false;
}

std::string_view scanPathName(ScanPath path) {
    switch (path) {
        case ScanPath::Avx2:
            return "avx2";
        case ScanPath::Sse2:
            return "sse2";
        case ScanPath::Portable:
            return "portable";
    }
    return {};
}

std::string scanPathRefusal() {
    const char* const forced = std::getenv("GFXCOMMON_SIMD");
    if (forced == nullptr || *forced == '\0') return {};
    std::string names;
    for (const ScanPath path : {ScanPath::Avx2, ScanPath::Sse2, ScanPath::Portable}) {
        if (scanPathName(path) == forced) return {};
        names += (names.empty() ? "" : ", ") + std::string(scanPathName(path));
    }
    return "GFXCOMMON_SIMD=" + shown(forced) + " names no scan path; it takes " + names +
           " (a path the processor lacks gives way to the best it has)";
}

ScanPath scanPath() {
    static const ScanPath chosen = [] {
        if (const char* const forced = std::getenv("GFXCOMMON_SIMD")) {
            for (const ScanPath path : {ScanPath::Avx2, ScanPath::Sse2, ScanPath::Portable}) {
                if (scanPathName(path) == forced && canScanWith(path)) return path;
            }
        }
        return bestScanPath();
    }();
    return chosen;
}

namespace {

// Calls classify(data) for each of `blocks` blocks of 64 bytes from `from`, into `masks`. A block at
// the start or the end of the text is copied into one padded with NULs (no separator, and no byte
// before one), so that no load reads outside the text.
template <typename Classify>
[[gnu::always_inline]] inline void classifyBlocks(std::string_view text, std::size_t from, std::size_t blocks,
                                                  std::uint64_t* masks, Classify&& classify) {
    for (std::size_t block = 0; block < blocks; ++block, from += 64) {
        const char* data = text.data() + from;
        char padded[1 + 64];
        if (from == 0 || text.size() - from < 64) {
            const std::size_t size = std::min<std::size_t>(64, text.size() - from);
            padded[0] = from == 0 ? '\0' : text[from - 1];
            std::memcpy(padded + 1, data, size);
            std::memset(padded + 1 + size, 0, 64 - size);
            data = padded + 1;
        }
        masks[block] = classify(data);
    }
}

#if GFXCOMMON_AVX2
GFXCOMMON_TARGET_AVX2 void classifyAvx2(std::string_view text, std::size_t from, std::size_t blocks,
                                        std::uint64_t* masks, const unsigned char* byLowNibble) {
    const __m256i lowTable =
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(byLowNibble)));
    classifyBlocks(text, from, blocks, masks, [&](const char* data) GFXCOMMON_TARGET_AVX2 {
        return std::uint64_t{candidatesAvx2(data, lowTable)} | std::uint64_t{candidatesAvx2(data + 32, lowTable)} << 32;
    });
}
#endif

}  // namespace

void Annotator::classify(std::string_view text, std::size_t from, std::size_t blocks, std::uint64_t* masks) const {
    switch (path_) {
#if GFXCOMMON_AVX2
        case ScanPath::Avx2:
            classifyAvx2(text, from, blocks, masks, keys_->beforeSeparatorByLowNibble_.data());
            return;
#endif
#if GFXCOMMON_SSE2
        case ScanPath::Sse2:
            if (keys_->keysEndInDigits()) {
                classifyBlocks(text, from, blocks, masks, separatorsSse2<true>);
            } else {
                classifyBlocks(text, from, blocks, masks, separatorsSse2<false>);
            }
            return;
#endif
        default:
            classifyBlocks(text, from, blocks, masks, separatorsPortable);
    }
}

namespace {

// The command's output as annotate() writes it: every span and annotation has bytes readable after
// it (the rest of the input, or PaddedText::kReadAhead), so short ones go in fixed moves.
struct Writing {
    Output& out;
    const char* end;
    [[gnu::always_inline]] void copy(const char* from, std::size_t size) {
        out.write(from, size, static_cast<std::size_t>(end - from));
    }
    [[gnu::always_inline]] void insert(std::string_view annotation) {
        out.write(annotation.data(), annotation.size(), annotation.size() + PaddedText::kReadAhead);
    }
};

}  // namespace

[[gnu::always_inline]] inline void Annotator::annotateInline(Output& out, std::string_view line) {
    Writing writing{out, line.data() + line.size()};
    const bool plainSpans = path_ != ScanPath::Portable;
    annotateWith(
        writing, line,
        [ this, plainSpans ](std::string_view text, std::size_t separator, Candidate & candidate)
            __attribute__((always_inline)) { return spanValueAt(text, separator, candidate, plainSpans); });
}

#if GFXCOMMON_AVX2
// The same scan compiled for AVX2, whose vector instructions take three operands, with no copies.
GFXCOMMON_TARGET_AVX2 void Annotator::annotateAvx2(Output& out, std::string_view line) {
    annotateInline(out, line);
}
#endif

void Annotator::annotate(Output& out, std::string_view line) {
#if GFXCOMMON_AVX2
    if (path_ == ScanPath::Avx2) {
        annotateAvx2(out, line);
        return;
    }
#endif
    annotateInline(out, line);
}

std::size_t Annotator::safeCut(std::string_view text, std::size_t from) {
    for (std::size_t at = text.size(); at > from; --at) {
        const bool arrow = text[at - 1] == '>' && at >= 2 && text[at - 2] == '-';
        if (isCutAfter(text[at - 1]) && !arrow) return at;
    }
    return 0;
}

}  // namespace gfxcommon
