#include <korvane/hardware/graphics/common/1.0/parse.h>

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <string_view>

#include "support/flag_set_rule.h"

namespace {

using namespace korvane::hardware::graphics::common::V1_0;
using kgc_test::printfHex;

// These fail the build, not the run, if the three functions stop being usable in constant
// expressions. The last one also pins the width: -1 for a 32-bit type is 0xffffffff, not 64 set
// bits.
static_assert(parseValue<Transform>("ROT_180") == Transform::ROT_180);
static_assert(parseFlagSet<Transform>("FLIP_H | ROT_90 (0x5)") == 5);
static_assert(parseNumber<Hdr>("-1").bits == 0xffffffffu);

TEST(ParseValue, NamesAndNumbers) {
    EXPECT_EQ(parseValue<Dataspace>("V0_SRGB"), Dataspace::V0_SRGB);
    EXPECT_EQ(parseValue<Dataspace>("DISPLAY_P3_LINEAR"), Dataspace::DCI_P3_LINEAR);  // an alias: same value
    // Whitespace around the text is dropped before the name is looked up, the newline included.
    EXPECT_EQ(parseValue<Dataspace>("  SRGB\n"), Dataspace::SRGB);
    EXPECT_EQ(parseValue<Transform>("0x5"), static_cast<Transform>(5));
    EXPECT_EQ(parseValue<Transform>("0"), static_cast<Transform>(0));
    // The eight-digit pattern and -1 name the same 32 bits, so both spellings must give the same
    // enum value.
    EXPECT_EQ(parseValue<Transform>("0xffffffff"), static_cast<Transform>(-1));
    EXPECT_EQ(parseValue<Transform>("5"), static_cast<Transform>(5));  // the number rules: decimal too
    EXPECT_EQ(parseValue<Transform>("-1"), static_cast<Transform>(-1));
    EXPECT_EQ(parseValue<BufferUsage>("0xFFFF000000000000"), BufferUsage::VENDOR_MASK_HI);
}

TEST(ParseValue, RejectsWhatNoTextContains) {
    for (const std::string_view text :
         {"", "ROT_18", "ROT_180|", "5.0", "0x", "0x5g", "-0x1", "0x100000000", "FLIP_H | FLIP_V", "1x5"}) {
        EXPECT_EQ(parseValue<Transform>(text), std::nullopt) << '"' << text << '"';
    }
    EXPECT_EQ(parseValue<BufferUsage>("0x10000000000000000"), std::nullopt);
    EXPECT_EQ(parseValue<BufferUsage>("0x00000000000000000001"), static_cast<BufferUsage>(1));  // zeros do not count
}

TEST(ParseFlagSet, AcceptsTheTextsAndLooserSpellings) {
    const struct {
        std::string_view text;
        std::optional<int> expected;
    } cases[] = {
        {"FLIP_H | ROT_90 (0x5)", 5},
        {"FLIP_H|ROT_90", 5},
        {"  FLIP_H |ROT_90(0x5)  ", 5},
        {"ROT_90 | 0x8", 0xc},
        {"0x8 (0x8)", 8},
        {" (0)", 0},
        {"(0x7)", 7},
        {"FLIP_H | FLIP_H", 1},
        {"FLIP_H | FLIP_V | ROT_180 (0x3)", 3},
        {"FLIP_H | FLIP_V | ROT_90 | ROT_180 | ROT_270 | 0xfffffff8 (0xffffffff)", -1},
        // Malformed, unknown or disagreeing:
        {"", std::nullopt},
        {"()", std::nullopt},
        {"FLIP_H | ", std::nullopt},
        {"| FLIP_H", std::nullopt},
        {"FLIP_H || FLIP_V", std::nullopt},
        {"FLIP_X", std::nullopt},
        {"flip_h", 1},
        {"FLIP_H (0x2)", std::nullopt},
        {"FLIP_H (0x1", std::nullopt},
        {"FLIP_H 0x1)", std::nullopt},
        {"FLIP_H (0x1) (0x1)", std::nullopt},
        {"0x100000000", std::nullopt},
        {"0x1 (0x100000001)", std::nullopt},
        {"12", 12},
        {"FLIP_H | 4 (5)", 5},
        {"1x5", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseFlagSet<Transform>(c.text), c.expected) << '"' << c.text << '"';
}

// The number rules, as the command and every parse function read them.
TEST(ParseNumber, TheNumberRules) {
    const struct {
        std::string_view text;
        ParseError error;
        unsigned long long bits;
    } cases32[] = {
        {"0", ParseError::None, 0},
        {" 5\t", ParseError::None, 5},
        {"0x05", ParseError::None, 5},
        {"0X1F", ParseError::None, 0x1f},
        {"0x00000000ffffffff", ParseError::None, 0xffffffff},
        {"-1", ParseError::None, 0xffffffff},
        {"-0", ParseError::None, 0},
        {"-2147483648", ParseError::None, 0x80000000},
        {"4294967295", ParseError::None, 0xffffffff},
        {"2147483648", ParseError::None, 0x80000000},
        {"-2147483649", ParseError::OutOfRange, 0},
        {"4294967296", ParseError::OutOfRange, 0},
        {"0x1ffffffff", ParseError::OutOfRange, 0},
        {"99999999999999999999999", ParseError::OutOfRange, 0},
        {"", ParseError::NotANumber, 0},
        {"0x", ParseError::NotANumber, 0},
        {"0xg1", ParseError::NotANumber, 0},
        {"1.5", ParseError::NotANumber, 0},
        {"1x5", ParseError::NotANumber, 0},
        {"- 1", ParseError::NotANumber, 0},
        {"+1", ParseError::NotANumber, 0},
        {"1 2", ParseError::NotANumber, 0},
        {"0x-1", ParseError::NotANumber, 0},
        {"1e3", ParseError::NotANumber, 0},
        // C integer suffixes, as a struct dump prints them:
        {"1u", ParseError::None, 1},
        {"0x133U", ParseError::None, 0x133},
        {"0x8810000L", ParseError::None, 0x8810000},
        {"7ul", ParseError::None, 7},
        {"7Lu", ParseError::None, 7},
        {"7ll", ParseError::None, 7},
        {"7ULL", ParseError::None, 7},
        {"7llU", ParseError::None, 7},
        {"-1l", ParseError::None, 0xffffffff},
        {" 5u\t", ParseError::None, 5},
        {"0x1ffffffffu", ParseError::OutOfRange, 0},
        {"u", ParseError::NotANumber, 0},
        {"0xu", ParseError::NotANumber, 0},
        {"7lL", ParseError::NotANumber, 0},
        {"7uu", ParseError::NotANumber, 0},
        {"7lul", ParseError::NotANumber, 0},
        {"7lll", ParseError::NotANumber, 0},
        {"7 u", ParseError::NotANumber, 0},
        {"7f", ParseError::NotANumber, 0},
    };
    for (const auto& c : cases32) {
        const auto number = parseNumber<Dataspace>(c.text);
        EXPECT_EQ(number.error, c.error) << '"' << c.text << '"';
        EXPECT_EQ(number.bits, c.bits) << '"' << c.text << '"';
    }
    // The longest number read at once, and the shortest after it that may overflow.
    EXPECT_EQ(parseNumber<BufferUsage>("9999999999999999999").bits, 9999999999999999999ULL);
    EXPECT_EQ(parseNumber<BufferUsage>("18446744073709551615").bits, ~0ULL);
    EXPECT_EQ(parseNumber<BufferUsage>("18446744073709551616").error, ParseError::OutOfRange);
    EXPECT_EQ(parseNumber<BufferUsage>("-1").error, ParseError::OutOfRange);
    EXPECT_EQ(parseNumber<BufferUsage>("0x10000000000000000").error, ParseError::OutOfRange);
    EXPECT_EQ(parseNumber<BufferUsage>("0x00000000000000000001").bits, 1u);
    EXPECT_EQ(parseNumber<BufferUsage>("0xffff000000000000ULL").bits, 0xffff000000000000ULL);
    EXPECT_EQ(parseNumber<BufferUsage>("18446744073709551615ull").bits, ~0ULL);
}

// A decimal number never starts with 0 but for 0 itself: bare hex from a dump and C's octal would
// both be misread. Digits::Hex reads such dumps.
TEST(ParseNumber, ALeadingZeroIsRefusedAndHexDigitsReadBareHex) {
    const struct {
        std::string_view text;
        ParseError decimal;
        ParseError hex;
        unsigned long long hexBits;
    } cases[] = {
        {"010", ParseError::LeadingZero, ParseError::None, 0x10},
        {"00000933", ParseError::LeadingZero, ParseError::None, 0x933},
        {"-01", ParseError::LeadingZero, ParseError::NotANumber, 0},
        {"00", ParseError::LeadingZero, ParseError::None, 0},
        {"08810000u", ParseError::LeadingZero, ParseError::None, 0x8810000},
        {"0", ParseError::None, ParseError::None, 0},
        {"-0", ParseError::None, ParseError::NotANumber, 0},
        {"0x0010", ParseError::None, ParseError::None, 0x10},
        {"b00", ParseError::NotANumber, ParseError::None, 0xb00},
        {"FACE", ParseError::NotANumber, ParseError::None, 0xface},
        {"-1", ParseError::None, ParseError::NotANumber, 0},
        {"0b1", ParseError::NotANumber, ParseError::None, 0xb1},
        {"01.5", ParseError::NotANumber, ParseError::NotANumber, 0},
        {"123456789", ParseError::None, ParseError::OutOfRange, 0},
        {"", ParseError::NotANumber, ParseError::NotANumber, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseNumber<Dataspace>(c.text).error, c.decimal) << '"' << c.text << '"';
        const auto hex = parseNumber<Dataspace>(c.text, Digits::Hex);
        EXPECT_EQ(hex.error, c.hex) << '"' << c.text << '"';
        EXPECT_EQ(hex.bits, c.hexBits) << '"' << c.text << '"';
    }
    static_assert(parseNumber<Hdr>("02", Digits::Hex).bits == 2, "usable in constant expressions");
}

// Every character of a hex number is checked, wherever it stands, and every digit counts: at every
// length, with the prefix and bare, where the digits are read eight at a time and where they are
// not.
TEST(ParseNumber, EveryHexDigitIsReadAndChecked) {
    const std::string digits = "0123456789abcdefABCDEF";
    for (std::size_t count = 1; count <= 16; ++count) {
        for (const bool bare : {false, true}) {
            const std::string prefix = bare ? "" : "0x";
            for (std::size_t at = 0; at < count; ++at) {
                std::string text = prefix + std::string("123456789abcdef0").substr(0, count);
                // Bytes next to the digits' ranges, NUL, bytes that become a digit with bit 5 set
                // ('0' & ~0x20, '9' & ~0x20), and bytes above 0x7f whose low seven bits are a digit
                // ('0' | 0x80, 'A' | 0x80, 'f' | 0x80).
                for (const char bad : std::string_view("/:@G`g\0\x10\x19\x80\xb0\xc1\xe6\xff", 14)) {
                    text[prefix.size() + at] = bad;
                    EXPECT_EQ(parseNumber<BufferUsage>(text, Digits::Hex).error, ParseError::NotANumber) << text;
                }
                for (const char digit : digits) {
                    text[prefix.size() + at] = digit;
                    const auto read = parseNumber<BufferUsage>(text, Digits::Hex);
                    EXPECT_EQ(read.bits, std::stoull(text.substr(prefix.size()), nullptr, 16)) << text;
                    EXPECT_EQ(read.error, ParseError::None) << text;
                }
            }
        }
    }
    // A malformed number is never "out of range", however long.
    EXPECT_EQ(parseNumber<Hdr>("0x1234567890abcdef12345g").error, ParseError::NotANumber);
}

// Every character of a decimal number is checked, wherever it stands, and every digit counts, at
// every length the plain reading takes (up to 19 digits).
TEST(ParseNumber, EveryDecimalDigitIsReadAndChecked) {
    for (std::size_t count = 1; count <= 19; ++count) {
        for (std::size_t at = 0; at < count; ++at) {
            std::string text = std::string("1234567891234567891").substr(0, count);
            // Bytes next to the digits' range, a hex digit, NUL, and '0' | 0x80; none of them a
            // blank, a sign or a suffix.
            for (const char bad : std::string_view("/:a\0\xb0", 5)) {
                text[at] = bad;
                EXPECT_EQ(parseNumber<BufferUsage>(text).error, ParseError::NotANumber) << text;
            }
            for (const char digit : std::string_view(at == 0 ? "123456789" : "0123456789")) {
                text[at] = digit;
                const auto read = parseNumber<BufferUsage>(text);
                EXPECT_EQ(read.bits, std::stoull(text)) << text;
                EXPECT_EQ(read.error, ParseError::None) << text;
            }
        }
    }
}

// Digits read eight at a time agree with a reading of one at a time, for every pair of bytes at
// every pair of neighbouring places but the last (where a blank or a suffix ends the number): a
// byte's test cannot be spoilt by what stands beside it (a carry from a byte above 0x7f) into
// taking a word with a non-digit.
TEST(ParseNumber, EightDigitsAtOnceAgreeWithOneAtATime) {
    const auto reference = [](const std::string& digits) -> std::optional<unsigned long long> {
        unsigned long long value = 0;
        for (const char c : digits) {
            const auto byte = static_cast<unsigned char>(c);
            if (!std::isxdigit(byte)) return std::nullopt;
            value = value << 4 |
                    static_cast<unsigned long long>(std::isdigit(byte) ? byte - '0' : (byte | 0x20) - 'a' + 10);
        }
        return value;
    };
    std::size_t disagreements = 0;
    for (std::size_t at = 0; at + 2 < 16; ++at) {
        std::string text = "0x0123456789abcdef";
        for (unsigned pair = 0; pair < 0x10000; ++pair) {
            text[2 + at] = static_cast<char>(pair & 0xff);
            text[3 + at] = static_cast<char>(pair >> 8);
            const auto read = parseNumber<BufferUsage>(text);
            const auto expected = reference(text.substr(2));
            const bool agrees = expected ? read.error == ParseError::None && read.bits == *expected
                                         : read.error == ParseError::NotANumber;
            if (!agrees && ++disagreements <= 5) ADD_FAILURE() << "bytes " << pair << " at " << at;
        }
    }
    EXPECT_EQ(disagreements, 0U);
}

// Every count of hex digits, after any count of leading zeros, gives its value, or is out of range
// past the type's width.
TEST(ParseNumber, HexDigitsAtEveryLengthAfterLeadingZeros) {
    const std::string digits = "fEdCbA9876543210F";
    for (std::size_t zeros = 0; zeros <= 9; ++zeros) {
        for (std::size_t count = 1; count <= digits.size(); ++count) {
            const std::string text = "0x" + std::string(zeros, '0') + digits.substr(0, count);
            const auto wide = parseNumber<BufferUsage>(text);
            const auto narrow = parseNumber<Dataspace>(text);
            if (count <= 16) {
                EXPECT_EQ(wide.bits, std::stoull(digits.substr(0, count), nullptr, 16)) << text;
            } else {
                EXPECT_EQ(wide.error, ParseError::OutOfRange) << text;
            }
            if (count <= 8) {
                EXPECT_EQ(narrow.bits, std::stoull(digits.substr(0, count), nullptr, 16)) << text;
            } else {
                EXPECT_EQ(narrow.error, ParseError::OutOfRange) << text;
            }
        }
    }
    static_assert(parseNumber<BufferUsage>("0xFEDCBA9876543210").bits == 0xfedcba9876543210ULL);
    static_assert(parseNumber<Dataspace>("0x0000000008810000").bits == 0x8810000U);
    static_assert(!parseNumber<Dataspace>("0x0881000g"));
    static_assert(parseNumber<Dataspace>("0xe2c9d7a").bits == 0xe2c9d7aU);
    static_assert(parseNumber<BufferUsage>("0x2f0ee99731c9452").bits == 0x2f0ee99731c9452ULL);
}

// No two members of a type differ only by case, so a name read in any case is never ambiguous.
template <typename E>
constexpr bool namesDifferBeyondCase() {
    const auto& all = members<E>();
    for (std::size_t i = 0; i < all.size(); ++i) {
        for (std::size_t j = i + 1; j < all.size(); ++j) {
            if (all[i].name != all[j].name && sameIgnoringCase(all[i].name, all[j].name)) return false;
        }
    }
    return true;
}
static_assert(namesDifferBeyondCase<PixelFormat>() && namesDifferBeyondCase<BufferUsage>() &&
                  namesDifferBeyondCase<Transform>() && namesDifferBeyondCase<Dataspace>() &&
                  namesDifferBeyondCase<ColorMode>() && namesDifferBeyondCase<ColorTransform>() &&
                  namesDifferBeyondCase<Hdr>(),
              "two members differ only by case: names could not be read in any case");

// Texts as people type them: names in any case, ',' as '|', and two codes of one field refused
// unless an echo that agrees says the union is meant.
TEST(ReadFlagSet, ReadsWhatPeopleTypeAndRefusesASilentThirdCode) {
    EXPECT_EQ(parseFlagSet<Hdr>("hlg"), 3);
    EXPECT_EQ(parseFlagSet<Hdr>("Hlg"), 3);
    EXPECT_EQ(parseFlagSet<Hdr>("hdr::hlg"), 3);
    EXPECT_EQ(parseFlagSet<Hdr>("KORVANE::hardware::graphics::common::v1_0::HDR::Hlg"), 3);
    EXPECT_EQ(parseValue<Hdr>("hlg"), Hdr::HLG);
    EXPECT_EQ(parseFlagSet<Transform>("flip_h | rot_90"), 5);
    EXPECT_EQ(parseFlagSet<Transform>("FLIP_H, ROT_90"), 5);
    EXPECT_EQ(parseFlagSet<Transform>("FLIP_H,ROT_90 (0x5)"), 5);
    EXPECT_EQ(parseFlagSet<Dataspace>("standard_bt709, transfer_srgb | RANGE_FULL"), 0x8810000);
    EXPECT_EQ(readFlagSet<Transform>("FLIP_H,,ROT_90").error, ParseError::EmptyPiece);

    const struct {
        std::string_view text;
        std::string_view earlier;
        std::string_view piece;
        std::string_view field;
        unsigned long long together;
    } twoCodes[] = {
        {"STANDARD_BT709|STANDARD_DCI_P3", "STANDARD_BT709", "STANDARD_DCI_P3", "standard", 0xb0000},
        {"TRANSFER_LINEAR|transfer_srgb", "TRANSFER_LINEAR", "transfer_srgb", "transfer", 0xc00000},
        {"RANGE_FULL, RANGE_LIMITED", "RANGE_FULL", "RANGE_LIMITED", "range", 0x18000000},
        {"SRGB|JFIF", "SRGB", "JFIF", "low", 0x201 | 0x101},
        {"STANDARD_UNSPECIFIED|STANDARD_BT709", "STANDARD_UNSPECIFIED", "STANDARD_BT709", "standard", 0x10000},
    };
    for (const auto& c : twoCodes) {
        const auto reading = readFlagSet<Dataspace>(c.text);
        EXPECT_EQ(reading.error, ParseError::TwoCodesOfOneField) << c.text;
        EXPECT_EQ(reading.earlier, c.earlier) << c.text;
        EXPECT_EQ(reading.piece, c.piece) << c.text;
        EXPECT_EQ(reading.field, c.field) << c.text;
        EXPECT_EQ(reading.bits, c.together) << c.text;
    }
    EXPECT_EQ(readFlagSet<BufferUsage>("CPU_READ_OFTEN|CPU_READ_RARELY").field, "cpu_read");
    EXPECT_EQ(readFlagSet<BufferUsage>("CPU_WRITE_OFTEN|CPU_WRITE_NEVER").field, "cpu_write");
    EXPECT_EQ(readFlagSet<PixelFormat>("RGBA_8888|RGBX_8888").error, ParseError::TwoCodesOfOneField);
    EXPECT_EQ(readFlagSet<Hdr>("1|2").error, ParseError::TwoCodesOfOneField);
    EXPECT_EQ(readFlagSet<Hdr>("1|2").field, "");
    // The same code twice, codes of different fields, an agreeing echo, and the code they make named.
    EXPECT_EQ(parseFlagSet<Hdr>("HLG|hlg"), 3);
    EXPECT_EQ(parseFlagSet<BufferUsage>("CPU_READ_NEVER|CPU_WRITE_NEVER|GPU_TEXTURE"), 0x100ULL);
    EXPECT_EQ(parseFlagSet<Dataspace>("STANDARD_BT709|STANDARD_DCI_P3 (0xb0000)"), 0xb0000);
    EXPECT_EQ(parseFlagSet<Hdr>("DOLBY_VISION | HDR10 | HLG (0x3)"), 3);
    EXPECT_EQ(parseFlagSet<Dataspace>("STANDARD_ADOBE_RGB"), 0xb0000);
    EXPECT_EQ(parseFlagSet<Hdr>("HLG"), 3);
    // An echo that disagrees does not say that the union is meant: the two codes are named.
    EXPECT_EQ(readFlagSet<Hdr>("1|2 (0x1)").error, ParseError::TwoCodesOfOneField);
    EXPECT_EQ(readFlagSet<Transform>("FLIP_H (0x2)").error, ParseError::EchoDisagrees);
}

// What the command's labels, the page and the debugger printers show reads back, and a piece whose
// bits contradict its field is refused by name.
TEST(ReadFlagSet, ReadsTheFieldViewsAndTheDebuggersNames) {
    EXPECT_EQ(parseFlagSet<BufferUsage>("cpu_read unknown 0x1|CPU_WRITE_NEVER (0x1)"), 0x1ULL);
    EXPECT_EQ(parseFlagSet<BufferUsage>("CPU_READ_NEVER|CPU_WRITE_NEVER|vendor 0x10000000 (0x10000000)"),
              0x10000000ULL);
    // The pieces add up to 0x3 | 0xffff000000000000 | 0x400. Labels such as vendor_hi and other
    // are not members; they say which bits the number after them may use.
    EXPECT_EQ(parseFlagSet<BufferUsage>("CPU_READ_OFTEN|vendor_hi 0xffff000000000000|other 0x400"),
              0xffff000000000403ULL);
    EXPECT_EQ(parseFlagSet<Dataspace>("STANDARD_UNSPECIFIED|TRANSFER_UNSPECIFIED|RANGE_UNSPECIFIED|low unknown 0x10"),
              0x10);
    EXPECT_EQ(parseFlagSet<Dataspace>("standard unknown 0x3f0000|TRANSFER_UNSPECIFIED (0x3f0000)"), 0x3f0000);
    EXPECT_EQ(parseFlagSet<Transform>("none (0)"), 0);
    EXPECT_EQ(parseFlagSet<Transform>("FLIP_H|other 0x8 (0x9)"), 9);
    EXPECT_EQ(parseFlagSet<Hdr>("unknown 0x4"), 4);
    // A member may be qualified by its type alone or by the full namespace path. A partly written
    // path is refused further down, and so is the name of another type.
    EXPECT_EQ(parseFlagSet<Dataspace>("Dataspace::V0_SRGB"), 0x8810000);
    EXPECT_EQ(parseFlagSet<Dataspace>("korvane::hardware::graphics::common::V1_0::Dataspace::V0_SRGB (0x8810000)"),
              0x8810000);
    EXPECT_EQ(parseValue<Hdr>("Hdr::HLG"), std::nullopt);  // a single value is a name as toString spells it

    // A labelled number must stay inside its field: vendor accepts 0x10000000 above but not bit 0,
    // and 0x10 is not a cpu_read bit. The reported piece keeps the label together with the number.
    EXPECT_EQ(readFlagSet<BufferUsage>("vendor 0x1").error, ParseError::OutsideField);
    EXPECT_EQ(readFlagSet<BufferUsage>("vendor 0x1").piece, "vendor 0x1");
    EXPECT_EQ(readFlagSet<BufferUsage>("cpu_read unknown 0x10").error, ParseError::OutsideField);
    EXPECT_EQ(readFlagSet<BufferUsage>("other 0xf").error, ParseError::OutsideField);
    EXPECT_EQ(readFlagSet<BufferUsage>("colour 0x1").error, ParseError::UnknownName);
    EXPECT_EQ(readFlagSet<BufferUsage>("unknown 0x1").error, ParseError::UnknownName);  // a code type's alone
    EXPECT_EQ(readFlagSet<Dataspace>("Transform::FLIP_H").error, ParseError::UnknownName);
    EXPECT_EQ(readFlagSet<Dataspace>("korvane::hardware::Dataspace::V0_SRGB").error, ParseError::UnknownName);
    static_assert(parseFlagSet<BufferUsage>("vendor 0x10000000") == 0x10000000ULL, "usable in constant expressions");
}

// The piece is the smallest part that explains the refusal: the bad name or number alone, or the
// inside of the echo for zz. With an unmatched parenthesis no part can be singled out, so it is
// the whole text. Blank input is Empty, while a missing piece after a bar is EmptyPiece.
TEST(ReadFlagSet, NamesThePieceAndTheReason) {
    const struct {
        std::string_view text;
        ParseError error;
        std::string_view piece;
    } cases[] = {
        {"FLIP_H | ROT_45", ParseError::UnknownName, "ROT_45"},
        {"FLIP_H | 0x1ffffffff", ParseError::OutOfRange, "0x1ffffffff"},
        {"FLIP_H | 1.5", ParseError::NotANumber, "1.5"},
        {"FLIP_H ||", ParseError::EmptyPiece, ""},
        {"  ", ParseError::Empty, ""},
        {"FLIP_H 0x1)", ParseError::UnmatchedParen, "FLIP_H 0x1)"},
        {"FLIP_H (0x1", ParseError::UnmatchedParen, "FLIP_H (0x1"},
        {"FLIP_H (zz)", ParseError::NotANumber, "zz"},
    };
    for (const auto& c : cases) {
        const auto reading = readFlagSet<Transform>(c.text);
        EXPECT_EQ(reading.error, c.error) << '"' << c.text << '"';
        EXPECT_EQ(reading.piece, c.piece) << '"' << c.text << '"';
    }
    // When both halves parse but differ, the reading keeps the two numbers, so a caller can show 1
    // from the pieces next to 2 from the echo.
    const auto disagreeing = readFlagSet<Transform>("FLIP_H (0x2)");
    EXPECT_EQ(disagreeing.error, ParseError::EchoDisagrees);
    EXPECT_EQ(disagreeing.bits, 1u);
    EXPECT_EQ(disagreeing.echo, 2u);
}

class ParseRoundTrip : public ::testing::TestWithParam<std::size_t> {};

// The parameter is an index that withTypeAt turns into a type. An ASSERT that fails returns from
// the lambda, which ends the sweep of that type at its first bad value.
TEST_P(ParseRoundTrip, BothTextsReadBackToTheirValue) {
    kgc_test::withTypeAt(GetParam(), [](auto tag) {
        using E = typename decltype(tag)::type;
        for (const auto bits : kgc_test::sweepValues<E>()) {
            const auto value = static_cast<E>(bits);
            ASSERT_EQ(parseFlagSet<E>(toString<E>(bits)), bits)
                << typeName<E>() << " " << printfHex(bits) << ": " << toString<E>(bits);
            // An alias does not break the round trip: the text carries the first name with that
            // value, and parsing it gives the same value back.
            ASSERT_EQ(parseValue<E>(toString(value)), value) << typeName<E>() << " " << printfHex(bits);
        }
    });
}

INSTANTIATE_TEST_SUITE_P(EveryType, ParseRoundTrip, ::testing::ValuesIn(kgc_test::everyTypeIndex()),
                         kgc_test::typeNameOf);

}  // namespace
