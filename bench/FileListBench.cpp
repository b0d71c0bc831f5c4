// FileList at scan scale: a million entries over 200,000 distinct sizes in random order.
// Reports the time to add them (and to walk them once), and the heap the list holds per entry,
// with and without the bytes of the path strings themselves.

#include "model/FileList.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace vesk;

namespace {

constexpr size_t kEntries = 1000000;
constexpr size_t kSizes = 200000;

uint64_t nextRandom(uint64_t& state)
{
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return state >> 17;
}

struct Input
{
    std::vector<uint64_t> keys;
    std::vector<std::string> paths;
    size_t pathBytes = 0;
};

Input makeInput()
{
    Input input;
    uint64_t state = 1;
    std::vector<uint64_t> sizes(kSizes);
    for (uint64_t& size : sizes) {
        size = nextRandom(state) % (1ULL << 32);
    }
    input.keys.reserve(kEntries);
    input.paths.reserve(kEntries);
    for (size_t i = 0; i < kEntries; ++i) {
        input.keys.push_back(sizes[nextRandom(state) % kSizes]);
        input.paths.push_back("/home/user/data/folder" + std::to_string(i / 100) + "/file_"
                              + std::to_string(i) + ".dat");
        input.pathBytes += input.paths.back().capacity() + 1;
    }
    return input;
}

// Resident set size in bytes.
size_t residentBytes()
{
    long pages = 0;
    long resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(f);
    }
    return static_cast<size_t>(resident) * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void fill(FileList& list, Input& input)
{
    for (size_t i = 0; i < kEntries; ++i) {
        FileEntry entry;
        entry.path = std::move(input.paths[i]);
        entry.dirLength = 20;
        list.add(input.keys[i], std::move(entry));
    }
}

void BM_AddMillionEntries(benchmark::State& state)
{
    double perEntry = 0;
    double perEntryBeyondPaths = 0;
    double residentPerEntry = -1;
    for (auto _ : state) {
        state.PauseTiming();
        Input input = makeInput();
        const size_t before = heapInUse() - input.pathBytes;
        const size_t residentBefore = residentBytes();
        auto list = std::make_unique<FileList>();
        state.ResumeTiming();

        fill(*list, input);

        state.PauseTiming();
        // The path buffers moved into the entries, so they now count as the list's.
        const size_t held = heapInUse() - before;
        // Only the first round: later ones reuse memory the allocator kept from earlier ones.
        // The paths were resident before, so this is what the list adds beyond them.
        if (residentPerEntry < 0) {
            residentPerEntry = static_cast<double>(residentBytes() - residentBefore) / kEntries;
        }
        perEntry = static_cast<double>(held) / kEntries;
        perEntryBeyondPaths = static_cast<double>(held - input.pathBytes) / kEntries;
        benchmark::DoNotOptimize(list->total());
        list.reset();
        state.ResumeTiming();
    }
    state.counters["bytes_per_entry"] = perEntry;
    state.counters["bytes_per_entry_beyond_paths"] = perEntryBeyondPaths;
    state.counters["rss_growth_per_entry"] = residentPerEntry;
}

void BM_AddAndWalkMillionEntries(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Input input = makeInput();
        auto list = std::make_unique<FileList>();
        state.ResumeTiming();

        fill(*list, input);
        size_t seen = 0;
        for (const SizeGroup& group : list->groupsBySize()) {
            for ([[maybe_unused]] const FileEntry& e : group.activeEntries()) {
                ++seen;
            }
        }
        benchmark::DoNotOptimize(seen);

        state.PauseTiming();
        list.reset();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_AddMillionEntries)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AddAndWalkMillionEntries)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
