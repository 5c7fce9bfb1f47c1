// Runs one workload under one implementation a given number of times, for instruction counting:
//   valgrind --tool=callgrind --toggle-collect='measuredRuns*' kgc_bench_count WORKLOAD IMPL RUNS
// Only measuredRuns is counted, so start-up and the warm-up run are left out.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "workloads.h"

extern "C" __attribute__((noinline)) std::size_t measuredRuns(const workloads::Impl& impl, long runs) {
    std::size_t total = 0;
    for (long i = 0; i < runs; ++i) total += impl.run();
    return total;
}

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--list") {
        for (const workloads::Workload& workload : workloads::all()) {
            for (const workloads::Impl& impl : workload.impls)
                std::printf("%s\t%s\n", workload.name.c_str(), impl.name.c_str());
        }
        return 0;
    }
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s WORKLOAD IMPL RUNS, or %s --list\n", argv[0], argv[0]);
        return 2;
    }
    for (const workloads::Workload& workload : workloads::all()) {
        if (workload.name != argv[1]) continue;
        for (const workloads::Impl& impl : workload.impls) {
            if (impl.name != argv[2]) continue;
            const long runs = std::strtol(argv[3], nullptr, 10);
            impl.run();  // warm-up: first-call costs (lazy binding, locale set-up) are not the workload
            std::printf("%s %s items=%zu runs=%ld total=%zu\n", argv[1], argv[2], workload.items, runs,
                        measuredRuns(impl, runs));
            return 0;
        }
    }
    std::fprintf(stderr, "unknown workload or implementation: %s %s\n", argv[1], argv[2]);
    return 2;
}
