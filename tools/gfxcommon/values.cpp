/*
 * Turns typed text into a type's bit pattern or into a message that says what was wrong. The
 * readers pick the enumeration from a run-time index, let the library parse, and translate its
 * error code into a sentence. Text errors that concern a number end in the same wording as a plain
 * number's. Names that the type lacks are looked up in the other types, so that the message can
 * point there. Typed text quoted in a message goes through one escaping function, which keeps
 * control bytes out of it.
 */
#include "values.h"

#include <korvane/hardware/details/to_hex_string.h>
#include <korvane/hardware/graphics/common/1.0/parse.h>

#include <algorithm>

#include "chars.h"
#include "fields.h"
#include "types.h"

namespace gfxcommon {

namespace {

using korvane::hardware::details::toHexString;

std::string typeNameOf(std::size_t type) {
    return std::string(typeAt(type).name);
}

// What to write instead of a decimal number with a leading zero ("010"): the same digits as hex, or
// as decimal without the zeros.
std::string leadingZeroError(std::string_view text) {
    // For "010" the digits are "010", offered as 0x010 for hex or 10 for decimal. For "-010" only
    // -10 is offered, because the hex suggestion is dropped for a negative number.
    const std::string_view number = gfx::stripBlanks(text);
    const bool negative = !number.empty() && number.front() == '-';
    const std::string_view digits = number.substr(negative ? 1 : 0);
    // Skips the leading zeros but keeps the last digit: "000" has no other digit, so the search
    // gives npos, the minimum picks index 2 and the result is "0". The digits must not be empty,
    // or size() - 1 would wrap around.
    const std::size_t significant = std::min(digits.find_first_not_of('0'), digits.size() - 1);
    const std::string decimal = (negative ? "-" : "") + std::string(digits.substr(significant));
    return shown(text) +
           " starts with 0 but has no 0x: it may be hex without its prefix or C's octal, so it is not read; write " +
           (negative ? "" : shown("0x" + std::string(digits)) + " for hex or ") + shown(decimal) +
           " for decimal (decode, fields and annotate read a dump of bare hex with --hex)";
}

std::string numberError(std::size_t type, std::string_view text, gfx::ParseError error,
                        gfx::Digits unprefixed = gfx::Digits::Decimal) {
    // Comes before the list of accepted numbers, since this refusal suggests spellings built from
    // the digits themselves and needs neither the type nor its range.
    if (error == gfx::ParseError::LeadingZero) return leadingZeroError(text);
    const std::string expected = ": expected " + acceptedNumbers(type, unprefixed);
    if (error == gfx::ParseError::OutOfRange)
        return shown(text) + " is out of range for " + typeNameOf(type) + expected;
    return shown(text) + " is not a " + typeNameOf(type) + " value" + expected;
}

template <typename E>
Reading readTextOf(std::size_t type, std::string_view text) {
    // The reading carries more than success or failure: on an error its bits, echo, field and
    // pieces supply the details of the messages below, so bits being filled in there does not mean
    // that the text was accepted.
    const auto reading = gfx::readFlagSet<E>(text);
    if (reading) return {reading.bits, {}};
    const std::string whole = shown(gfx::stripBlanks(text));
    const std::string name = typeNameOf(type);
    // Errors in the shape of the text quote all of it; errors in one piece quote that piece as
    // well, so that it can be found in a long text.
    switch (reading.error) {
        case gfx::ParseError::Empty:
            return {std::nullopt, whole + " is not a " + name +
                                      " text: expected a member name, a number, or such pieces joined by '|' with an "
                                      "optional matching echo, as in 'NAME | NAME (0x...)'"};
        case gfx::ParseError::EmptyPiece:
            return {std::nullopt, whole + " is not a " + name + " text: an empty piece before, after or between '|'"};
        case gfx::ParseError::UnmatchedParen:
            return {std::nullopt, whole + " is not a " + name +
                                      " text: the echo is one '(number)' at the end, as in 'NAME | NAME (0x...)'"};
        case gfx::ParseError::EchoDisagrees:
            return {std::nullopt, "in " + whole + ": the echo (" + toHexString(reading.echo, true) +
                                      ") disagrees with the pieces, which make " + toHexString(reading.bits, true)};
        case gfx::ParseError::TwoCodesOfOneField: {
            // What the two codes make together, named when a code of the same field has that value
            // (a code type's one field has no label, as the reading's).
            std::string made = toHexString(reading.bits, true);
            const LayoutView layout = layoutOf(type);
            // Equal bits alone are not enough to name the combination: a member with that value
            // which is not a code of the field in question is passed over. If codes 1 and 2 make
            // 3, the code whose value is 3 is named after the hex.
            const auto isCodeOfTheField = [&](std::string_view member) {
                if (reading.field.empty()) return layout.fields.empty();
                return std::any_of(layout.fields.begin(), layout.fields.end(), [&](const LayoutField& field) {
                    return field.label == reading.field &&
                           std::find(field.codes.begin(), field.codes.end(), member) != field.codes.end();
                });
            };
            for (const auto& member : gfx::members<E>()) {
                const auto bits = static_cast<gfx::UnsignedBits<E>>(member.value);
                if (bits == reading.bits && isCodeOfTheField(member.name)) {
                    made += ", " + std::string(member.name);
                    // The first match in member order wins, so of several names for one value only
                    // one is shown.
                    break;
                }
            }
            const std::string of = reading.field.empty() ? name : "the " + std::string(reading.field) + " field";
            // Offers the echo as the way to confirm the combination, written with the same bits
            // that the message reports.
            return {std::nullopt, "in " + whole + ": " + std::string(reading.earlier) + " and " +
                                      std::string(reading.piece) + " are two codes of " + of + " (together " + made +
                                      "); end the text in its echo, '(" + toHexString(reading.bits, true) +
                                      ")', if that is what is meant"};
        }
        case gfx::ParseError::UnknownName: {
            const std::string_view piece = reading.piece;
            // A blank inside an unknown name suggests several names typed without a separator, so
            // the piece is split into words and rejoined. "A + B" gives the words A, + and B; the
            // + is dropped and the example becomes "A | B".
            if (piece.find_first_of(" \t") != std::string_view::npos) {
                std::string joined;
                for (std::size_t at = 0; at < piece.size();) {
                    while (at < piece.size() && isBlank(piece[at])) ++at;
                    std::size_t end = at;
                    while (end < piece.size() && !isBlank(piece[end])) ++end;
                    const std::string_view word = piece.substr(at, end - at);
                    // A word of punctuation alone ("+", "&", ",") was meant as the separator.
                    const bool separator = word.find_first_not_of("+&,;/") == std::string_view::npos;
                    // Blanks at the end of the piece leave an empty word with end equal to at,
                    // which must not add a separator.
                    if (end > at && !separator) joined += (joined.empty() ? "" : " | ") + std::string(word);
                    at = end;
                }
                // Only a text that reads is offered.
                const std::string example = gfx::readFlagSet<E>(joined) ? ", as in " + shown(joined) : "";
                // The joined words are parsed again as the same type; if that fails, the message
                // still explains the separators but gives no example.
                return {std::nullopt, "in " + whole + ": " + shown(piece) +
                                          " is one piece; pieces are joined by '|' or ',' in one argument" + example};
            }
            // The search covers the types other than this one. When it finds none, the message
            // points to the list of this type's members instead.
            const std::string elsewhere = typesWithMember(type, piece);
            return {std::nullopt, "in " + whole + ": " + shown(piece) + " is not a member of " + name +
                                      (elsewhere.empty() ? " (see 'gfxcommon list " + name + "')"
                                                         : " (it is a member of " + elsewhere + ")")};
        }
        case gfx::ParseError::OutsideField:
            return {std::nullopt, "in " + whole + ": " + shown(reading.piece) + " names bits (" +
                                      toHexString(reading.bits, true) + ") outside its field"};
        // These leave the switch for the shared ending, where numberError words them for the piece
        // rather than for the whole text.
        case gfx::ParseError::NotANumber:
        case gfx::ParseError::OutOfRange:
        case gfx::ParseError::LeadingZero:
        case gfx::ParseError::None:
            break;
    }
    // Keeps the default of decimal for bare digits, as readText has no parameter for another
    // reading.
    return {std::nullopt, "in " + whole + ": " + numberError(type, reading.piece, reading.error)};
}

}  // namespace

Reading readNumber(std::size_t type, std::string_view text, gfx::Digits unprefixed) {
    Reading reading;
    // The lambda hands its result back through the captured local. On failure bits stays empty,
    // and callers test that to tell a value from a refusal; a value of 0 still counts as present.
    withTypeAt(type, [&](auto tag) {
        using E = typename decltype(tag)::type;
        const auto number = gfx::parseNumber<E>(text, unprefixed);
        if (number) {
            reading.bits = number.bits;
        } else {
            reading.error = numberError(type, text, number.error, unprefixed);
        }
    });
    return reading;
}

Reading readText(std::size_t type, std::string_view text) {
    Reading reading;
    withTypeAt(type, [&](auto tag) { reading = readTextOf<typename decltype(tag)::type>(type, text); });
    return reading;
}

std::string typesWithMember(std::size_t type, std::string_view name) {
    std::string found;
    for (std::size_t other = 0; other < kTypeCount; ++other) {
        if (other == type || !isMemberName(other, name)) continue;
        if (!found.empty()) found += ", ";
        found += typeAt(other).name;
    }
    return found;
}

bool isMemberName(std::size_t type, std::string_view text) {
    bool found = false;
    // Only whether the lookup found a member matters here; the value it found is discarded, so a
    // member whose value is 0 counts too.
    withTypeAt(type, [&](auto tag) { found = gfx::memberNamed<typename decltype(tag)::type>(text).has_value(); });
    return found;
}

std::string shown(std::string_view input) {
    constexpr std::size_t kShownBytes = 80;
    std::string text = "'";
    // The limit counts input bytes, not output characters: 80 bytes that all need escaping give
    // 320 characters, plus two quotes and the dots. A multibyte character may be cut in the
    // middle, which is harmless as its bytes are escaped one by one.
    for (const char c : input.substr(0, kShownBytes)) {
        // Where char is signed, a byte such as 0xe9 would be negative, and the shift below would
        // give a negative index into the digits.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f && c != '\\' && c != '\'') {
            text += c;
        } else {
            text += "\\x";
            text += kHexDigits[byte >> 4];
            text += kHexDigits[byte & 0xf];
        }
    }
    text += "'";
    // The dots stand outside the closing quote, so they can't be mistaken for dots that were
    // typed.
    if (input.size() > kShownBytes) text += "...";
    return text;
}

std::string acceptedNumbers(std::size_t type, gfx::Digits unprefixed) {
    if (unprefixed == gfx::Digits::Hex) {
        return std::string("hex digits, with or without 0x, as --hex reads every number (") +
               (typeAt(type).is64Bit ? "64" : "32") + " bits)";
    }
    // The 32-bit range joins the signed minimum, -2^31, to the unsigned maximum, 2^32 - 1, so one
    // pattern can have two decimal spellings: -1 and 4294967295 are both 0xffffffff.
    return typeAt(type).is64Bit ? "a decimal number from 0 to 18446744073709551615, or 0x and hex digits (64 bits)"
                                : "a decimal number from -2147483648 to 4294967295, or 0x and hex digits (32 bits)";
}

}  // namespace gfxcommon
