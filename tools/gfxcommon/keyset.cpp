#include "keyset.h"

#include <korvane/hardware/graphics/common/1.0/parse.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "chars.h"
#include "types.h"
#include "values.h"

namespace gfxcommon {

namespace {

// For each code, the set of bytes that have it, as 256 bits.
struct BytesOfCode {
    std::array<std::array<std::uint64_t, 4>, 64> of{};
    constexpr BytesOfCode() {
        for (unsigned c = 0; c < 256; ++c) of[kKeyCodes.of[c]][c / 64] |= std::uint64_t{1} << (c % 64);
    }
};
constexpr BytesOfCode kBytesOfCode{};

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
    separatorFilter_.beforeByLowNibble.fill(0);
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
            unsigned char& highNibbles = separatorFilter_.beforeByLowNibble[c & 15U];
            highNibbles = static_cast<unsigned char>(highNibbles | 1U << (c >> 4));
        }
    }
    separatorFilter_.keysEndInDigits = keysEndInDigits();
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
// last path separator.
const KeySet::Entry* KeySet::wordEndingAt(std::string_view line, std::size_t end) const {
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

}  // namespace gfxcommon
