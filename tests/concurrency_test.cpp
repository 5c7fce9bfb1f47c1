// Sixteen threads call every function at once; each result must equal the single-threaded one.
// Meant to be run under ThreadSanitizer too, where a shared mutable buffer shows up as a race.

#include <korvane/hardware/details/to_hex_string.h>
#include <korvane/hardware/graphics/common/1.0/members.h>
#include <korvane/hardware/graphics/common/1.0/types.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/flag_set_rule.h"

namespace {

using namespace korvane::hardware::graphics::common::V1_0;
using korvane::hardware::details::toHexString;

struct Call {
    std::function<std::string()> render;
    std::string expected;
};

std::vector<Call> everyFunction() {
    std::vector<Call> calls;
    forEachType([&](auto tag) {
        using E = typename decltype(tag)::type;
        for (const auto bits : kgc_test::sweepValues<E>(20)) {
            calls.push_back({[bits] { return toString(static_cast<E>(bits)); }, {}});
            calls.push_back({[bits] { return toString<E>(bits); }, {}});
        }
    });
    for (const int value : {0, 1, -1, 0x12345678}) calls.push_back({[value] { return toHexString(value, true); }, {}});
    for (const unsigned long long value : {0ULL, ~0ULL})
        calls.push_back({[value] { return toHexString(value, true); }, {}});
    for (Call& call : calls) call.expected = call.render();
    return calls;
}

TEST(Concurrency, SixteenThreadsGetTheSingleThreadedTexts) {
    constexpr int kThreads = 16;
    constexpr int kRounds = 10;
    const std::vector<Call> calls = everyFunction();

    std::atomic<int> ready{0};
    std::atomic<std::size_t> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            while (ready.load() < kThreads) std::this_thread::yield();
            // Each thread starts at a different place, so different functions overlap in time.
            const std::size_t offset = calls.size() * static_cast<std::size_t>(t) / kThreads;
            for (int round = 0; round < kRounds; ++round) {
                for (std::size_t i = 0; i < calls.size(); ++i) {
                    const Call& call = calls[(i + offset) % calls.size()];
                    if (call.render() != call.expected) mismatches.fetch_add(1);
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(mismatches.load(), 0U) << "of " << kThreads * kRounds * calls.size() << " calls";
}

}  // namespace
