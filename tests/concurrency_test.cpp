// Sixteen threads call every function at once; each result must equal the single-threaded one.
// Meant to be run under ThreadSanitizer too, where a shared mutable buffer shows up as a race.

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/every_call.h"

namespace {

struct CheckedCall {
    std::function<std::string()> render;
    std::string expected;
};

std::vector<CheckedCall> everyFunction() {
    std::vector<CheckedCall> calls;
    for (kgc_test::Call& call : kgc_test::everyCall(20)) {
        std::string expected = call.render();
        calls.push_back({std::move(call.render), std::move(expected)});
    }
    return calls;
}

TEST(Concurrency, SixteenThreadsGetTheSingleThreadedTexts) {
    constexpr int kThreads = 16;
    constexpr int kRounds = 10;
    const std::vector<CheckedCall> calls = everyFunction();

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
                    const CheckedCall& call = calls[(i + offset) % calls.size()];
                    if (call.render() != call.expected) mismatches.fetch_add(1);
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(mismatches.load(), 0U) << "of " << kThreads * kRounds * calls.size() << " calls";
}

}  // namespace
