/*
 * Writes the console run's output files and builds the groups of identical files for the JSON
 * results. Log lines are joined and appended through appendUtf8File. CsvWriter buffers one quoted
 * line per pair and writes in 64 KiB batches. ResultGroups is a union-find over the files of the
 * pairs, indexed by path and member path, and is sorted only when emitJson streams it out. JSON
 * strings keep valid UTF-8 bytes as they are and escape the rest, with a word-at-a-time scan that
 * copies the common plain-ASCII run at once.
 */
#include "console/ResultFiles.h"

#include "base/FileIo.h"
#include "base/Paths.h"
#include "base/UniqueFd.h"
#include "base/Utf8.h"
#include "model/FileEntry.h"
#include "model/TimeText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

namespace vesk {

namespace {

// Opens `path` with `flags`, writes `data` and closes it.
void appendHexEscape(std::string& out, const char* prefix, unsigned value)
{
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%s%02x", prefix, value);
    out += buffer;
}

// Doubles each double quote and copies every other byte unchanged, so a"b becomes a""b. The caller
// adds the surrounding quotes.
std::string csvField(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        out += c;
        if (c == '"') {
            out += '"';
        }
    }
    return out;
}

} // namespace

Status checkWritable(const std::string& path)
{
    // O_CREAT without O_TRUNC: an existing file keeps its contents and a missing one is created
    // empty. UniqueFd closes the descriptor on return.
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
    if (fd.get() < 0) {
        return errnoError(path);
    }
    return Success{};
}

Status appendLogLines(const std::string& path, const std::deque<std::string>& lines)
{
    // The whole batch is joined first, so the file is opened and written once per batch rather
    // than once per line.
    std::string data;
    for (const std::string& line : lines) {
        data += line;
        data += "\r\n";
    }
    return appendUtf8File(path, data);
}

Status appendLogText(const std::string& path, const std::string& lines)
{
    return appendUtf8File(path, lines);
}

std::string csvLine(const SamePair& pair)
{
    // Only the keep side's time is written, formatted by fileTimeText.
    return "\"" + csvField(pair.deleteName) + "\",\"" + csvField(pair.deleteFolder) + "\",\""
           + csvField(pair.keepName) + "\",\"" + csvField(pair.keepFolder) + "\",\""
           + csvField(fileTimeText(pair.keepTime)) + "\"\r\n";
}

namespace {

// Multiplying kOnes by a byte value repeats that value in all eight bytes. kHighs holds the high
// bit of each byte.
constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighs = 0x8080808080808080ull;

uint64_t wordAt(std::string_view bytes, size_t pos)
{
    uint64_t word = 0;
    // memcpy reads the eight bytes at any alignment. The caller keeps pos + 8 within the view.
    std::memcpy(&word, bytes.data() + pos, sizeof word);
    return word;
}

// Whether any byte of the word is below n (n at most 0x80).
constexpr bool anyBelow(uint64_t word, uint64_t n)
{
    // Subtracting n from every byte sets a byte's high bit where it was below n, and masking with
    // ~word drops bytes whose own high bit was already set. With n at most 0x80, a nonzero result
    // means at least one byte is below n.
    return ((word - kOnes * n) & ~word & kHighs) != 0;
}

// Whether any of the eight bytes is one appendJsonString escapes or checks: a control
// character (below 0x20, or DEL), '"', '\\' or a byte of 0x80 and above.
constexpr bool needsCare(uint64_t word)
{
    // XOR with a repeated byte turns exactly the bytes equal to it into zero, which anyBelow(…, 1)
    // then finds. The high-bit test covers 0x80 and above.
    return (word & kHighs) != 0 || anyBelow(word, 0x20) || anyBelow(word ^ (kOnes * '"'), 1)
           || anyBelow(word ^ (kOnes * '\\'), 1) || anyBelow(word ^ (kOnes * 0x7F), 1);
}

} // namespace

void appendJsonString(std::string& out, std::string_view bytes)
{
    out.reserve(out.size() + bytes.size() + 2);
    out += '"';
    // Most paths need no escape at all: copy the plain ASCII run at once, found eight bytes at
    // a time.
    size_t pos = 0;
    // Skips whole words holding no special byte. It stops at the first word that holds one, or
    // when fewer than eight bytes remain.
    while (pos + 8 <= bytes.size() && !needsCare(wordAt(bytes, pos))) {
        pos += 8;
    }
    // Walks byte by byte to the exact first special byte, so the copied prefix ends right before
    // it.
    while (pos < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[pos]);
        if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') {
            break;
        }
        ++pos;
    }
    // The plain prefix goes out in one append; everything from pos on passes through the escaping
    // loop.
    out.append(bytes.substr(0, pos));
    while (pos < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[pos]);
        if (c >= 0x80) {
            const size_t length = validUtf8Length(bytes, pos);
            if (length == 0) {
                appendHexEscape(out, "\\udc", c);
                ++pos;
            } else {
                out.append(bytes.substr(pos, length));
                pos += length;
            }
            continue;
        }
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20 || c == 0x7F) {
                appendHexEscape(out, "\\u00", c);
            } else {
                out += static_cast<char>(c);
            }
        }
        ++pos;
    }
    out += '"';
}

std::string jsonString(std::string_view bytes)
{
    std::string out;
    appendJsonString(out, bytes);
    return out;
}

std::string pairPath(const std::string& folder, const std::string& name)
{
    // An empty folder gives the name alone. "a/" with "b" gives "a/b", and so does "a" with "b".
    if (folder.empty() || folder.back() == '/') {
        return folder + name;
    }
    return folder + "/" + name;
}

// ---- Groups of identical files ----

size_t ResultGroups::KeyHash::operator()(const Key& key) const
{
    // Entries without a member hash on the path alone. The member's hash is multiplied by 31
    // before the XOR, so equal path and member hashes do not cancel to zero.
    const size_t h = std::hash<std::string_view>{}(key.path);
    return key.member.empty() ? h : h ^ (std::hash<std::string_view>{}(key.member) * 31);
}

uint32_t ResultGroups::nodeOf(const FileEntry& entry, uint64_t size)
{
    // try_emplace inserts the next free index only for a file not seen before. A file met again,
    // from either side of any pair, gets its existing node back.
    const auto [it, added] = m_index.try_emplace(Key{entry.path, entry.memberPath()},
                                                 static_cast<uint32_t>(m_nodes.size()));
    if (added) {
        // A new node is its own root and starts as kept; only add raises its status. The size
        // stored is the one from the first pair that brought the file in.
        m_nodes.push_back(Node{&entry, size, it->second, kKept});
        m_sizes.insert(size);
    }
    return it->second;
}

uint32_t ResultGroups::root(uint32_t node)
{
    // Path halving: each visited node is pointed at its grandparent, so later lookups along this
    // path grow shorter without recursion.
    while (m_nodes[node].parent != node) {
        m_nodes[node].parent = m_nodes[m_nodes[node].parent].parent;
        node = m_nodes[node].parent;
    }
    return node;
}

void ResultGroups::add(const PairRecord& pair, uint8_t otherStatus)
{
    const uint32_t keep = nodeOf(*pair.keep, pair.size);
    const uint32_t other = nodeOf(*pair.other, pair.size);
    // std::max keeps the strongest status: deleted (2) beats listed (1), which beats kept (0). The
    // keep side's status is never raised here.
    m_nodes[other].status = std::max(m_nodes[other].status, otherStatus);
    const uint32_t a = root(keep);
    const uint32_t b = root(other);
    // Nodes are numbered in the order their files were first met. With roots 3 and 1, node 3's
    // parent becomes 1.
    if (a != b) {
        // The older root stays, so a group's root is its first file.
        m_nodes[std::max(a, b)].parent = std::min(a, b);
    }
}

void ResultGroups::markArchiveDeleted(std::string_view archive)
{
    // Scans every node. Only archive members at that path change; a node for the archive file
    // itself, with an empty member path, keeps its status.
    for (Node& node : m_nodes) {
        if (node.entry->path == archive && !node.entry->memberPath().empty()) {
            node.status = kDeleted;
        }
    }
}

bool ResultGroups::contains(const FileEntry& entry) const
{
    // Looks the file up by path and member path without adding it, unlike nodeOf.
    return m_index.find(Key{entry.path, entry.memberPath()}) != m_index.end();
}

template <typename Emit>
void ResultGroups::emitJson(const UnmatchedFiles& unmatched, Emit&& emit) const
{
    // The files by group, each group's files by path, the groups by size and then by their
    // first path: an order that does not depend on when the pairs came.
    const uint32_t count = static_cast<uint32_t>(m_nodes.size());
    // Roots are found without path halving because the method is const. The pairs are then sorted
    // so that each group's files lie together, ordered by path and then member path.
    std::vector<std::pair<uint32_t, uint32_t>> byGroup(count); // (root, node)
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t r = i;
        while (m_nodes[r].parent != r) {
            r = m_nodes[r].parent;
        }
        byGroup[i] = {r, i};
    }
    auto pathLess = [this](uint32_t x, uint32_t y) {
        const FileEntry& a = *m_nodes[x].entry;
        const FileEntry& b = *m_nodes[y].entry;
        return a.path != b.path ? a.path < b.path : a.memberPath() < b.memberPath();
    };
    std::sort(byGroup.begin(), byGroup.end(), [&](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : pathLess(a.second, b.second);
    });
    struct Group
    {
        uint32_t first; // into byGroup
        uint32_t end;
    };
    std::vector<Group> groups;
    // Splits the sorted list into runs of equal root. Each run is one group, with first and end as
    // a half-open range into byGroup.
    for (uint32_t k = 0; k < count;) {
        uint32_t end = k + 1;
        while (end < count && byGroup[end].first == byGroup[k].first) {
            ++end;
        }
        groups.push_back({k, end});
        k = end;
    }
    // A group's size and sort path come from its first file after the path sort, which is its
    // smallest path.
    std::sort(groups.begin(), groups.end(), [&](const Group& a, const Group& b) {
        const uint64_t sizeA = m_nodes[byGroup[a.first].second].size;
        const uint64_t sizeB = m_nodes[byGroup[b.first].second].size;
        return sizeA != sizeB ? sizeA < sizeB
                              : pathLess(byGroup[a.first].second, byGroup[b.first].second);
    });
    std::vector<uint32_t> ordered;
    std::vector<uint32_t> groupStart;
    ordered.reserve(count);
    for (const Group& group : groups) {
        groupStart.push_back(static_cast<uint32_t>(ordered.size()));
        for (uint32_t k = group.first; k < group.end; ++k) {
            ordered.push_back(byGroup[k].second);
        }
    }

    // Indexed by the node status values kKept, kListed and kDeleted, 0 to 2.
    static constexpr std::string_view kStatus[] = {"kept", "listed", "deleted"};
    std::string out = "{\"groups\":[";
    std::string path;
    for (size_t g = 0; g < groupStart.size(); ++g) {
        const uint32_t first = groupStart[g];
        const uint32_t end = g + 1 < groupStart.size() ? groupStart[g + 1] : count;
        out += g == 0 ? "{\"size\":" : ",{\"size\":";
        out += std::to_string(m_nodes[ordered[first]].size);
        out += ",\"files\":[";
        for (uint32_t k = first; k < end; ++k) {
            const Node& node = m_nodes[ordered[k]];
            out += k == first ? "{\"path\":" : ",{\"path\":";
            path.assign(node.entry->path);
            if (!node.entry->memberPath().empty()) {
                path += '/';
                path += node.entry->memberPath();
            }
            appendJsonString(out, path);
            out += ",\"status\":\"";
            out += kStatus[node.status];
            out += "\"}";
        }
        out += "]}";
        // Once the text reaches 64 KiB it is handed to emit and cleared, which keeps memory
        // bounded for large results. The final emit below always runs, even for an empty result.
        if (out.size() >= 64 * 1024) {
            emit(std::string_view(out));
            out.clear();
        }
    }
    out += ']';
    if (unmatched) {
        out += ",\"unmatched\":[";
        bool first = true;
        // A comma goes before every name but the first. Unmatched names come out in the order the
        // callback gives them; they are not sorted.
        unmatched([&](std::string_view file) {
            if (!first) {
                out += ',';
            }
            first = false;
            appendJsonString(out, file);
            if (out.size() >= 64 * 1024) {
                emit(std::string_view(out));
                out.clear();
            }
        });
        out += ']';
    }
    out += "}\n";
    emit(std::string_view(out));
}

std::string resultsJson(const ResultGroups& groups, const UnmatchedFiles& unmatched)
{
    std::string out;
    // Gathers every piece into one string, for callers that want the whole JSON in memory.
    groups.emitJson(unmatched, [&out](std::string_view piece) { out += piece; });
    return out;
}

Status
writeJson(const std::string& path, const ResultGroups& groups, const UnmatchedFiles& unmatched)
{
    // O_TRUNC replaces any earlier contents of the results file.
    UniqueFd fd(::open(path.c_str(), O_TRUNC | O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
    if (fd.get() < 0) {
        return errnoError(path);
    }
    bool ok = true;
    // After the first failed write, ok stays false and the && skips every later write. The failure
    // is reported once emitting ends.
    groups.emitJson(unmatched,
                    [&](std::string_view piece) { ok = ok && writeAll(fd.get(), piece).ok(); });
    // A failed close is reported the same way as a failed write.
    if (!ok || !fd.close()) {
        return errnoError(path);
    }
    return Success{};
}

// ---- The same-files CSV, written as the pairs come ----

CsvWriter::~CsvWriter()
{
    // Closes without flushing: lines still in the buffer are lost unless close or flush ran first.
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

Status CsvWriter::open(const std::string& path)
{
    // The path is stored before opening, so this error and every later one names it.
    m_path = path;
    m_fd = ::open(path.c_str(), O_TRUNC | O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (m_fd < 0) {
        return errnoError(path);
    }
    // The byte-order mark is written at once, so even a run with no pairs leaves a CSV that holds
    // the mark.
    m_buffer.assign(kUtf8ByteOrderMark);
    return flush();
}

Status CsvWriter::add(const PairRecord& pair)
{
    m_buffer += csvLine(samePairOf(pair));
    // Lines gather until the buffer holds 64 KiB; smaller amounts wait for flush or close.
    return m_buffer.size() >= 64 * 1024 ? flush() : Status(Success{});
}

Status CsvWriter::flush()
{
    // With no file open or nothing queued there is nothing to do, so flush is harmless after
    // abandon or close.
    if (m_fd < 0 || m_buffer.empty()) {
        return Success{};
    }
    const bool ok = writeAll(m_fd, m_buffer).ok();
    // The buffer is cleared even when the write failed, so the same bytes are not written again by
    // a later flush.
    m_buffer.clear();
    return ok ? Status(Success{}) : Status(errnoError(m_path));
}

void CsvWriter::abandon()
{
    m_buffer.clear();
    // Setting m_fd to -1 keeps the destructor and later calls from closing the descriptor a second
    // time.
    if (m_fd >= 0) {
        ::close(std::exchange(m_fd, -1));
    }
}

Status CsvWriter::close()
{
    Status flushed = flush();
    if (m_fd >= 0) {
        const int fd = std::exchange(m_fd, -1);
        // A close error replaces the status only when the flush succeeded, so the first failure is
        // the one reported.
        if (::close(fd) != 0 && flushed) {
            flushed = errnoError(m_path);
        }
    }
    return flushed;
}

} // namespace vesk
