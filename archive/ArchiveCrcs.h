#pragma once

// The CRC-32 an archive records for each member. libarchive checks these while extracting but
// does not report them, so they are read here from the archive's own headers: the central
// directory of a zip, the file headers of a RAR4 or RAR5 archive, the header database of a 7z.
// Anything unexpected (a damaged or encrypted header, a layout not understood) gives no CRCs
// rather than doubtful ones: a member without a CRC is only compared the slow way.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

namespace vesk {

class MemberCrcs
{
public:
    // Records a member's CRC under its member path (as memberPathFromArchive makes it). A path
    // recorded twice with different sizes or CRCs is ambiguous and gives no CRC.
    // A zip member also records where its local header begins in the file.
    void add(const std::string& path,
             uint64_t size,
             uint32_t crc,
             std::optional<uint64_t> localHeader = std::nullopt);
    // The CRC recorded for the path, when its recorded size is `size`.
    std::optional<uint32_t> find(const std::string& path, uint64_t size) const;

    // Where a zip member's local header begins, with its size and CRC; none for a path that is
    // not recorded, is ambiguous, or has no local header recorded.
    struct Location
    {
        uint64_t localHeader;
        uint64_t size;
        uint32_t crc;
    };
    std::optional<Location> location(const std::string& path) const;
    bool empty() const { return m_entries.empty(); }
    size_t size() const { return m_entries.size(); }

private:
    struct Entry
    {
        uint64_t size;
        uint32_t crc;
        bool ambiguous;
        std::optional<uint64_t> localHeader;
    };
    std::unordered_map<std::string, Entry> m_entries;
};

// The CRCs recorded in the archive file open at `fd` (read with pread, its position untouched)
// for an archive of `kind`. Empty for kinds that record none (lzh records a CRC-16; cab and tar
// none) and whenever the headers cannot be read with confidence.
MemberCrcs readMemberCrcs(int kind, int fd);

} // namespace vesk
