// The integer presentations of fmt.h's formatters ("{:#x}", "{:>8d}", "{:+b}"): the format options
// read into a few bytes when the format string is parsed, and the number written by the companion
// archive, so that a unit that formats the package's values instantiates no integer formatter of
// its own. Not meant to be included directly; fmt.h includes it.

#ifndef KORVANE_HARDWARE_GRAPHICS_COMMON_V1_0_DETAIL_INTEGER_OPTIONS_H
#define KORVANE_HARDWARE_GRAPHICS_COMMON_V1_0_DETAIL_INTEGER_OPTIONS_H

#include <cstddef>

namespace korvane::hardware::graphics::common::V1_0::internal {

// fmt's options of an integer: [[fill]align][sign][#][0][width]type, the width given or taken from
// an argument. Set by readIntegerOptions alone: a formatter that formats a text never reads them,
// and making one costs no more than making fmt's string formatter.
struct IntegerOptions {
    char fill[4];  // one code point, in UTF-8
    unsigned char fillSize;
    char align;  // '<', '>', '^', or '\0' (to the right, as numbers are)
    char sign;   // '-', '+' or ' '
    bool alternate;
    bool zeroPadded;  // zeros between the sign and prefix and the digits, up to the width
    char type;        // d, x, X, b, B or o
    int width;
    int widthArgument;  // the index of the argument that gives the width, or -1
};

// Why the options of an integer presentation are refused, or nullptr when they are read: `begin`
// just past the ':', at most to `end`; `*at` is left at the closing '}'. `nextArgument()` gives
// the index of an automatic "{}" width, `checkArgument(id)` checks a numbered one.
template <typename Iterator, typename NextArgument, typename CheckArgument>
constexpr const char* readIntegerOptions(Iterator begin, Iterator end, Iterator* at, IntegerOptions& options,
                                         NextArgument&& nextArgument, CheckArgument&& checkArgument) {
    options = IntegerOptions{{' ', 0, 0, 0}, 1, '\0', '-', false, false, 'd', 0, -1};
    Iterator it = begin;
    const auto isAlign = [](char c) { return c == '<' || c == '>' || c == '^'; };
    // The fill is one code point: its UTF-8 length from its first byte.
    if (it != end && *it != '}' && *it != '{') {
        const auto lead = static_cast<unsigned char>(*it);
        const int size = lead < 0x80 ? 1 : lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : 2;
        Iterator after = it;
        int taken = 0;
        while (taken < size && after != end) {
            ++after;
            ++taken;
        }
        if (taken == size && after != end && isAlign(*after)) {
            for (int i = 0; i < size; ++i) options.fill[i] = *(it + i);
            options.fillSize = static_cast<unsigned char>(size);
            options.align = *after;
            it = after + 1;
        } else if (isAlign(*it)) {
            options.align = *it++;
        }
    }
    if (it != end && (*it == '+' || *it == '-' || *it == ' ')) options.sign = *it++;
    if (it != end && *it == '#') {
        options.alternate = true;
        ++it;
    }
    if (it != end && *it == '0') {
        options.zeroPadded = true;
        ++it;
    }
    if (it != end && *it >= '0' && *it <= '9') {
        long width = 0;
        while (it != end && *it >= '0' && *it <= '9') {
            width = width * 10 + (*it++ - '0');
            if (width > 0x7fffffff) return "the width is too big";
        }
        options.width = static_cast<int>(width);
    } else if (it != end && *it == '{') {
        ++it;
        if (it != end && *it == '}') {
            options.widthArgument = nextArgument();
        } else {
            int id = 0;
            if (it == end || *it < '0' || *it > '9') return "a width argument is named by its number here, or is {}";
            while (it != end && *it >= '0' && *it <= '9') id = id * 10 + (*it++ - '0');
            if (it == end || *it != '}') return "a width argument is named by its number here, or is {}";
            checkArgument(id);
            options.widthArgument = id;
        }
        ++it;
    }
    if (it != end && *it == '.') return "an integer presentation takes no precision";
    if (it != end && *it == 'L') return "an integer presentation of the package's values takes no L";
    if (it == end) return "the format options end before their presentation";
    options.type = *it++;
    if (it == end || *it != '}') return "unexpected characters after the integer presentation";
    // As fmt reads '0': the fill is '0', and without an alignment the zeros go after the sign and
    // the prefix.
    if (options.zeroPadded) {
        options.fill[0] = '0';
        options.fillSize = 1;
        options.zeroPadded = options.align == '\0';
    }
    *at = it;
    return nullptr;
}

// The most characters of a number's sign, prefix and digits (64 binary digits, "-0b").
inline constexpr std::size_t kIntegerRoom = 72;

// Writes the number as `options` ask, `width` its width: its sign and the prefix that '#' asks for,
// zeros or the fill, and its digits, into `room` when they fit in its `size` bytes; returns how
// many there are. Compiled in the companion archive.
std::size_t writeInteger(char* room, std::size_t size, const IntegerOptions& options, unsigned long long magnitude,
                         bool negative, int width);

}  // namespace korvane::hardware::graphics::common::V1_0::internal

#endif  // KORVANE_HARDWARE_GRAPHICS_COMMON_V1_0_DETAIL_INTEGER_OPTIONS_H
