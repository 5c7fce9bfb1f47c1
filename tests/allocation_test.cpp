// Heap behaviour of every text: at most one allocation per call and none when the text fits the
// string's inline buffer; and, regression for texts built through a stream, which swallowed an
// allocation failure and returned a shortened text: a failed allocation reaches the caller as
// std::bad_alloc, and a call that returns returns the whole text.
//
// This binary replaces the global allocation functions, so it is a test program of its own.

#include <korvane/hardware/details/to_hex_string.h>
#include <korvane/hardware/graphics/common/1.0/members.h>
#include <korvane/hardware/graphics/common/1.0/text.h>
#include <korvane/hardware/graphics/common/1.0/types.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "support/every_call.h"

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

using kgc_test::Call;

std::vector<Call> allCalls() {
    return kgc_test::everyCall(50);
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

// The header-only forms allocate nothing of their own: toChars writes into the caller's buffer, and
// appendTo into a string that already has room for the text.
TEST(Allocations, NoneForTextsWrittenIntoTheCallersBufferOrString) {
    namespace gfx = korvane::hardware::graphics::common::V1_0;
    gfx::forEachType([](auto tag) {
        using E = typename decltype(tag)::type;
        char buffer[2048];
        std::string out;
        out.reserve(4096);
        for (const auto bits : kgc_test::sweepValues<E>(50)) {
            allocations = 0;
            counting = true;
            const auto single = gfx::toChars(buffer, buffer + sizeof buffer, static_cast<E>(bits));
            const auto flags = gfx::toChars<E>(buffer, buffer + sizeof buffer, bits);
            out.clear();
            gfx::appendTo(out, static_cast<E>(bits));
            gfx::appendTo<E>(out, bits);
            counting = false;
            EXPECT_EQ(allocations, 0) << gfx::typeName<E>() << " " << kgc_test::printfHex(bits);
            EXPECT_TRUE(single.ec == std::errc{} && flags.ec == std::errc{});
        }
    });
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
