// Heap behaviour of every text: at most one allocation per call and none when the text fits the
// string's inline buffer; and, regression for texts built through a stream, which swallowed an
// allocation failure and returned a shortened text: a failed allocation reaches the caller as
// std::bad_alloc, and a call that returns returns the whole text.
//
// This binary replaces the global allocation functions, so it is a test program of its own.

#include <korvane/hardware/details/to_hex_string.h>
#include <korvane/hardware/graphics/common/1.0/members.h>
#include <korvane/hardware/graphics/common/1.0/types.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "support/flag_set_rule.h"

namespace {

// While `counting`, allocations are counted, and the one numbered `failAt` (from 0) throws.
bool counting = false;
long allocations = 0;
long failAt = -1;

void* allocate(std::size_t size) {
    if (counting) {
        if (allocations++ == failAt) throw std::bad_alloc();
    }
    if (void* p = std::malloc(size != 0 ? size : 1)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using namespace korvane::hardware::graphics::common::V1_0;
using korvane::hardware::details::toHexString;

struct Call {
    std::string label;
    std::function<std::string()> render;
};

// Every function of the library over a sweep of values, short and long texts alike.
std::vector<Call> allCalls() {
    std::vector<Call> calls;
    forEachType([&](auto tag) {
        using E = typename decltype(tag)::type;
        for (const auto bits : kgc_test::sweepValues<E>(50)) {
            const std::string hex = kgc_test::printfHex(bits);
            calls.push_back(
                {std::string(typeName<E>()) + " single " + hex, [bits] { return toString(static_cast<E>(bits)); }});
            calls.push_back({std::string(typeName<E>()) + " flags " + hex, [bits] { return toString<E>(bits); }});
        }
    });
    for (const int value : {0, 1, -1, 0x7fffffff}) {
        calls.push_back({"toHexString(int) " + std::to_string(value), [value] { return toHexString(value, true); }});
    }
    for (const unsigned long long value : {0ULL, 0xffULL, ~0ULL}) {
        calls.push_back({"toHexString(ull) " + std::to_string(value), [value] { return toHexString(value, true); }});
    }
    return calls;
}

long countAllocations(const Call& call, std::string& result) {
    allocations = 0;
    failAt = -1;
    counting = true;
    result = call.render();
    counting = false;
    return allocations;
}

TEST(Allocations, AtMostOnePerCallAndNoneForShortTexts) {
    const std::size_t inlineCapacity = std::string().capacity();
    long maximum = 0;
    for (const Call& call : allCalls()) {
        std::string text;
        const long count = countAllocations(call, text);
        EXPECT_LE(count, 1) << call.label << " -> " << text;
        if (text.size() <= inlineCapacity) {
            EXPECT_EQ(count, 0) << call.label << " -> " << text;
        }
        maximum = std::max(maximum, count);
    }
    EXPECT_EQ(maximum, 1);
}

TEST(AllocationFailureRegression, EveryFailedAllocationReachesTheCaller) {
    for (const Call& call : allCalls()) {
        std::string expected;
        const long count = countAllocations(call, expected);
        for (long n = 0; n < count; ++n) {
            allocations = 0;
            failAt = n;
            counting = true;
            bool threw = false;
            std::string text;
            try {
                text = call.render();
            } catch (const std::bad_alloc&) {
                threw = true;
            }
            counting = false;
            EXPECT_TRUE(threw) << call.label << ": allocation " << n << " failed, yet it returned \"" << text << "\"";
        }
        std::string again;
        countAllocations(call, again);
        EXPECT_EQ(again, expected) << call.label;
    }
}

}  // namespace
