// Runs one workload under one implementation a given number of times, for instruction counting:
//   valgrind --tool=callgrind --toggle-collect='measuredRuns*' kgc_bench_count WORKLOAD IMPL RUNS
// Only measuredRuns is counted, so start-up and the warm-up run are left out.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "workloads.h"

extern "C" __attribute__((noinline)) std::size_t measuredRuns(const workloads::Workload& workload, workloads::Impl impl,
                                                              long runs) {
    std::size_t total = 0;
    for (long i = 0; i < runs; ++i) total += workload.run(impl);
    return total;
}

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s WORKLOAD library|baseline|floor RUNS\n", argv[0]);
        return 2;
    }
    for (const workloads::Workload& workload : workloads::all()) {
        if (workload.name != argv[1]) continue;
        for (const auto impl : {workloads::Impl::Library, workloads::Impl::Baseline, workloads::Impl::Floor}) {
            if (std::strcmp(workloads::implName(impl), argv[2]) != 0) continue;
            const long runs = std::strtol(argv[3], nullptr, 10);
            workload.run(impl);  // warm-up: first-call costs (lazy binding, locale set-up) are not the workload
            std::printf("%s %s items=%zu runs=%ld total=%zu\n", argv[1], argv[2], workload.items, runs,
                        measuredRuns(workload, impl, runs));
            return 0;
        }
    }
    std::fprintf(stderr, "unknown workload or implementation: %s %s\n", argv[1], argv[2]);
    return 2;
}
