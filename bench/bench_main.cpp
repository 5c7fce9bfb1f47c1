// Google Benchmark driver: every workload under each implementation, reported per item rendered,
// on hot caches; and one item per iteration after evicting the caches ("cold/..."), the way a log
// call in a real program usually finds the tables.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "workloads.h"

namespace {

// Writing a buffer larger than the last-level cache pushes the tables and texts out of it.
void evictCaches() {
    static std::vector<char> buffer(std::size_t{64} << 20);
    for (std::size_t i = 0; i < buffer.size(); i += 64) buffer[i] = static_cast<char>(buffer[i] + 1);
    benchmark::ClobberMemory();
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mismatch = workloads::firstMismatch();
    if (!mismatch.empty()) {
        std::fprintf(stderr, "the implementations disagree, the comparison would be unfair: %s\n", mismatch.c_str());
        return 1;
    }
    for (const workloads::Workload& workload : workloads::all()) {
        for (const workloads::Impl& impl : workload.impls) {
            const std::string name = workload.name + "/" + impl.name;
            benchmark::RegisterBenchmark(name.c_str(), [&workload, &impl](benchmark::State& state) {
                for (auto _ : state) benchmark::DoNotOptimize(impl.run());
                state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(workload.items));
            });
            benchmark::RegisterBenchmark(
                ("cold/" + name).c_str(),
                [&workload, &impl](benchmark::State& state) {
                    std::size_t item = 0;
                    for (auto _ : state) {
                        evictCaches();
                        const auto start = std::chrono::steady_clock::now();
                        benchmark::DoNotOptimize(impl.one(item));
                        const auto end = std::chrono::steady_clock::now();
                        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
                        item = (item + 1) % workload.items;
                    }
                    state.SetItemsProcessed(state.iterations());
                })
                ->UseManualTime()
                ->Iterations(200);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
