// Throughput of each CRC-32 implementation on 2 KiB (a file's head) and 1 MiB buffers.
// Build with -DVESK_BENCH=ON -DCMAKE_BUILD_TYPE=Release and run vesk_Crc32Bench.

#include "base/Crc32.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

using UpdateFn = uint32_t (*)(uint32_t, const void*, size_t);

// Hashes the same seeded pseudo-random buffer of range(0) bytes on every iteration. Each call gets
// the previous CRC back, and DoNotOptimize keeps the result, so no call can be dropped as unused.
void crcThroughput(benchmark::State& state, UpdateFn update)
{
    const auto size = static_cast<size_t>(state.range(0));
    std::vector<uint8_t> data(size);
    std::mt19937 rng(1);
    for (auto& b : data) {
        b = static_cast<uint8_t>(rng());
    }
    uint32_t crc = 0;
    for (auto _ : state) {
        crc = update(crc, data.data(), data.size());
        benchmark::DoNotOptimize(crc);
    }
    // Gives the library the bytes handled, for example 1 MiB times the iteration count, so it can
    // report throughput.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

} // namespace

int main(int argc, char** argv)
{
    // Each implementation from crc32Implementations, plus crc32Update itself, is registered as
    // Crc32/<name> at 2 KiB and 1 MiB.
    auto impls = vesk::crc32Implementations();
    impls.push_back({"Crc32Update", vesk::crc32Update});
    for (const auto& impl : impls) {
        benchmark::RegisterBenchmark(
            (std::string("Crc32/") + impl.name).c_str(), crcThroughput, impl.update)
            ->Arg(2048)
            ->Arg(1 << 20);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
