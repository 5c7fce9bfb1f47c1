// Every function of the library over a sweep of values, as callable cases: for the tests that
// check a property of all calls at once (allocations, threads, locales).

#ifndef KORVANE_GRAPHICS_COMMON_TESTS_SUPPORT_EVERY_CALL_H
#define KORVANE_GRAPHICS_COMMON_TESTS_SUPPORT_EVERY_CALL_H

#include <functional>
#include <string>
#include <vector>

#include <korvane/hardware/details/to_hex_string.h>
#include <korvane/hardware/graphics/common/1.0/members.h>
#include <korvane/hardware/graphics/common/1.0/types.h>

#include "support/flag_set_rule.h"

namespace kgc_test {

struct Call {
    std::string label;
    std::function<std::string()> render;
};

// Both texts of every type over sweepValues(randomCount), and toHexString of both instantiations.
inline std::vector<Call> everyCall(std::size_t randomCount) {
    std::vector<Call> calls;
    gfx::forEachType([&](auto tag) {
        using E = typename decltype(tag)::type;
        for (const auto bits : sweepValues<E>(randomCount)) {
            const std::string name = std::string(gfx::typeName<E>()) + " " + printfHex(bits);
            calls.push_back({name + " single", [bits] { return gfx::toString(static_cast<E>(bits)); }});
            calls.push_back({name + " flags", [bits] { return gfx::toString<E>(bits); }});
        }
    });
    using korvane::hardware::details::toHexString;
    for (const int value : {0, 1, -1, 0x12345678, 0x7fffffff}) {
        calls.push_back({"toHexString(int) " + std::to_string(value), [value] { return toHexString(value, true); }});
    }
    for (const unsigned long long value : {0ULL, 0xffULL, ~0ULL}) {
        calls.push_back({"toHexString(ull) " + std::to_string(value), [value] { return toHexString(value, true); }});
    }
    return calls;
}

}  // namespace kgc_test

#endif  // KORVANE_GRAPHICS_COMMON_TESTS_SUPPORT_EVERY_CALL_H
