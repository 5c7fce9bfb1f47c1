// Google Benchmark driver: every workload under each implementation, reported per item rendered.

#include <benchmark/benchmark.h>

#include <cstdio>

#include "workloads.h"

int main(int argc, char** argv) {
    const std::string mismatch = workloads::firstMismatch();
    if (!mismatch.empty()) {
        std::fprintf(stderr, "library and baseline disagree, the comparison would be unfair: %s\n", mismatch.c_str());
        return 1;
    }
    for (const workloads::Workload& workload : workloads::all()) {
        for (const auto impl : {workloads::Impl::Library, workloads::Impl::Baseline, workloads::Impl::Floor}) {
            const std::string name = workload.name + "/" + workloads::implName(impl);
            benchmark::RegisterBenchmark(name.c_str(), [&workload, impl](benchmark::State& state) {
                for (auto _ : state) benchmark::DoNotOptimize(workload.run(impl));
                state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(workload.items));
            });
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
