// FileList keeps three structures side by side:
//
// - entries in chunks of growing size (up to kMaxChunk entries) that never move, so a
//   FileEntry* handed out stays valid until Clear and adding costs no allocation per entry;
// - groups in an open-addressing hash table on the key, each group heading a singly linked
//   chain of its entries (newest first, through FileEntry::Next);
// - the key order of the groups as a vector of table slots. Groups created with a key above
//   every key so far (ascending input) go straight to its end; any other new group waits at the
//   end until a walk needs the order, when the waiting ones are sorted and merged in at once.
//
// The cursor is a group slot plus an entry. Its position in the key order is looked up again
// by key after the order changed, so a walk that continues after additions visits the groups
// whose keys lie beyond the cursor group, new ones included.

#include "model/FileList.h"

#include "base/Ascii.h"

#include <algorithm>

namespace vesk {

namespace {

constexpr size_t kFirstChunk = 64;
constexpr size_t kMaxChunk = 4096;
constexpr size_t kFirstSlots = 64;

uint64_t mixKey(uint64_t key)
{
    key ^= key >> 30;
    key *= 0xbf58476d1ce4e5b9ULL;
    key ^= key >> 27;
    key *= 0x94d049bb133111ebULL;
    key ^= key >> 31;
    return key;
}

// FNV-1a over the path with ASCII letters folded, so paths equal by equalsIgnoreAsciiCase hash
// alike.
uint64_t foldedHash(const std::string& s)
{
    uint64_t h = 0xcbf29ce484222325ULL;
    for (char c : s) {
        h ^= static_cast<unsigned char>(asciiUpper(c));
        h *= 0x100000001b3ULL;
    }
    return h;
}

} // namespace

FileList::FileList() = default;

FileList::~FileList() = default;

void FileList::Clear()
{
    // Groups first: they point into the chunks.
    m_groups = std::vector<SizeGroup>();
    m_order = std::vector<uint32_t>();
    m_sortedCount = 0;
    m_chunks = std::vector<std::unique_ptr<FileEntry[]>>();
    m_chunkUsed = 0;
    m_chunkCapacity = 0;
    m_archiveIndex.reset();
    m_total = 0;
    clearCursor();
}

FileEntry* FileList::allocateEntry()
{
    if (m_chunkUsed == m_chunkCapacity) {
        const size_t capacity =
            m_chunks.empty() ? kFirstChunk : std::min(m_chunkCapacity * 2, kMaxChunk);
        m_chunks.push_back(std::make_unique<FileEntry[]>(capacity));
        m_chunkCapacity = capacity;
        m_chunkUsed = 0;
    }
    return &m_chunks.back()[m_chunkUsed++];
}

void FileList::growTable()
{
    const size_t size = m_groups.empty() ? kFirstSlots : m_groups.size() * 2;
    std::vector<SizeGroup> table(size);
    const size_t mask = size - 1;
    // Moving the groups in key order keeps m_order (and the cursor) valid with the new slots.
    for (uint32_t& slot : m_order) {
        size_t i = mixKey(m_groups[slot].Size) & mask;
        while (table[i].First) {
            i = (i + 1) & mask;
        }
        table[i] = m_groups[slot];
        if (slot == m_cursorGroup) {
            m_cursorGroup = static_cast<uint32_t>(i);
        }
        slot = static_cast<uint32_t>(i);
    }
    m_groups = std::move(table);
}

uint32_t FileList::groupFor(uint64_t sizeKey)
{
    if ((m_order.size() + 1) * 2 > m_groups.size()) {
        growTable();
    }
    const size_t mask = m_groups.size() - 1;
    size_t i = mixKey(sizeKey) & mask;
    while (m_groups[i].First) {
        if (m_groups[i].Size == sizeKey) {
            return static_cast<uint32_t>(i);
        }
        i = (i + 1) & mask;
    }

    const auto g = static_cast<uint32_t>(i);
    m_groups[g] = SizeGroup{sizeKey, 0, nullptr};
    const bool inOrder = m_sortedCount == m_order.size()
                         && (m_order.empty() || sizeKey > m_groups[m_order.back()].Size);
    m_order.push_back(g);
    if (inOrder) {
        m_sortedCount = m_order.size();
    }
    return g;
}

void FileList::ensureOrder()
{
    if (m_sortedCount == m_order.size()) {
        return;
    }
    const auto byKey = [this](uint32_t a, uint32_t b) {
        return m_groups[a].Size < m_groups[b].Size;
    };
    const auto middle = m_order.begin() + static_cast<std::ptrdiff_t>(m_sortedCount);
    std::sort(middle, m_order.end(), byKey);
    std::inplace_merge(m_order.begin(), middle, m_order.end(), byKey);
    m_sortedCount = m_order.size();
    m_cursorPosKnown = false;
}

size_t FileList::cursorPosition()
{
    ensureOrder();
    if (!m_cursorPosKnown) {
        const uint64_t key = m_groups[m_cursorGroup].Size;
        const auto it =
            std::lower_bound(m_order.begin(), m_order.end(), key, [this](uint32_t g, uint64_t k) {
                return m_groups[g].Size < k;
            });
        m_cursorPos = static_cast<size_t>(it - m_order.begin());
        m_cursorPosKnown = true;
    }
    return m_cursorPos;
}

void FileList::setCursorGroupAt(size_t position)
{
    m_cursorGroup = m_order[position];
    m_cursorPos = position;
    m_cursorPosKnown = true;
    m_cursorEntry = nullptr;
}

void FileList::clearCursor()
{
    m_cursorGroup = kNoGroup;
    m_cursorPos = 0;
    m_cursorPosKnown = false;
    m_cursorEntry = nullptr;
}

FileEntry& FileList::Add(uint64_t sizeKey, FileEntry entry)
{
    FileEntry* e = allocateEntry();
    *e = std::move(entry);
    e->Matched = false;
    e->Active = true;
    e->HeadCache = nullptr;
    e->HeadCrc = 0;
    e->FullCrc = 0;
    e->HeadCrcValid = false;
    e->FullCrcValid = false;
    e->CrcFromArchive = false;

    const uint32_t g = groupFor(sizeKey);
    SizeGroup& group = m_groups[g];
    e->Next = group.First;
    group.First = e;
    const int32_t count = e->isWholeArchive() ? e->Members->PendingCount() : 1;
    group.Count += count;
    m_total += count;

    m_cursorGroup = g;
    m_cursorPosKnown = false;
    m_cursorEntry = nullptr;
    m_archiveIndex.reset();
    return *e;
}

FileEntry& FileList::AppendCopy(uint64_t sizeKey, const FileEntry& entry)
{
    FileEntry* e = allocateEntry();
    e->Path = entry.Path;
    e->MemberPath = entry.MemberPath;
    e->Modified = entry.Modified;
    e->Device = entry.Device;
    e->Inode = entry.Inode;
    e->Changed = entry.Changed;
    e->ArchiveKind = entry.ArchiveKind;
    e->DirLength = entry.DirLength;
    e->RootLength = entry.RootLength;
    e->HeadCrc = entry.HeadCrc;
    e->FullCrc = entry.FullCrc;
    e->HeadCrcValid = entry.HeadCrcValid;
    e->FullCrcValid = entry.FullCrcValid;
    e->CrcFromArchive = entry.CrcFromArchive;
    e->Matched = false;
    e->Active = true;
    e->HeadCache = nullptr;

    int32_t count = 1;
    if (entry.isWholeArchive()) {
        e->Members = std::make_unique<MemberList>();
        for (const ArchiveMember& member : entry.Members->members()) {
            if (member.Pending) {
                e->Members->Insert(member);
            }
        }
        count = e->Members->PendingCount();
    }

    // With keys in ascending order the group is always the last one (or a new one after it).
    const uint32_t g = groupFor(sizeKey);
    SizeGroup& group = m_groups[g];
    e->Next = group.First;
    group.First = e;
    group.Count += count;
    m_total += count;
    m_archiveIndex.reset();
    return *e;
}

bool FileList::FirstGroup(uint64_t& sizeKey)
{
    ensureOrder();
    if (m_order.empty()) {
        clearCursor();
        return false;
    }
    setCursorGroupAt(0);
    sizeKey = m_groups[m_cursorGroup].Size;
    return true;
}

bool FileList::NextGroup(uint64_t& sizeKey)
{
    if (m_cursorGroup == kNoGroup) {
        return false;
    }
    const size_t next = cursorPosition() + 1;
    if (next >= m_order.size()) {
        clearCursor();
        return false;
    }
    setCursorGroupAt(next);
    sizeKey = m_groups[m_cursorGroup].Size;
    return true;
}

FileEntry* FileList::FirstActive()
{
    if (m_cursorGroup == kNoGroup) {
        m_cursorEntry = nullptr;
        return nullptr;
    }
    FileEntry* e = m_groups[m_cursorGroup].First;
    while (e && !e->Active) {
        e = e->Next;
    }
    m_cursorEntry = e;
    return e;
}

FileEntry* FileList::NextActive()
{
    if (!m_cursorEntry) {
        return nullptr;
    }
    FileEntry* e = m_cursorEntry->Next;
    while (e && !e->Active) {
        e = e->Next;
    }
    m_cursorEntry = e;
    return e;
}

FileEntry* FileList::GroupHead()
{
    return m_cursorGroup == kNoGroup ? nullptr : m_groups[m_cursorGroup].First;
}

int32_t FileList::GroupCount() const
{
    return m_cursorGroup == kNoGroup ? 0 : m_groups[m_cursorGroup].Count;
}

uint64_t FileList::GroupSize() const
{
    return m_cursorGroup == kNoGroup ? 0 : m_groups[m_cursorGroup].Size;
}

FileEntry* FileList::activeFromHere(FileEntry* e, uint64_t& sizeKey)
{
    while (true) {
        while (e && !e->Active) {
            e = e->Next;
        }
        if (e) {
            m_cursorEntry = e;
            sizeKey = m_groups[m_cursorGroup].Size;
            return e;
        }
        const size_t next = cursorPosition() + 1;
        if (next >= m_order.size()) {
            clearCursor();
            return nullptr;
        }
        setCursorGroupAt(next);
        e = m_groups[m_cursorGroup].First;
    }
}

FileEntry* FileList::FirstActiveOverall(uint64_t& sizeKey)
{
    ensureOrder();
    if (m_order.empty()) {
        clearCursor();
        return nullptr;
    }
    setCursorGroupAt(0);
    return activeFromHere(m_groups[m_cursorGroup].First, sizeKey);
}

FileEntry* FileList::NextActiveOverall(uint64_t& sizeKey)
{
    if (m_cursorGroup == kNoGroup || !m_cursorEntry) {
        return nullptr;
    }
    return activeFromHere(m_cursorEntry->Next, sizeKey);
}

FileEntry* FileList::FindInGroup(const FileEntry& entry)
{
    if (m_cursorGroup == kNoGroup) {
        return nullptr;
    }
    for (FileEntry* e = m_groups[m_cursorGroup].First; e; e = e->Next) {
        if (equalsIgnoreAsciiCase(e->Path, entry.Path)
            && (entry.MemberPath.empty()
                || equalsIgnoreAsciiCase(e->MemberPath, entry.MemberPath))) {
            return e;
        }
    }
    return nullptr;
}

void FileList::buildArchiveIndex()
{
    ensureOrder();
    auto index = std::make_unique<ArchiveIndex>();
    index->entries.reserve(static_cast<size_t>(std::max(m_total, 0)));
    for (uint32_t g : m_order) {
        for (FileEntry* e = m_groups[g].First; e; e = e->Next) {
            index->entries.push_back(e);
        }
    }
    index->byPath.reserve(index->entries.size());
    for (size_t i = 0; i < index->entries.size(); ++i) {
        index->byPath.emplace_back(foldedHash(index->entries[i]->Path), static_cast<uint32_t>(i));
    }
    std::sort(index->byPath.begin(), index->byPath.end());
    m_archiveIndex = std::move(index);
}

bool FileList::NextFullyMatchedArchive(std::string& archivePath)
{
    // Find the first active entry not yet marked (ArchiveKind -1); every active entry from it
    // to the end of the list with the same path (ASCII case folded) is noted and marked; the
    // archive is returned when all of them were Matched, else the search goes on. Entries
    // before the resume point were inactive or marked when the search passed them, so it
    // need not start over from the beginning on every call.
    if (!m_archiveIndex) {
        buildArchiveIndex();
    }
    ArchiveIndex& index = *m_archiveIndex;
    while (index.next < index.entries.size()) {
        const size_t position = index.next++;
        FileEntry* candidate = index.entries[position];
        if (!candidate->Active || candidate->ArchiveKind == kPlainFile) {
            continue;
        }
        const std::string& path = candidate->Path;
        const uint64_t hash = foldedHash(path);
        auto it = std::lower_bound(index.byPath.begin(),
                                   index.byPath.end(),
                                   std::make_pair(hash, static_cast<uint32_t>(position)));
        bool allMatched = true;
        for (; it != index.byPath.end() && it->first == hash; ++it) {
            FileEntry* e = index.entries[it->second];
            if (!e->Active || !equalsIgnoreAsciiCase(e->Path, path)) {
                continue;
            }
            if (!e->Matched) {
                allMatched = false;
            }
            e->ArchiveKind = kPlainFile;
        }
        if (allMatched) {
            archivePath = path;
            return true;
        }
    }
    return false;
}

} // namespace vesk
