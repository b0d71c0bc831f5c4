#include "base/Crc32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace vesk {
namespace {

std::vector<uint8_t> randomBytes(size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> bytes(n);
    for (auto& b : bytes) {
        b = static_cast<uint8_t>(rng());
    }
    return bytes;
}

// Every implementation this machine can run, the public entry point included.
std::vector<Crc32Implementation> allUpdates()
{
    auto impls = crc32Implementations();
    impls.push_back({"Crc32Update", crc32Update});
    return impls;
}

uint32_t referenceCrc(const uint8_t* p, size_t n)
{
    return crc32Implementations().front().update(0, p, n);
}

#if defined(__x86_64__)
// A processor with the carry-less multiply must get the folding path, or it is silently lost.
TEST(Crc32Test, OffersClmulWhereSupported)
{
    if (!__builtin_cpu_supports("pclmul") || !__builtin_cpu_supports("sse4.1")) {
        GTEST_SKIP() << "no PCLMULQDQ on this processor";
    }
    EXPECT_STREQ(crc32Implementations().back().name, "clmul");
}
#endif

TEST(Crc32Test, KnownValues)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        uint32_t crc;
    };
    auto text = [](const char* s) { return std::vector<uint8_t>(s, s + std::strlen(s)); };
    std::vector<uint8_t> counting(32);
    for (size_t i = 0; i < counting.size(); ++i) {
        counting[i] = static_cast<uint8_t>(i);
    }
    // Long enough for every path, with a tail that fills no 16-byte block.
    std::vector<uint8_t> pattern(1000003);
    for (size_t i = 0; i < pattern.size(); ++i) {
        pattern[i] = static_cast<uint8_t>(i * i + 7 * i);
    }
    const std::vector<Case> cases = {
        {"empty", {}, 0x00000000u},
        {"a", text("a"), 0xE8B7BE43u},
        {"123456789", text("123456789"), 0xCBF43926u},
        {"fox", text("The quick brown fox jumps over the lazy dog"), 0x414FA339u},
        {"32 zeros", std::vector<uint8_t>(32, 0x00), 0x190A55ADu},
        {"32 ones", std::vector<uint8_t>(32, 0xFF), 0xFF6CAB0Bu},
        {"0..31", counting, 0x91267E8Au},
        {"1 MiB of zeros", std::vector<uint8_t>(1 << 20, 0x00), 0xA738EA1Cu},
        {"pattern", pattern, 0x41FF055Bu},
    };
    for (const auto& impl : allUpdates()) {
        for (const auto& c : cases) {
            EXPECT_EQ(impl.update(0, c.bytes.data(), c.bytes.size()), c.crc)
                << impl.name << " on " << c.what;
        }
    }
    EXPECT_EQ(crc32(nullptr, 0), 0u);
    EXPECT_EQ(crc32("123456789", 9), 0xCBF43926u);
}

// All lengths up to 300 at every start within a 16-byte block, then large odd lengths, on random
// data: each block and tail boundary of the fast paths is crossed.
TEST(Crc32Test, AgreesWithReferenceOnAllLengthsAndAlignments)
{
    const auto data = randomBytes((1 << 20) + 64, 1);
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 300; ++n) {
        lengths.push_back(n);
    }
    for (size_t n : {1023u, 2047u, 2048u, 2049u, 4097u, 65535u, 65537u, 1000001u, 1048576u + 13}) {
        lengths.push_back(n);
    }
    for (const auto& impl : allUpdates()) {
        for (size_t n : lengths) {
            for (size_t offset = 0; offset < 16; ++offset) {
                if (n > 4096 && offset % 5 != 1 && offset != 0) {
                    continue; // a few starts are enough for the large ones
                }
                const uint8_t* p = data.data() + offset;
                ASSERT_EQ(impl.update(0, p, n), referenceCrc(p, n))
                    << impl.name << ", length " << n << ", offset " << offset;
            }
        }
    }
}

TEST(Crc32Test, SplitUpdatesMatchOneShot)
{
    const auto data = randomBytes(1100, 2);
    const uint32_t whole = referenceCrc(data.data(), data.size());
    for (const auto& impl : allUpdates()) {
        for (size_t split = 0; split <= data.size(); ++split) {
            const uint32_t first = impl.update(0, data.data(), split);
            ASSERT_EQ(impl.update(first, data.data() + split, data.size() - split), whole)
                << impl.name << ", split at " << split;
        }
    }
}

// Each implementation continues what any other began, in uneven chunks.
TEST(Crc32Test, MixedChunkedUpdatesMatchOneShot)
{
    const auto data = randomBytes(300000, 3);
    const uint32_t whole = referenceCrc(data.data(), data.size());
    const auto impls = allUpdates();
    std::mt19937 rng(4);
    std::uniform_int_distribution<size_t> chunk(0, 5000);
    uint32_t crc = 0;
    size_t pos = 0;
    for (size_t i = 0; pos < data.size(); ++i) {
        const size_t n = std::min(chunk(rng), data.size() - pos);
        crc = impls[i % impls.size()].update(crc, data.data() + pos, n);
        pos += n;
    }
    EXPECT_EQ(crc, whole);
}

} // namespace
} // namespace vesk
