// Reading what a user typed: numbers by the library's number rules (parse.h), texts for encode, and
// the messages that say what was refused and what is accepted.

#ifndef KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_VALUES_H
#define KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_VALUES_H

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <korvane/hardware/graphics/common/1.0/parse.h>

namespace gfxcommon {

// A value read for a type: its bit pattern, widened to 64 bits, or the message that refuses it.
struct Reading {
    std::optional<unsigned long long> bits;
    std::string error;
};

// A number of the type at `type` (parse.h's number rules; bare digits read as `unprefixed` says).
Reading readNumber(std::size_t type, std::string_view text,
                   korvane::hardware::graphics::common::V1_0::Digits unprefixed = {});

// An encode TEXT: a member name, a number, or pieces joined by '|' with an optional echo
// "(number)" that must match; a refusal names the piece and why.
Reading readText(std::size_t type, std::string_view text);

// Whether `text` is the name of a member of the type.
bool isMemberName(std::size_t type, std::string_view text);

// The types other than `type` that have a member called `name`, joined by ", " (empty if none).
std::string typesWithMember(std::size_t type, std::string_view name);

// Input as shown back in a message: quoted, every byte outside printable ASCII (and the backslash and the quote)
// escaped as \xNN, and cut after 80 bytes.
std::string shown(std::string_view input);

// What the type's numbers may be, for messages (as bare digits are read: `unprefixed`).
std::string acceptedNumbers(std::size_t type, korvane::hardware::graphics::common::V1_0::Digits unprefixed = {});

}  // namespace gfxcommon

#endif  // KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_VALUES_H
