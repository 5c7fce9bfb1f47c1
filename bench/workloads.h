// The measured workloads. Each renders a fixed list of values once per run, by the library, by the
// straightforward baseline, or (the floor) by copying the library's finished texts into new
// strings: one allocation and a copy, the least that returning a new string can cost.

#ifndef KORVANE_GRAPHICS_COMMON_BENCH_WORKLOADS_H
#define KORVANE_GRAPHICS_COMMON_BENCH_WORKLOADS_H

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace workloads {

enum class Impl { Library, Baseline, Floor };

inline const char* implName(Impl impl) {
    switch (impl) {
        case Impl::Library:
            return "library";
        case Impl::Baseline:
            return "baseline";
        case Impl::Floor:
            return "floor";
    }
    return "?";
}

struct Workload {
    std::string name;
    std::size_t items;
    // Renders every item once; returns the total length so that nothing is optimised away.
    std::function<std::size_t(Impl)> run;
    // Every item's text by the library and by the baseline, for the fairness check.
    std::function<std::vector<std::string>(Impl)> texts;
};

const std::vector<Workload>& all();

// Empty when library and baseline agree on every text of every workload, else the first mismatch.
std::string firstMismatch();

}  // namespace workloads

#endif  // KORVANE_GRAPHICS_COMMON_BENCH_WORKLOADS_H
