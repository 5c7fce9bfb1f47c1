// The measured workloads. Each renders a fixed list of values once per run under each of several
// implementations: the library, the alternatives a user would pick instead, the straightforward
// stream-based baseline, and the floor: putting the library's finished texts where the workload
// puts its texts (a new string, or the reused string or buffer), the least any renderer can cost.

#ifndef KORVANE_GRAPHICS_COMMON_BENCH_WORKLOADS_H
#define KORVANE_GRAPHICS_COMMON_BENCH_WORKLOADS_H

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace workloads {

struct Impl {
    std::string name;
    // Renders every item once; returns the total length so that nothing is optimised away.
    std::function<std::size_t()> run;
    // Renders item i once (for the cold-cache measurement).
    std::function<std::size_t(std::size_t)> one;
    // Every item's text, for the fairness check.
    std::function<std::vector<std::string>()> texts;
};

struct Workload {
    std::string name;
    std::size_t items;
    std::vector<Impl> impls;  // the library's first
};

const std::vector<Workload>& all();

// The value lists of the flag-set workloads, for harnesses of their own (lean_main.cpp).
std::vector<int> namedDataspaces();
std::vector<int> unnamedDataspaces();
std::vector<unsigned long long> typicalUsages();

// Empty when every implementation agrees with the library on every text of every workload, else
// the first mismatch.
std::string firstMismatch();

}  // namespace workloads

#endif  // KORVANE_GRAPHICS_COMMON_BENCH_WORKLOADS_H
