// Every 32-bit value of every 32-bit type: both texts through the exported functions obey the rules
// as the independent checker (support/flag_set_rule.h) reads them, and toChars and appendTo give the
// same characters. Opt-in (CTest label "exhaustive"): it takes minutes on all cores.
//
//   kgc_exhaustive_test [THREADS]     (default: every core)

#include <korvane/hardware/graphics/common/1.0/text.h>
#include <korvane/hardware/graphics/common/1.0/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "render.h"
#include "support/flag_set_rule.h"

namespace {

namespace gfx = korvane::hardware::graphics::common::V1_0;

// One past the largest 32-bit pattern, so this count and the counters compared with it need 64
// bits.
constexpr unsigned long long kValues = 1ULL << 32;
// The unit of work a thread claims. It divides kValues evenly (4096 chunks), so the last chunk
// ends exactly at kValues and checkRange needs no clamping.
constexpr unsigned long long kChunk = 1ULL << 20;
constexpr int kMaxReported = 20;

std::mutex reportLock;
std::atomic<int> failures{0};

// Called from all workers at once. The count rises before the cap is tested, so failures beyond
// the first 20 go unprinted but still reach the final total and the exit status.
void report(std::string_view type, std::uint32_t bits, std::string_view what, std::string_view text) {
    if (failures.fetch_add(1) >= kMaxReported) return;
    const std::lock_guard<std::mutex> lock(reportLock);
    std::fprintf(stderr, "%.*s %#x: %.*s: \"%.*s\"\n", static_cast<int>(type.size()), type.data(), bits,
                 static_cast<int>(what.size()), what.data(), static_cast<int>(text.size()), text.data());
}

// Checks the half-open range [first, last). Buffer and string are local, so concurrent calls share
// only the failure count and the report lock.
template <typename E>
void checkRange(std::uint64_t first, std::uint64_t last) {
    const std::string_view type = gfx::typeName<E>();
    char buffer[2048];
    // With room for any text, so that appendTo's string never grows in the loop.
    constexpr std::size_t kRoom = 4096;
    static_assert(gfx::internal::CompiledTable<gfx::EnumInfo<E>>::kBufferSize <= kRoom);
    std::string appended;
    appended.reserve(kRoom);
    // The counter is 64 bits wide because the last range ends at 2^32: a 32-bit one would wrap to
    // 0 and never reach it.
    for (std::uint64_t raw = first; raw < last; ++raw) {
        const auto bits = static_cast<std::uint32_t>(raw);
        // The flag-set forms of these types take int, so 0xffffffff is passed as -1; the unsigned
        // copy is kept for the report's hex.
        const auto value = static_cast<int>(bits);
        const auto member = static_cast<E>(value);

        const std::string single = gfx::toString(member);
        if (!kgc_test::obeysSingleValueRule(member, single)) report(type, bits, "single-value text", single);
        const auto singleChars = gfx::toChars(buffer, buffer + sizeof buffer, member);
        // The characters carry no terminator, so the length comes from the returned end pointer.
        if (singleChars.ec != std::errc{} ||
            std::string_view(buffer, static_cast<std::size_t>(singleChars.ptr - buffer)) != single) {
            report(type, bits, "toChars differs from toString", single);
        }

        // Naming E and passing an integer selects the flag-set text: 5 as a Transform gives
        // "FLIP_H | ROT_90 (0x5)".
        const std::string flags = gfx::toString<E>(value);
        if (flags.size() > gfx::kLongestTextSize<E>) report(type, bits, "longer than kLongestTextSize", flags);
        const std::string_view violation = kgc_test::flagSetRuleViolation<E>(value, flags);
        if (!violation.empty()) report(type, bits, violation, flags);
        const auto flagChars = gfx::toChars<E>(buffer, buffer + sizeof buffer, value);
        if (flagChars.ec != std::errc{} ||
            std::string_view(buffer, static_cast<std::size_t>(flagChars.ptr - buffer)) != flags) {
            report(type, bits, "toChars<T> differs from toString<T>", flags);
        }
        // A buffer that holds just the text takes the other path: through the stack, then copied.
        const auto tight = gfx::toChars<E>(buffer, buffer + flags.size(), value);
        // An exact fit must succeed, since the copying sink refuses only a buffer smaller than the
        // text.
        if (tight.ec != std::errc{} ||
            std::string_view(buffer, static_cast<std::size_t>(tight.ptr - buffer)) != flags) {
            report(type, bits, "toChars<T> into a buffer of the text's size differs from toString<T>", flags);
        }
        // Clearing keeps the reserved capacity.
        appended.clear();
        gfx::appendTo<E>(appended, value);
        if (appended != flags) report(type, bits, "appendTo<T> differs from toString<T>", flags);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const unsigned threads = argc > 1 ? static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10))
                                      : std::max(1U, std::thread::hardware_concurrency());
    const auto start = std::chrono::steady_clock::now();
    unsigned long long checked = 0;
    gfx::forEachType([&](auto tag) {
        using E = typename decltype(tag)::type;
        // Only 32-bit types are swept; BufferUsage, with 64 bits, is passed over.
        if constexpr (sizeof(gfx::Bits<E>) == 4) {
            std::atomic<unsigned long long> next{0};
            std::vector<std::thread> workers;
            for (unsigned t = 0; t < threads; ++t) {
                workers.emplace_back([&] {
                    // Each fetch_add hands a chunk to one thread alone. Every worker stops on its
                    // first claim at or past kValues, so the counter overshoots by one chunk per
                    // thread, which 64 bits hold easily.
                    for (unsigned long long first; (first = next.fetch_add(kChunk)) < kValues;) {
                        checkRange<E>(first, first + kChunk);
                    }
                });
            }
            // Joined before the next type starts, as the workers hold a reference to this type's
            // counter.
            for (std::thread& worker : workers) worker.join();
            checked += kValues;
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::printf("%s: every value checked (%.0f s so far)\n", gfx::typeName<E>().data(), seconds);
            std::fflush(stdout);
        }
    });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf(
        "%llu values, both texts of each through toString, toChars and appendTo, in %.0f s on %u threads: "
        "%d failures\n",
        checked, seconds, threads, failures.load());
    return failures.load() == 0 ? 0 : 1;
}
