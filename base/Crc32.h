#pragma once

// CRC-32 as zip, rar and 7z archives record it for their members (ISO-HDLC / IEEE 802.3):
// reflected polynomial 0xEDB88320, initial value 0xFFFFFFFF, final complement. A file's computed
// CRC can therefore stand against a member's recorded one.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vesk {

// Extends crc, the CRC-32 of the bytes before (0 for none), over the len bytes at data and returns
// the CRC-32 of them all: crc32Update(crc32Update(0, a, n), b, m) is the CRC-32 of the n bytes at
// a followed by the m bytes at b. data may be null when len is 0. Uses the fastest of
// crc32Implementations() on this processor; safe to call from any thread.
[[nodiscard]] uint32_t crc32Update(uint32_t crc, const void* data, size_t len);

// CRC-32 of the len bytes at data; 0 for no bytes.
[[nodiscard]] inline uint32_t crc32(const void* data, size_t len)
{
    return crc32Update(0, data, len);
}

// One way of computing crc32Update. All give the same results; tests check them against each
// other and bench/ measures them.
struct Crc32Implementation
{
    const char* name;
    uint32_t (*update)(uint32_t crc, const void* data, size_t len);
};

// The implementations this processor can run, slowest first: the table-driven byte-at-a-time
// reference, slicing-by-16, and on x86-64 with PCLMULQDQ and SSE4.1 the carry-less multiply
// folding.
[[nodiscard]] std::vector<Crc32Implementation> crc32Implementations();

} // namespace vesk
