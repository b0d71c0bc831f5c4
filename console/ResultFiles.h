#pragma once

// The files a console run writes: the log file (lines appended batch by batch), the same-files
// list as CSV and the run's results as JSON. Each writer returns the failed call's errno and
// the path; nothing here prints.

#include "base/Result.h"
#include "model/Records.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vesk {

// Identical pairs as the console keeps them: a deque, so that a long list grows without ever
// being copied to a larger block. The records point into the engine's lists, which stay until
// the engine releases its results.
using SamePairList = std::deque<PairRecord>;

// Opens `path` for writing without changing it, creating it (empty) when missing: run before
// the run starts, so that a file that cannot be written stops the program before anything is
// deleted.
Status checkWritable(const std::string& path);

// Appends the lines to the log file, each followed by CR LF, in one open/close. A file that is
// new or empty first gets the UTF-8 byte-order mark EF BB BF.
Status appendLogLines(const std::string& path, const std::deque<std::string>& lines);
// The same with the lines already joined, each ended by CR LF.
Status appendLogText(const std::string& path, const std::string& lines);

// One line of the same-files CSV: delete-side name, delete-side folder, keep-side name,
// keep-side folder and keep-side modification time, each in double quotes (a quote inside a
// field doubled), separated by commas, ended by CR LF.
std::string csvLine(const SamePair& pair);

// A JSON string literal of raw bytes. Valid UTF-8 is written as it is, with '"', '\' and the
// control characters escaped; each byte that is not part of valid UTF-8 (also encoded
// surrogates, overlong forms and code points above U+10FFFF) is written as the lone surrogate
// \udcXX, XX being the byte (0x80-0xFF), the "surrogateescape" convention, so the original
// bytes can be recovered exactly.
std::string jsonString(std::string_view bytes);

// A same-files record's folder and name as one path: joined with "/" unless the folder ends in
// one. Archive modes give folders without the "/" and members as archive path and member path,
// which so become "archive/member".
std::string pairPath(const std::string& folder, const std::string& name);

// The files a run found identical to no other, handed one by one to `each` as they are met, so
// a long list is never held whole. The JSON has an "unmatched" list only when it is given.
using UnmatchedFiles = std::function<void(const std::function<void(std::string_view)>& each)>;

// The groups of identical files a run found, built pair by pair as the pairs come, so a group of
// n copies costs n files however many pairs it gave. A file is one group member whichever
// list's entry names it (its path and its member path tell it). Each file is kept, listed (the
// copy a pair would delete) or deleted; a file deleted in one pair and listed or kept in another
// is deleted, one listed in one pair and kept in another is listed.
class ResultGroups
{
public:
    void addListed(const PairRecord& pair) { add(pair, kListed); }
    void addDeleted(const PairRecord& pair) { add(pair, kDeleted); }
    // The members of an archive deleted as a whole become deleted.
    void markArchiveDeleted(std::string_view archive);
    // Whether the file of the entry is in a group.
    bool contains(const FileEntry& entry) const;
    // Whether a group holds files of the size (the size key of the pairs' group). A file of
    // another size is in no group, which saves looking its path up.
    bool hasSize(uint64_t size) const { return m_sizes.contains(size); }
    size_t fileCount() const { return m_nodes.size(); }

    // {"groups":[{"size":n,"files":[{"path":P,"status":"kept|listed|deleted"},...]},...]}
    // (with unmatched given, "unmatched":[P,...] after the groups) and a line feed: each group's
    // files ordered by path (bytes), the groups by size and then by their first path, so the file
    // does not depend on the order the pairs came in. A path is the file's path, or an archive's
    // path, "/" and the member's path.
    template <typename Emit> void emitJson(const UnmatchedFiles& unmatched, Emit&& emit) const;

private:
    enum : uint8_t
    {
        kKept = 0,
        kListed = 1,
        kDeleted = 2
    };
    struct Key
    {
        std::string_view path;
        std::string_view member;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash
    {
        size_t operator()(const Key& key) const;
    };
    struct Node
    {
        const FileEntry* entry;
        uint64_t size;
        uint32_t parent;
        uint8_t status;
    };
    void add(const PairRecord& pair, uint8_t otherStatus);
    uint32_t nodeOf(const FileEntry& entry, uint64_t size);
    uint32_t root(uint32_t node);

    std::vector<Node> m_nodes;
    std::unordered_map<Key, uint32_t, KeyHash> m_index;
    std::unordered_set<uint64_t> m_sizes;
};

std::string resultsJson(const ResultGroups& groups, const UnmatchedFiles& unmatched);
Status
writeJson(const std::string& path, const ResultGroups& groups, const UnmatchedFiles& unmatched);

// Appends a JSON string literal of raw bytes to `out`, as jsonString makes it.
void appendJsonString(std::string& out, std::string_view bytes);

// Writes the CSV of the same-files list as the pairs come: the byte-order mark when opened,
// then one csvLine per pair.
class CsvWriter
{
public:
    CsvWriter() = default;
    ~CsvWriter();
    CsvWriter(const CsvWriter&) = delete;
    CsvWriter& operator=(const CsvWriter&) = delete;

    // Replaces the file's contents with the byte-order mark.
    Status open(const std::string& path);
    bool isOpen() const { return m_fd >= 0; }
    // Queues the pair's line; written when enough has gathered, or by flush.
    Status add(const PairRecord& pair);
    Status flush();
    // Flushes and closes (a late write error included).
    Status close();
    // Closes without writing what is queued (after a failure).
    void abandon();

private:
    std::string m_path;
    std::string m_buffer;
    int m_fd = -1;
};

} // namespace vesk
