/*
 * Gets the CRC-32 and unpacked size that zip, RAR and 7z archives record for each member, without
 * unpacking member data, keyed by the path memberPathFromArchive gives; readMemberCrcs picks the
 * reader by kind. Every header is parsed through a Cursor whose failure sticks, so one ok() check
 * covers a run of reads. RAR and 7z starts are found by scanning for a signature whose first
 * header checks out; zip is found from its end record. MemberCrcs keeps one entry per path and
 * marks it ambiguous when the path returns with a different size or CRC; after that, find and
 * location give nothing for it.
 */
#include "archive/ArchiveCrcs.h"

// Readers of the CRC-32s that zip, RAR4, RAR5 and 7z archives record, from their own headers.
// Every read is bounded by the file and by the structure read before it; a header that does
// not check out (its own CRC, a length running past its block, an unknown layout) ends the
// reading. A zip or 7z that does not read cleanly gives no CRCs at all; a RAR keeps those of
// the file headers read (and checked) before the damage.

#include "archive/MemberNames.h"
#include "base/Charset.h"
#include "base/Crc32.h"
#include "model/FileEntry.h"

#include <lzma.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace vesk {

namespace {

// Limits on what a header may make us read into memory.
constexpr uint64_t kMaxZipDirectory = 128u << 20;
// Bounds both the stored header and the packed and unpacked sizes of an encoded header before
// anything is allocated for them.
constexpr uint64_t kMax7zHeader = 64u << 20;
// Self-extracting archives put the archive after their program; it is looked for this far in,
// as far as the archive backends look.
constexpr uint64_t kMaxArchiveStart = 8u << 20;

// pread may return fewer bytes than asked, so the loop reads on from where it stopped. EINTR is
// retried, while an error or end of file (n == 0) fails the whole read and leaves the buffer
// partly filled.
bool readAt(int fd, uint64_t offset, void* buffer, size_t size)
{
    auto* p = static_cast<uint8_t*>(buffer);
    while (size > 0) {
        const ssize_t n = ::pread(fd, p, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        p += n;
        offset += static_cast<uint64_t>(n);
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Gives 0 when fstat fails or reports no positive size, and a size of 0 makes every reader below
// find nothing.
uint64_t fileSize(int fd)
{
    struct stat st;
    return ::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// Reads little-endian values and the variable-length numbers of RAR5 and 7z from a buffer.
// Reading past the end yields zeros and leaves ok() false for good.
class Cursor
{
public:
    Cursor(const uint8_t* data, size_t size)
        : m_data(data)
        , m_size(size)
    {}

    bool ok() const { return m_ok; }
    size_t pos() const { return m_pos; }
    // Once the cursor has failed it reports nothing left, so the callers' length checks stop as
    // well.
    size_t left() const { return m_ok ? m_size - m_pos : 0; }
    const uint8_t* here() const { return m_data + m_pos; }

    bool skip(uint64_t n)
    {
        // Testing n against what remains, rather than adding n to m_pos, keeps a huge n from
        // wrapping past the end.
        if (!m_ok || n > m_size - m_pos) {
            m_ok = false;
            return false;
        }
        m_pos += static_cast<size_t>(n);
        return true;
    }
    uint8_t byte()
    {
        if (!m_ok || m_pos >= m_size) {
            m_ok = false;
            return 0;
        }
        return m_data[m_pos++];
    }
    uint64_t little(int bytes)
    {
        // Low byte first: bytes 0x34 0x12 read with little(2) give 0x1234. A read past the end
        // adds zero bytes and fails the cursor.
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) {
            v |= uint64_t(byte()) << (8 * i);
        }
        return v;
    }
    uint32_t u32() { return static_cast<uint32_t>(little(4)); }
    // RAR5: seven bits a byte, low first; the high bit says another byte follows.
    uint64_t vint()
    {
        // Example: bytes 0x96 0x01 give 0x16 | (1 << 7) = 150.
        uint64_t v = 0;
        for (int shift = 0; shift < 70; shift += 7) {
            const uint8_t b = byte();
            // Only bit 0 of a tenth byte fits in 64 bits, so any of bits 1 to 6 set there fails
            // the cursor.
            if (shift == 63 && (b & 0x7E) != 0) {
                m_ok = false; // would overflow
            }
            v |= uint64_t(b & 0x7F) << shift;
            if ((b & 0x80) == 0) {
                return v;
            }
        }
        // A tenth byte that still asks for another ends the loop as a failure.
        m_ok = false;
        return 0;
    }
    // 7z: the leading one bits of the first byte count the bytes that follow.
    uint64_t number()
    {
        // Each set bit of the first byte, from the top, adds one full byte below what is left of
        // the first byte. Example: 0x81 0x02 gives 0x02 | (0x01 << 8) = 258, and 0xFF takes the
        // eight following bytes as the whole value.
        const uint8_t first = byte();
        uint8_t mask = 0x80;
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i) {
            if ((first & mask) == 0) {
                return v | (uint64_t(first & (mask - 1)) << (8 * i));
            }
            v |= uint64_t(byte()) << (8 * i);
            mask >>= 1;
        }
        return v;
    }
    // A number that counts items of something at most `limit` long.
    uint64_t count(uint64_t limit)
    {
        // Callers often pass left() as the limit, so a count can be no larger than the bytes left,
        // which bounds any vector sized from it.
        const uint64_t n = number();
        if (n > limit) {
            m_ok = false;
            return 0;
        }
        return n;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
    bool m_ok = true;
};

// UTF-16 code units to UTF-8; nothing when a surrogate is unpaired.
std::optional<std::string> utf16ToUtf8(const std::vector<uint16_t>& units)
{
    std::string bytes;
    bytes.reserve(units.size() * 2);
    for (const uint16_t unit : units) {
        // Each unit is written low byte first to match Charset::Utf16Le.
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    Result<std::string> text = convertToUtf8(bytes, Charset::Utf16Le, OnBadByte::Fail);
    if (!text) {
        return std::nullopt;
    }
    return std::move(*text);
}

// Finds the first of the signature's places within the first kMaxArchiveStart bytes (and the
// file) that `accept` takes for an archive start.
template <typename Accept>
std::optional<uint64_t>
findArchiveStart(int fd, const char* signature, size_t length, Accept accept)
{
    // Offsets 0 through kMaxArchiveStart are tested. With a 10 MiB file and a 7-byte signature,
    // limit is 8 MiB + 7, and the last read is the 7 bytes at 8 MiB, which tests that offset
    // alone.
    const uint64_t size = fileSize(fd);
    const uint64_t limit = std::min(size, kMaxArchiveStart + length);
    constexpr size_t kChunk = 1u << 20;
    // No larger than what can be read: a small archive does not pay for a zeroed megabyte.
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min<uint64_t>(kChunk + length, limit)));
    for (uint64_t base = 0; base < limit; base += kChunk) {
        // Each read takes length bytes past its chunk, so a signature straddling a chunk boundary
        // is still compared in full. A tail shorter than the signature, or a failed read, ends the
        // scan.
        const size_t n = static_cast<size_t>(std::min<uint64_t>(kChunk + length, limit - base));
        if (n < length || !readAt(fd, base, buffer.data(), n)) {
            return std::nullopt;
        }
        // i < kChunk keeps each offset tested in one chunk only, not again in the overlap.
        for (size_t i = 0; i + length <= n && i < kChunk; ++i) {
            if (buffer[i] == static_cast<uint8_t>(signature[0])
                && std::memcmp(buffer.data() + i, signature, length) == 0 && accept(base + i)) {
                return base + i;
            }
        }
    }
    return std::nullopt;
}

// ---- zip: the central directory ----

// Where the zip64 end record is: the locator just before the end record states its offset,
// which a program stuck before the archive puts off; a record without extensible data also
// sits right before the locator. Either place must hold a record that ends at the locator.
std::optional<uint64_t> findZip64EndRecord(int fd, uint64_t locatorPos)
{
    // The locator is 20 bytes: signature, a disk number, the record's stated 64-bit offset at byte
    // 8, and a disk count.
    uint8_t locator[20];
    if (!readAt(fd, locatorPos, locator, 20) || std::memcmp(locator, "PK\x06\x07", 4) != 0) {
        return std::nullopt;
    }
    Cursor l(locator + 8, 8);
    const uint64_t stated = l.little(8);
    // The second place is 56 bytes back, the size of a record with no extensible data. UINT64_MAX
    // marks it absent when the locator is too near the start.
    for (uint64_t pos : {stated, locatorPos >= 56 ? locatorPos - 56 : UINT64_MAX}) {
        uint8_t record[12];
        if (pos == UINT64_MAX || pos >= locatorPos || !readAt(fd, pos, record, 12)
            || std::memcmp(record, "PK\x06\x06", 4) != 0) {
            continue;
        }
        Cursor r(record + 4, 8);
        // The record's size field counts the bytes after its first 12, so a 56-byte record states
        // 44 and ends at pos + 56.
        if (pos + 12 + r.little(8) == locatorPos) {
            return pos;
        }
    }
    return std::nullopt;
}

// The CRC the member's own local header (or the data descriptor after its data) states; the
// central directory has no checksum of its own, so its CRC counts only where these agree.
std::optional<uint32_t> localZipCrc(int fd, uint64_t localPos, uint64_t packed)
{
    uint8_t local[30];
    if (!readAt(fd, localPos, local, 30) || std::memcmp(local, "PK\x03\x04", 4) != 0) {
        return std::nullopt;
    }
    // The cursor starts at the flags, byte 6. The six bytes skipped next are method, time and
    // date, and the eight after the CRC are the two sizes.
    Cursor c(local + 6, 24);
    const uint64_t flags = c.little(2);
    c.skip(6);
    const uint32_t crc = c.u32();
    c.skip(8);
    const uint64_t nameLength = c.little(2);
    const uint64_t extraLength = c.little(2);
    // Bit 3 of the flags means the local header's CRC is left blank and the real one is written
    // after the data.
    if ((flags & 0x0008) == 0) {
        return crc;
    }
    // The CRC follows the data, after an optional signature.
    uint8_t descriptor[8];
    // The descriptor starts after the 30-byte header, the name, the extra field and the packed
    // data, whose size comes from the central directory.
    if (!readAt(fd, localPos + 30 + nameLength + extraLength + packed, descriptor, 8)) {
        return std::nullopt;
    }
    Cursor d(descriptor, 8);
    const uint32_t first = d.u32();
    // 0x08074B50 is the descriptor signature read as a little-endian number; without it, the first
    // four bytes are already the CRC.
    return first == 0x08074B50 ? d.u32() : first;
}

MemberCrcs readZipCrcs(int fd)
{
    MemberCrcs none;
    const uint64_t size = fileSize(fd);
    // 22 bytes is the size of an end record with no comment.
    if (size < 22) {
        return none;
    }
    // The end record is in the last 22 + 65535 bytes; the last one whose comment ends the file
    // is it.
    const uint64_t tailStart = size > 22 + 65535 ? size - 22 - 65535 : 0;
    std::vector<uint8_t> tail(size - tailStart);
    if (!readAt(fd, tailStart, tail.data(), tail.size())) {
        return none;
    }
    std::optional<uint64_t> endPos;
    // i starts at the last place a whole end record fits and walks back, so the record nearest the
    // end is tried first. A match whose comment length does not reach exactly the file's end is
    // passed over, for instance signature bytes inside the real record's comment.
    for (size_t i = tail.size() - 22 + 1; i-- > 0;) {
        if (std::memcmp(tail.data() + i, "PK\x05\x06", 4) == 0) {
            const uint64_t commentLength = tail[i + 20] | (tail[i + 21] << 8);
            if (i + 22 + commentLength == tail.size()) {
                endPos = tailStart + i;
                break;
            }
        }
    }
    if (!endPos) {
        return none;
    }
    // After the signature come this disk, the directory's disk, entries on this disk (skipped),
    // total entries, directory size, directory offset and comment length.
    Cursor end(tail.data() + (*endPos - tailStart), 22);
    end.skip(4);
    const uint64_t disk = end.little(2);
    const uint64_t directoryDisk = end.little(2);
    end.little(2);
    uint64_t entries = end.little(2);
    uint64_t directorySize = end.u32();
    uint64_t directoryOffset = end.u32();
    uint64_t directoryEnd = *endPos; // where the directory ends in this file
    if (disk != 0 || directoryDisk != 0) {
        return none; // a volume of a split archive
    }
    // A zip64 locator, when present, fills the 20 bytes right before the end record.
    if (*endPos >= 20) {
        if (std::optional<uint64_t> record = findZip64EndRecord(fd, *endPos - 20)) {
            uint8_t fields[56];
            if (!readAt(fd, *record, fields, 56)) {
                return none;
            }
            // Byte 16 of the record starts the two disk numbers. Then come entries on this disk
            // (skipped), total entries, directory size and directory offset.
            Cursor r(fields + 16, 40);
            if (r.u32() != 0 || r.u32() != 0) {
                return none; // split
            }
            r.little(8);
            entries = r.little(8);
            directorySize = r.little(8);
            directoryOffset = r.little(8);
            directoryEnd = *record;
        } else if (entries == 0xFFFF || directorySize == 0xFFFFFFFF
                   || directoryOffset == 0xFFFFFFFF) {
            return none;
        }
    }
    // Measured back from its end, so a program stuck before the archive does not matter; the
    // same shift applies to the offsets the directory states.
    if (directorySize > directoryEnd || directorySize > kMaxZipDirectory
        || directoryOffset > directoryEnd - directorySize) {
        return none;
    }
    // Example: a directory stated at offset 1000 with size 200 that ends at 5200 starts at 5000,
    // so shift is 4000 and each local header is read 4000 further on. The check above keeps shift
    // from going negative.
    const uint64_t directoryStart = directoryEnd - directorySize;
    const uint64_t shift = directoryStart - directoryOffset;
    std::vector<uint8_t> directory(static_cast<size_t>(directorySize));
    if (!readAt(fd, directoryStart, directory.data(), directory.size())) {
        return none;
    }
    Cursor c(directory.data(), directory.size());
    MemberCrcs found;
    // Each central header has a 46-byte fixed part. A count of entries that runs past the
    // directory's bytes, or any header without its signature, drops every CRC.
    for (uint64_t i = 0; i < entries; ++i) {
        if (c.left() < 46 || std::memcmp(c.here(), "PK\x01\x02", 4) != 0) {
            return none;
        }
        // Skipping 16 bytes lands on the CRC. The six bytes skipped after the start disk are the
        // internal and external attributes.
        c.skip(16);
        const uint32_t crc = c.u32();
        uint64_t packed = c.u32();
        uint64_t unpacked = c.u32();
        const uint64_t nameLength = c.little(2);
        const uint64_t extraLength = c.little(2);
        const uint64_t commentLength = c.little(2);
        const uint64_t startDisk = c.little(2);
        c.skip(6);
        uint64_t localOffset = c.u32();
        // The three lengths are 16-bit each, so their sum cannot overflow.
        if (c.left() < nameLength + extraLength + commentLength) {
            return none;
        }
        std::string name(reinterpret_cast<const char*>(c.here()), nameLength);
        c.skip(nameLength);
        Cursor extra(c.here(), static_cast<size_t>(extraLength));
        c.skip(extraLength + commentLength);
        // An extra field whose stated length runs past the extra block ends the walk; fields read
        // before it still count.
        while (extra.left() >= 4) {
            const uint64_t id = extra.little(2);
            const uint64_t length = extra.little(2);
            if (extra.left() < length) {
                break;
            }
            Cursor field(extra.here(), static_cast<size_t>(length));
            extra.skip(length);
            if (id == 0x0001) {
                // zip64: the 64-bit forms of the fields marked all ones, in this order
                if (unpacked == 0xFFFFFFFF) {
                    unpacked = field.little(8);
                }
                if (packed == 0xFFFFFFFF) {
                    packed = field.little(8);
                }
                if (localOffset == 0xFFFFFFFF) {
                    localOffset = field.little(8);
                }
                // A zip64 field too short for the values it must hold drops the whole archive.
                if (!field.ok()) {
                    return none;
                }
            } else if (id == 0x7075 && field.byte() == 1) {
                // Info-ZIP's UTF-8 path, valid while the CRC of the plain name matches
                const uint32_t nameCrc = field.u32();
                // The stored CRC is of the header's plain name bytes, so a plain name changed
                // without its UTF-8 path keeps the plain one. The UTF-8 name is the rest of the
                // field.
                if (field.ok() && nameCrc == crc32(name.data(), name.size())) {
                    name.assign(reinterpret_cast<const char*>(field.here()), field.left());
                }
            }
        }
        if (!c.ok()) {
            return none;
        }
        // Skipped are directories (a name ending in a slash or backslash), members starting on
        // another disk, and local headers said to lie past the directory's start.
        if (name.empty() || name.back() == '/' || name.back() == '\\' || startDisk != 0
            || localOffset > directoryOffset) {
            continue;
        }
        const std::string path = memberPathFromArchive(kArchiveZip, name);
        // A local header that cannot be read gives nullopt, which never equals crc, so it lands in
        // the disagreeing branch. Only an agreeing entry keeps its local header offset for
        // location().
        if (localZipCrc(fd, localOffset + shift, packed) == crc) {
            found.add(path, unpacked, crc, localOffset + shift);
        } else {
            // Adding ~crc as well, which always differs from crc, marks the path ambiguous
            // whatever is added for it later.
            found.add(path, unpacked, crc);
            found.add(path, unpacked, ~crc); // the headers disagree: no CRC for this path
        }
    }
    return found;
}

// ---- RAR4: the file headers ----

constexpr char kRar4Signature[] = "Rar!\x1a\x07\x00";
constexpr char kRar5Signature[] = "Rar!\x1a\x07\x01\x00";

// The Unicode form of a RAR4 name: after the plain name and a zero byte, a compact encoding of
// UTF-16 that borrows the plain name's bytes.
std::optional<std::string> decodeRar4UnicodeName(const std::string& field)
{
    // Everything before the first zero byte is the plain name, whose bytes the encoding below
    // reuses.
    const size_t zero = field.find('\0');
    if (zero == std::string::npos) {
        return field; // stored as UTF-8
    }
    const auto* plain = reinterpret_cast<const uint8_t*>(field.data());
    const size_t plainLength = zero;
    const auto* enc = plain + zero + 1;
    const size_t encLength = field.size() - zero - 1;
    std::vector<uint16_t> out;
    // Output is capped at twice the plain name's length plus two units, which bounds the loop
    // however the flags read.
    const size_t maxOut = plainLength * 2 + 2;
    size_t pos = 0;
    if (encLength == 0) {
        return std::nullopt;
    }
    // The first encoded byte is a shared high byte, used by case 1 and by corrected runs.
    const uint16_t high = enc[pos++];
    uint8_t flags = 0;
    int flagBits = 0;
    // Each flag byte gives four two-bit opcodes, high bits first: 0 takes a byte as a unit, 1 a
    // byte under the high byte, 2 a little-endian pair, 3 a run copied from the plain name at the
    // current output position. Example: plain "ab" encoded as 0x00, 0xC0, 0x00 gives opcode 3 with
    // run byte 0, which copies 2 units, 'a' then 'b'.
    while (pos < encLength && out.size() < maxOut) {
        if (flagBits == 0) {
            flags = enc[pos++];
            flagBits = 8;
        }
        flagBits -= 2;
        switch ((flags >> flagBits) & 3) {
        case 0:
            if (pos >= encLength) {
                return std::nullopt;
            }
            out.push_back(enc[pos++]);
            break;
        case 1:
            if (pos >= encLength) {
                return std::nullopt;
            }
            out.push_back(static_cast<uint16_t>(enc[pos++] | (high << 8)));
            break;
        case 2:
            if (pos + 1 >= encLength) {
                return std::nullopt;
            }
            out.push_back(static_cast<uint16_t>(enc[pos] | (enc[pos + 1] << 8)));
            pos += 2;
            break;
        default: {
            if (pos >= encLength) {
                return std::nullopt;
            }
            size_t length = enc[pos++];
            // With bit 7 set, the run is (low seven bits) + 2 units, each a plain byte plus the
            // correction, modulo 256, under the high byte. Otherwise the run is length + 2 plain
            // bytes as they are. A run reaching past the plain name fails the whole name.
            if (length & 0x80) {
                if (pos >= encLength) {
                    return std::nullopt;
                }
                const uint8_t correction = enc[pos++];
                for (length = (length & 0x7F) + 2; length > 0 && out.size() < maxOut; --length) {
                    if (out.size() >= plainLength) {
                        return std::nullopt;
                    }
                    out.push_back(static_cast<uint16_t>(((plain[out.size()] + correction) & 0xFF)
                                                        | (high << 8)));
                }
            } else {
                for (length += 2; length > 0 && out.size() < maxOut; --length) {
                    if (out.size() >= plainLength) {
                        return std::nullopt;
                    }
                    out.push_back(plain[out.size()]);
                }
            }
            break;
        }
        }
    }
    return utf16ToUtf8(out);
}

// The 7-byte block head of a RAR4 block at `pos`, with its CRC checked over the whole head.
struct Rar4Head
{
    uint8_t type = 0;
    uint16_t flags = 0;
    std::vector<uint8_t> bytes; // the whole head
};

std::optional<Rar4Head> readRar4Head(int fd, uint64_t pos)
{
    uint8_t base[7];
    if (!readAt(fd, pos, base, 7)) {
        return std::nullopt;
    }
    Rar4Head head;
    // The stored 16-bit check is the low half of the CRC-32 over the head from the type byte on,
    // which is why the first two bytes are left out of it.
    const uint16_t crc = static_cast<uint16_t>(base[0] | (base[1] << 8));
    head.type = base[2];
    head.flags = static_cast<uint16_t>(base[3] | (base[4] << 8));
    const size_t size = base[5] | (base[6] << 8);
    // A head shorter than its own 7 fixed bytes is refused, which also makes every step of the
    // block walk advance by at least 7.
    if (size < 7) {
        return std::nullopt;
    }
    head.bytes.resize(size);
    if (!readAt(fd, pos, head.bytes.data(), size)
        || (crc32(head.bytes.data() + 2, size - 2) & 0xFFFF) != crc) {
        return std::nullopt;
    }
    return head;
}

MemberCrcs readRar4Crcs(int fd, uint64_t start)
{
    MemberCrcs crcs;
    const uint64_t size = fileSize(fd);
    // The first block head follows the 7-byte signature.
    uint64_t pos = start + 7;
    while (pos < size) {
        std::optional<Rar4Head> head = readRar4Head(fd, pos);
        if (!head) {
            break;
        }
        Cursor c(head->bytes.data(), head->bytes.size());
        c.skip(7);
        uint64_t dataSize = 0;
        if (head->type == 0x73) { // main header
            if (head->flags & 0x0080) {
                break; // encrypted headers
            }
        } else if (head->type == 0x74) { // file header
            // The fields after the 7-byte head are packed size, unpacked size, host system
            // (skipped), CRC, then time, version and method (skipped), name length and attributes
            // (skipped). Flag 0x0100 adds the high halves of both sizes.
            dataSize = c.u32();
            uint64_t unpacked = c.u32();
            c.skip(1);
            const uint32_t crc = c.u32();
            c.skip(6);
            const uint64_t nameLength = c.little(2);
            c.skip(4);
            if (head->flags & 0x0100) { // 64-bit sizes
                dataSize |= uint64_t(c.u32()) << 32;
                unpacked |= uint64_t(c.u32()) << 32;
            }
            if (c.left() < nameLength) {
                break;
            }
            std::string name(reinterpret_cast<const char*>(c.here()), nameLength);
            // All three dictionary bits set (0x00E0) mark a directory, and the low two flags mark
            // a file continued from or into another volume. Both kinds are left out.
            const bool folder = (head->flags & 0x00E0) == 0x00E0;
            const bool split = (head->flags & 0x0003) != 0;
            if (!folder && !split) {
                std::optional<std::string> decoded =
                    (head->flags & 0x0200) ? decodeRar4UnicodeName(name) : name;
                if (decoded) {
                    crcs.add(memberPathFromArchive(kArchiveRar, *decoded), unpacked, crc);
                }
            }
        } else if (head->type == 0x7B) { // end of archive
            break;
        } else if (head->flags & 0x8000) { // other blocks with data after their head
            dataSize = c.u32();
        }
        // A head too short for the fields read ends the walk, keeping what was found before it.
        if (!c.ok()) {
            break;
        }
        // The next block starts after the whole head and the data it announces.
        pos += head->bytes.size() + dataSize;
    }
    return crcs;
}

// ---- RAR5: the file headers ----

struct Rar5Head
{
    uint64_t type = 0;
    uint64_t flags = 0;
    // Size of the data area that follows the header; zero without flag 0x0002.
    uint64_t dataSize = 0;
    // Size of the extra area, which forms the end of body.
    uint64_t extraSize = 0;
    std::vector<uint8_t> body; // from the type on
    size_t afterCommon = 0;    // offset in body past the common fields
    uint64_t totalSize = 0;    // CRC, size field and body
};

std::optional<Rar5Head> readRar5Head(int fd, uint64_t pos)
{
    // Enough for the 4 CRC bytes and the longest size field, ten bytes; a shorter file is read
    // only as far as it goes.
    uint8_t start[4 + 10];
    const uint64_t size = fileSize(fd);
    if (pos >= size) {
        return std::nullopt;
    }
    const size_t have = static_cast<size_t>(std::min<uint64_t>(sizeof start, size - pos));
    if (have < 5 || !readAt(fd, pos, start, have)) {
        return std::nullopt;
    }
    Cursor c(start, have);
    const uint32_t crc = c.u32();
    const uint64_t headSize = c.vint();
    const size_t sizeFieldEnd = c.pos();
    // The size field must parse, and the header is held to 2 MiB before anything is allocated for
    // it.
    if (!c.ok() || headSize == 0 || headSize > (2u << 20)) {
        return std::nullopt;
    }
    // The CRC covers the size field and the header it measures: sizeFieldEnd - 4 + headSize bytes
    // from pos + 4.
    std::vector<uint8_t> checked(sizeFieldEnd - 4 + headSize);
    if (!readAt(fd, pos + 4, checked.data(), checked.size())
        || crc32(checked.data(), checked.size()) != crc) {
        return std::nullopt;
    }
    Rar5Head head;
    head.body.assign(checked.begin() + static_cast<long>(sizeFieldEnd - 4), checked.end());
    // totalSize is the 4 CRC bytes, the size field and the header, which is the distance to the
    // data area.
    head.totalSize = 4 + checked.size();
    Cursor b(head.body.data(), head.body.size());
    head.type = b.vint();
    head.flags = b.vint();
    if (head.flags & 0x0001) {
        head.extraSize = b.vint();
    }
    if (head.flags & 0x0002) {
        head.dataSize = b.vint();
    }
    // The extra area lies at the end of the body, so it must fit in what the common fields leave.
    if (!b.ok() || head.extraSize > b.left()) {
        return std::nullopt;
    }
    head.afterCommon = b.pos();
    return head;
}

MemberCrcs readRar5Crcs(int fd, uint64_t start)
{
    MemberCrcs crcs;
    const uint64_t size = fileSize(fd);
    // Headers begin after the 8-byte signature.
    uint64_t pos = start + 8;
    while (pos < size) {
        std::optional<Rar5Head> head = readRar5Head(fd, pos);
        if (!head) {
            break;
        }
        if (head->type == 4 || head->type == 5) {
            break; // encrypted headers, or the end
        }
        if (head->type == 2) {
            // Type 2 is a file header. This cursor covers its own fields, between the common
            // fields and the extra area.
            Cursor c(head->body.data() + head->afterCommon,
                     head->body.size() - head->afterCommon - static_cast<size_t>(head->extraSize));
            const uint64_t fileFlags = c.vint();
            const uint64_t unpacked = c.vint();
            c.vint(); // attributes
            // Flag 0x0002 adds a 32-bit time and 0x0004 the CRC. Both must be read in order to
            // reach the name.
            if (fileFlags & 0x0002) {
                c.u32(); // modification time
            }
            const bool hasCrc = (fileFlags & 0x0004) != 0;
            const uint32_t crc = hasCrc ? c.u32() : 0;
            c.vint(); // compression
            c.vint(); // host system
            const uint64_t nameLength = c.vint();
            if (!c.ok() || c.left() < nameLength) {
                break;
            }
            const std::string name(reinterpret_cast<const char*>(c.here()), nameLength);
            // An encrypted file's CRC is keyed to its password: no plain CRC-32.
            bool encrypted = false;
            Cursor extra(head->body.data() + head->body.size() - head->extraSize,
                         static_cast<size_t>(head->extraSize));
            // Each extra record's size counts from its type field on. A size running past the area
            // ends the walk; otherwise the rest of the record after its type is skipped.
            while (extra.left() > 0) {
                const uint64_t recordSize = extra.vint();
                const size_t recordStart = extra.pos();
                const uint64_t recordType = extra.vint();
                if (!extra.ok() || recordSize > extra.left() + (extra.pos() - recordStart)) {
                    break;
                }
                encrypted = encrypted || recordType == 0x01;
                extra.skip(recordSize - (extra.pos() - recordStart));
            }
            const bool folder = (fileFlags & 0x0001) != 0;
            const bool sizeUnknown = (fileFlags & 0x0008) != 0;
            // Header flags 0x0008 and 0x0010 mark data continued from or into another volume.
            const bool split = (head->flags & 0x0018) != 0;
            if (hasCrc && !encrypted && !folder && !sizeUnknown && !split) {
                crcs.add(memberPathFromArchive(kArchiveRar, name), unpacked, crc);
            }
        }
        // Headers of any other type are stepped over the same way, by header and data size.
        pos += head->totalSize + head->dataSize;
    }
    return crcs;
}

MemberCrcs readRarCrcs(int fd)
{
    // The first RAR4 or RAR5 start whose first header checks out.
    uint64_t rar5 = UINT64_MAX;
    // The two signatures differ at byte 6, so one offset never matches both. Each is accepted only
    // when the header right after it passes its CRC, and the earlier of the two decides the
    // format.
    std::optional<uint64_t> rar4 = findArchiveStart(
        fd, kRar4Signature, 7, [&](uint64_t p) { return readRar4Head(fd, p + 7).has_value(); });
    if (std::optional<uint64_t> p = findArchiveStart(fd, kRar5Signature, 8, [&](uint64_t q) {
            return readRar5Head(fd, q + 8).has_value();
        })) {
        rar5 = *p;
    }
    if (rar4 && *rar4 < rar5) {
        return readRar4Crcs(fd, *rar4);
    }
    return rar5 != UINT64_MAX ? readRar5Crcs(fd, rar5) : MemberCrcs();
}

// ---- 7z: the header database ----

constexpr char k7zSignature[] = "7z\xBC\xAF\x27\x1C";

enum : uint8_t
{
    k7zEnd = 0x00,
    k7zHeader = 0x01,
    k7zArchiveProperties = 0x02,
    k7zAdditionalStreams = 0x03,
    k7zMainStreams = 0x04,
    k7zFilesInfo = 0x05,
    k7zPackInfo = 0x06,
    k7zUnpackInfo = 0x07,
    k7zSubStreamsInfo = 0x08,
    k7zSize = 0x09,
    k7zCrc = 0x0A,
    k7zFolder = 0x0B,
    k7zCodersUnpackSize = 0x0C,
    k7zNumUnpackStream = 0x0D,
    k7zEmptyStream = 0x0E,
    k7zNames = 0x11,
    k7zEncodedHeader = 0x17,
};

struct SevenZipFolder
{
    std::vector<uint8_t> coderId;    // of a folder with one coder
    std::vector<uint8_t> properties; // of that coder
    bool simple = false;             // one coder, one stream in and out
    uint64_t unpackSize = 0;         // of its final output
    bool crcDefined = false;
    uint32_t crc = 0;
};

struct SevenZipStreams
{
    // Offset of the first packed stream, counted from the end of the 32-byte start header.
    uint64_t packPos = 0;
    std::vector<uint64_t> packSizes;
    std::vector<SevenZipFolder> folders;
    // One per stream of the unpacked folders, in order.
    std::vector<uint64_t> streamSizes;
    std::vector<bool> streamCrcDefined;
    std::vector<uint32_t> streamCrcs;
};

std::vector<bool> readBits(Cursor& c, uint64_t count)
{
    // Bits are read high bit first. The result is shorter than count only when the cursor has
    // failed, which the caller sees through ok().
    std::vector<bool> bits;
    uint8_t byte = 0;
    for (uint64_t i = 0; i < count && c.ok(); ++i) {
        if (i % 8 == 0) {
            byte = c.byte();
        }
        bits.push_back((byte & (0x80 >> (i % 8))) != 0);
    }
    return bits;
}

void readDigests(Cursor& c, uint64_t count, std::vector<bool>& defined, std::vector<uint32_t>& crcs)
{
    // A nonzero first byte means every item has a CRC; otherwise a bit vector says which do. Each
    // defined item then takes a 32-bit CRC, and undefined ones stay 0 in crcs.
    const bool all = c.byte() != 0;
    defined = all ? std::vector<bool>(static_cast<size_t>(count), true) : readBits(c, count);
    crcs.assign(static_cast<size_t>(count), 0);
    for (uint64_t i = 0; i < count && c.ok(); ++i) {
        if (defined[i]) {
            crcs[i] = c.u32();
        }
    }
}

// Reads a folder's coders and bindings; outStreams counts its coders' outputs and mainOut is
// the one output no coder reads, the folder's unpacked stream.
bool readFolder(Cursor& c, SevenZipFolder& folder, uint64_t& outStreams, uint64_t& mainOut)
{
    // In the coder flags, the low four bits give the ID length, 0x10 adds input and output counts,
    // 0x20 a properties block and 0x80 alternatives. Counts are capped at 64, so the bound vector
    // stays small.
    const uint64_t coders = c.count(64);
    uint64_t ins = 0;
    uint64_t outs = 0;
    for (uint64_t i = 0; i < coders && c.ok(); ++i) {
        const uint8_t flags = c.byte();
        if (flags & 0x80) {
            return false; // alternative methods: never written
        }
        std::vector<uint8_t> id(c.here(), c.here() + std::min<size_t>(flags & 0x0F, c.left()));
        c.skip(flags & 0x0F);
        uint64_t in = 1;
        uint64_t out = 1;
        if (flags & 0x10) {
            in = c.count(64);
            out = c.count(64);
        }
        std::vector<uint8_t> props;
        if (flags & 0x20) {
            const uint64_t n = c.count(c.left());
            props.assign(c.here(), c.here() + n);
            c.skip(n);
        }
        ins += in;
        outs += out;
        if (coders == 1) {
            folder.coderId = id;
            folder.properties = props;
            folder.simple = in == 1 && out == 1;
        }
    }
    // The outs - 1 bind pairs each tie one output to an input, so ins must be at least outs - 1;
    // this also keeps packed below from going negative.
    if (outs == 0 || ins + 1 < outs) {
        return false;
    }
    const uint64_t bindPairs = outs - 1;
    std::vector<bool> bound(static_cast<size_t>(outs), false);
    for (uint64_t i = 0; i < bindPairs && c.ok(); ++i) {
        c.number(); // the input bound
        const uint64_t out = c.number();
        if (out >= outs) {
            return false;
        }
        bound[static_cast<size_t>(out)] = true;
    }
    // With outs - 1 pairs, at least one output stays unbound, so mainOut is always below outs.
    // Example: two coders of one input and output each give outs 2 and one pair; if it binds
    // output 1, mainOut is 0.
    mainOut = static_cast<uint64_t>(std::find(bound.begin(), bound.end(), false) - bound.begin());
    const uint64_t packed = ins - bindPairs;
    // A folder with one packed input lists no index for it. With more than one, the indices are
    // listed, and they are read only to move past them.
    if (packed > 1) {
        for (uint64_t i = 0; i < packed && c.ok(); ++i) {
            c.number();
        }
    }
    outStreams = outs;
    return c.ok();
}

// Reads a streams-info block property by property until End, filling s. An unknown property or an
// inconsistent count fails the whole block. On success, s has one size and one CRC slot per
// unpacked stream, in folder order.
bool readStreamsInfo(Cursor& c, SevenZipStreams& s)
{
    std::vector<uint64_t> perFolder; // unpack streams of each folder
    bool haveSubStreams = false;
    for (uint8_t id = c.byte(); c.ok() && id != k7zEnd; id = c.byte()) {
        if (id == k7zPackInfo) {
            // PackInfo holds the pack position, a stream count, then sizes and optional CRCs. The
            // pack CRCs are read only to move past them.
            s.packPos = c.number();
            const uint64_t n = c.count(c.left());
            for (uint8_t t = c.byte(); c.ok() && t != k7zEnd; t = c.byte()) {
                if (t == k7zSize) {
                    for (uint64_t i = 0; i < n && c.ok(); ++i) {
                        s.packSizes.push_back(c.number());
                    }
                } else if (t == k7zCrc) {
                    std::vector<bool> defined;
                    std::vector<uint32_t> crcs;
                    readDigests(c, n, defined, crcs);
                } else {
                    return false;
                }
            }
        } else if (id == k7zUnpackInfo) {
            if (c.byte() != k7zFolder) {
                return false;
            }
            const uint64_t n = c.count(c.left());
            if (c.byte() != 0) {
                return false; // folders stored elsewhere
            }
            std::vector<uint64_t> outStreams(static_cast<size_t>(n), 0);
            std::vector<uint64_t> mainOut(static_cast<size_t>(n), 0);
            s.folders.resize(static_cast<size_t>(n));
            for (uint64_t i = 0; i < n; ++i) {
                if (!readFolder(c, s.folders[i], outStreams[i], mainOut[i])) {
                    return false;
                }
            }
            // CodersUnpackSize gives a size for every output of every folder. Only the main
            // output's size is the folder's unpacked size.
            if (c.byte() != k7zCodersUnpackSize) {
                return false;
            }
            for (uint64_t i = 0; i < n && c.ok(); ++i) {
                for (uint64_t k = 0; k < outStreams[i] && c.ok(); ++k) {
                    const uint64_t size = c.number();
                    if (k == mainOut[i]) {
                        s.folders[i].unpackSize = size;
                    }
                }
            }
            for (uint8_t t = c.byte(); c.ok() && t != k7zEnd; t = c.byte()) {
                if (t != k7zCrc) {
                    return false;
                }
                std::vector<bool> defined;
                std::vector<uint32_t> crcs;
                readDigests(c, n, defined, crcs);
                for (uint64_t i = 0; i < n && c.ok(); ++i) {
                    s.folders[i].crcDefined = defined[i];
                    s.folders[i].crc = crcs[i];
                }
            }
        } else if (id == k7zSubStreamsInfo) {
            haveSubStreams = true;
            // Each folder has one stream until NumUnpackStream says otherwise. The folders come
            // from UnpackInfo read earlier in this loop; with none, perFolder is empty.
            perFolder.assign(s.folders.size(), 1);
            uint8_t t = c.byte();
            if (t == k7zNumUnpackStream) {
                for (uint64_t& n : perFolder) {
                    n = c.count(UINT32_MAX);
                }
                t = c.byte();
            }
            s.streamSizes.clear();
            for (size_t f = 0; f < s.folders.size() && c.ok(); ++f) {
                if (perFolder[f] == 0) {
                    continue;
                }
                uint64_t sum = 0;
                // Sizes are listed for all but a folder's last stream, which gets what remains.
                // Example: a 100-byte folder with three streams lists 30 and 50, and the third is
                // 20. A list summing past the folder size is refused.
                if (t == k7zSize) {
                    for (uint64_t k = 1; k < perFolder[f] && c.ok(); ++k) {
                        const uint64_t size = c.number();
                        s.streamSizes.push_back(size);
                        sum += size;
                    }
                } else if (perFolder[f] > 1) {
                    return false;
                }
                if (sum > s.folders[f].unpackSize) {
                    return false;
                }
                s.streamSizes.push_back(s.folders[f].unpackSize - sum);
            }
            if (t == k7zSize) {
                t = c.byte();
            }
            // CRCs: a folder of one stream with a folder CRC has it already.
            uint64_t needed = 0;
            for (size_t f = 0; f < s.folders.size(); ++f) {
                if (!(perFolder[f] == 1 && s.folders[f].crcDefined)) {
                    needed += perFolder[f];
                }
            }
            std::vector<bool> defined;
            std::vector<uint32_t> crcs;
            while (c.ok() && t != k7zEnd) {
                if (t != k7zCrc) {
                    return false;
                }
                readDigests(c, needed, defined, crcs);
                t = c.byte();
            }
            size_t next = 0;
            for (size_t f = 0; f < s.folders.size() && c.ok(); ++f) {
                if (perFolder[f] == 1 && s.folders[f].crcDefined) {
                    s.streamCrcDefined.push_back(true);
                    s.streamCrcs.push_back(s.folders[f].crc);
                    continue;
                }
                for (uint64_t k = 0; k < perFolder[f]; ++k, ++next) {
                    // Streams past the end of the digest list, or with no list at all, get no CRC.
                    const bool has = next < defined.size() && defined[next];
                    s.streamCrcDefined.push_back(has);
                    s.streamCrcs.push_back(has ? crcs[next] : 0);
                }
            }
        } else {
            return false;
        }
    }
    if (!haveSubStreams) {
        // One stream per folder.
        for (const SevenZipFolder& f : s.folders) {
            s.streamSizes.push_back(f.unpackSize);
            s.streamCrcDefined.push_back(f.crcDefined);
            s.streamCrcs.push_back(f.crc);
        }
    }
    // Every stream must have both a size and a CRC slot, since files are matched to them by one
    // index.
    return c.ok() && s.streamSizes.size() == s.streamCrcs.size();
}

// Unpacks the one folder of an encoded header: stored, LZMA or LZMA2, nothing else.
std::optional<std::vector<uint8_t>>
unpackHeader(int fd, uint64_t archiveStart, const SevenZipStreams& s)
{
    // Only one folder of one coder with one input and one output, fed by a single packed stream,
    // is handled.
    if (s.folders.size() != 1 || s.packSizes.size() != 1 || !s.folders[0].simple) {
        return std::nullopt;
    }
    const SevenZipFolder& folder = s.folders[0];
    const uint64_t packSize = s.packSizes[0];
    if (packSize > kMax7zHeader || folder.unpackSize > kMax7zHeader) {
        return std::nullopt;
    }
    std::vector<uint8_t> packed(static_cast<size_t>(packSize));
    // The packed stream sits packPos bytes after the 32-byte start header.
    if (!readAt(fd, archiveStart + 32 + s.packPos, packed.data(), packed.size())) {
        return std::nullopt;
    }
    std::vector<uint8_t> out(static_cast<size_t>(folder.unpackSize));
    const std::vector<uint8_t>& id = folder.coderId;
    // Coder ID 00 is a plain copy, so its packed and unpacked sizes must be equal.
    if (id == std::vector<uint8_t>{0x00}) {
        if (packSize != folder.unpackSize) {
            return std::nullopt;
        }
        out = packed;
    } else {
        lzma_filter filters[2] = {};
        if (id == std::vector<uint8_t>{0x03, 0x01, 0x01}) {
            filters[0].id = LZMA_FILTER_LZMA1;
        } else if (id == std::vector<uint8_t>{0x21}) {
            filters[0].id = LZMA_FILTER_LZMA2;
        } else {
            return std::nullopt; // encrypted, or a filter chain
        }
        filters[1].id = LZMA_VLI_UNKNOWN;
        if (lzma_properties_decode(
                &filters[0], nullptr, folder.properties.data(), folder.properties.size())
            != LZMA_OK) {
            return std::nullopt;
        }
        lzma_stream strm = LZMA_STREAM_INIT;
        lzma_ret ret = lzma_raw_decoder(&strm, filters);
        std::free(filters[0].options);
        if (ret != LZMA_OK) {
            return std::nullopt;
        }
        strm.next_in = packed.data();
        strm.avail_in = packed.size();
        strm.next_out = out.data();
        strm.avail_out = out.size();
        ret = lzma_code(&strm, LZMA_FINISH);
        // The output buffer is exactly unpackSize, so decoding must fill it. A stream that ends
        // short, or a decoder error, gives nothing.
        const bool full = strm.avail_out == 0;
        lzma_end(&strm);
        if (!full || (ret != LZMA_OK && ret != LZMA_STREAM_END)) {
            return std::nullopt;
        }
    }
    // When the folder carries a CRC, the unpacked header must match it.
    if (folder.crcDefined && crc32(out.data(), out.size()) != folder.crc) {
        return std::nullopt;
    }
    return out;
}

MemberCrcs read7zCrcs(int fd)
{
    std::optional<uint64_t> start = findArchiveStart(fd, k7zSignature, 6, [&](uint64_t p) {
        // The start header is 32 bytes: signature, version, then at byte 8 a CRC-32 of the 20
        // bytes from byte 12 (next header offset, size and CRC). Only a signature followed by a
        // matching CRC counts.
        uint8_t head[32];
        return readAt(fd, p, head, 32)
               && crc32(head + 12, 20)
                      == (head[8] | head[9] << 8 | head[10] << 16 | uint32_t(head[11]) << 24);
    });
    if (!start) {
        return {};
    }
    uint8_t head[32];
    if (!readAt(fd, *start, head, 32)) {
        return {};
    }
    Cursor h(head + 12, 20);
    const uint64_t nextOffset = h.little(8);
    const uint64_t nextSize = h.little(8);
    const uint32_t nextCrc = h.u32();
    const uint64_t size = fileSize(fd);
    // Start, nextOffset and nextSize are each bounded before they are added, so the sum cannot
    // overflow. The next header offset counts from the end of the start header.
    if (nextSize == 0 || nextSize > kMax7zHeader || nextOffset > size
        || *start + 32 + nextOffset + nextSize > size) {
        return {};
    }
    std::vector<uint8_t> header(static_cast<size_t>(nextSize));
    if (!readAt(fd, *start + 32 + nextOffset, header.data(), header.size())
        || crc32(header.data(), header.size()) != nextCrc) {
        return {};
    }
    // An encoded header is a packed stream holding the real one (once or more).
    for (int depth = 0; depth < 4 && !header.empty() && header[0] == k7zEncodedHeader; ++depth) {
        Cursor c(header.data() + 1, header.size() - 1);
        SevenZipStreams s;
        if (!readStreamsInfo(c, s)) {
            return {};
        }
        std::optional<std::vector<uint8_t>> unpacked = unpackHeader(fd, *start, s);
        if (!unpacked) {
            return {};
        }
        header = std::move(*unpacked);
    }
    Cursor c(header.data(), header.size());
    if (c.byte() != k7zHeader) {
        return {};
    }
    SevenZipStreams streams;
    uint8_t id = c.byte();
    if (id == k7zArchiveProperties) {
        // Archive properties are skipped whole: each is a type byte followed by a length and that
        // many bytes.
        for (uint8_t t = c.byte(); c.ok() && t != k7zEnd; t = c.byte()) {
            c.skip(c.count(c.left()));
        }
        id = c.byte();
    }
    if (id == k7zAdditionalStreams) {
        // Additional streams are parsed only to move past them.
        SevenZipStreams ignored;
        if (!readStreamsInfo(c, ignored)) {
            return {};
        }
        id = c.byte();
    }
    if (id == k7zMainStreams) {
        if (!readStreamsInfo(c, streams)) {
            return {};
        }
        id = c.byte();
    }
    if (id != k7zFilesInfo) {
        return {};
    }
    // The file count comes first. Then each property is a type, a length and that many bytes, read
    // through its own cursor so that an unknown property is skipped by its length.
    const uint64_t files = c.count(c.left());
    std::vector<bool> emptyStream(static_cast<size_t>(files), false);
    std::vector<std::string> names;
    for (uint8_t type = c.byte(); c.ok() && type != k7zEnd; type = c.byte()) {
        const uint64_t length = c.count(c.left());
        Cursor p(c.here(), static_cast<size_t>(length));
        c.skip(length);
        if (type == k7zEmptyStream) {
            // Files marked here have no unpacked stream. Without this property, every file has
            // one.
            emptyStream = readBits(p, files);
        } else if (type == k7zNames) {
            // A nonzero first byte would place the names in another stream, and that is refused.
            if (p.byte() != 0) {
                return {};
            }
            std::vector<uint16_t> units;
            // Names are zero-terminated UTF-16LE strings. One that does not convert is kept as an
            // empty string, so later names stay at their file's index, and it is then left out.
            while (p.left() >= 2 && names.size() < files) {
                const auto unit = static_cast<uint16_t>(p.little(2));
                if (unit != 0) {
                    units.push_back(unit);
                    continue;
                }
                std::optional<std::string> name = utf16ToUtf8(units);
                names.push_back(name ? *name : std::string());
                units.clear();
            }
        }
        if (!p.ok()) {
            return {};
        }
    }
    // Every file needs a name, so a missing or partial Names property gives no CRCs.
    if (!c.ok() || names.size() != files) {
        return {};
    }
    MemberCrcs crcs;
    size_t stream = 0;
    // Files that are not empty streams take the unpacked streams in order, so a CRC is matched to
    // a file by position. Example: file A, a directory D marked empty, and file B take streams 0
    // and 1.
    for (uint64_t i = 0; i < files; ++i) {
        if (emptyStream[i]) {
            continue;
        }
        // More files with data than streams means the header does not fit together, and every CRC
        // is dropped.
        if (stream >= streams.streamSizes.size()) {
            return {};
        }
        if (streams.streamCrcDefined[stream] && !names[i].empty()) {
            crcs.add(memberPathFromArchive(kArchive7z, names[i]),
                     streams.streamSizes[stream],
                     streams.streamCrcs[stream]);
        }
        ++stream;
    }
    return crcs;
}

} // namespace

void MemberCrcs::add(const std::string& path,
                     uint64_t size,
                     uint32_t crc,
                     std::optional<uint64_t> localHeader)
{
    // The first add for a path wins, including its local header offset. A repeat with the same
    // size and CRC changes nothing, and a repeat that differs in either marks the path ambiguous
    // for good.
    auto [it, inserted] = m_entries.emplace(path, Entry{size, crc, false, localHeader});
    if (!inserted && (it->second.size != size || it->second.crc != crc)) {
        it->second.ambiguous = true;
    }
}

std::optional<uint32_t> MemberCrcs::find(const std::string& path, uint64_t size) const
{
    auto it = m_entries.find(path);
    // A CRC is given only for a path seen once, or always with the same values, and only when the
    // caller's size matches the recorded unpacked size.
    if (it == m_entries.end() || it->second.ambiguous || it->second.size != size) {
        return std::nullopt;
    }
    return it->second.crc;
}

std::optional<MemberCrcs::Location> MemberCrcs::location(const std::string& path) const
{
    auto it = m_entries.find(path);
    // Only zip entries whose two headers agreed carry a local header offset, so only they can give
    // a location.
    if (it == m_entries.end() || it->second.ambiguous || !it->second.localHeader) {
        return std::nullopt;
    }
    return Location{*it->second.localHeader, it->second.size, it->second.crc};
}

MemberCrcs readMemberCrcs(int kind, int fd)
{
    // A negative descriptor, like an unknown kind below, gives an empty set.
    if (fd < 0) {
        return {};
    }
    switch (kind) {
    case kArchiveZip:
        return readZipCrcs(fd);
    case kArchiveRar:
        return readRarCrcs(fd);
    case kArchive7z:
        return read7zCrcs(fd);
    default:
        return {};
    }
}

} // namespace vesk
