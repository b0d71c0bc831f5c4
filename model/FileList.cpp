// FileList keeps three structures side by side:
//
// - entries in chunks of growing size (up to kMaxChunk entries) that never move, so a
//   FileEntry* handed out stays valid until clear() and adding costs no allocation per entry;
// - the groups in one array, each heading a singly linked chain of its entries (newest first,
//   through FileEntry::next). The array is kept in key order: a group created with a key above
//   every key so far (ascending input) goes straight to its end; any other new group waits at
//   the end until a walk needs the order, when the waiting ones are sorted and merged in at
//   once. A walk then reads the groups in the order they lie in memory: a scan of a million
//   files makes hundreds of thousands of groups, and a walk through a hash table in key order
//   would miss the cache at every group;
// - a hash index on the key over the array (open addressing), through which an addition finds
//   its group. Sorting moves the groups, so the index is built again when next needed.
//
// A walk (GroupIterator) stands on a position in the array and remembers the key there. When
// groups were created since it last looked (m_generation moved), it finds its place again by
// key, so a walk that continues after additions visits the groups whose keys lie beyond its
// group, new ones included.

#include "model/FileList.h"

#include "base/Ascii.h"

#include <algorithm>

namespace vesk {

namespace {

constexpr size_t kFirstChunk = 64;
constexpr size_t kMaxChunk = 4096;
constexpr size_t kFirstSlots = 64;

bool keyBelow(const SizeGroup& group, uint64_t key)
{
    return group.size < key;
}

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
uint64_t foldedHash(std::string_view s)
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

void FileList::clear()
{
    // Groups first: they point into the chunks.
    m_groups = std::vector<SizeGroup>();
    m_index = std::vector<IndexSlot>();
    m_indexStale = false;
    m_sortedCount = 0;
    m_chunks = std::vector<std::unique_ptr<FileEntry[]>>();
    m_chunkUsed = 0;
    m_chunkCapacity = 0;
    m_archiveIndex.reset();
    m_examinedBefore = std::vector<const FileEntry*>();
    m_total = 0;
    ++m_generation;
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

void FileList::rebuildIndex(size_t slots)
{
    m_index.assign(slots, IndexSlot{});
    const size_t mask = slots - 1;
    for (size_t g = 0; g < m_groups.size(); ++g) {
        const uint64_t hash = mixKey(m_groups[g].size);
        size_t i = hash & mask;
        while (m_index[i].group != 0) {
            i = (i + 1) & mask;
        }
        m_index[i] = IndexSlot{static_cast<uint32_t>(g + 1), static_cast<uint32_t>(hash >> 32)};
    }
    m_indexStale = false;
}

uint32_t FileList::groupFor(uint64_t sizeKey)
{
    if (m_indexStale || (m_groups.size() + 1) * 2 > m_index.size()) {
        size_t slots = kFirstSlots;
        while ((m_groups.size() + 1) * 2 > slots) {
            slots *= 2;
        }
        rebuildIndex(slots);
    }
    const uint64_t hash = mixKey(sizeKey);
    const auto tag = static_cast<uint32_t>(hash >> 32);
    const size_t mask = m_index.size() - 1;
    size_t i = hash & mask;
    for (; m_index[i].group != 0; i = (i + 1) & mask) {
        if (m_index[i].tag == tag && m_groups[m_index[i].group - 1].size == sizeKey) {
            return m_index[i].group - 1;
        }
    }

    const auto g = static_cast<uint32_t>(m_groups.size());
    const bool inOrder =
        m_sortedCount == m_groups.size() && (m_groups.empty() || sizeKey > m_groups.back().size);
    m_groups.push_back(SizeGroup{sizeKey, 0, nullptr});
    m_index[i] = IndexSlot{g + 1, tag};
    ++m_generation;
    if (inOrder) {
        m_sortedCount = m_groups.size();
    }
    return g;
}

void FileList::ensureOrder()
{
    if (m_sortedCount == m_groups.size()) {
        return;
    }
    const auto byKey = [](const SizeGroup& a, const SizeGroup& b) { return a.size < b.size; };
    const auto middle = m_groups.begin() + static_cast<std::ptrdiff_t>(m_sortedCount);
    std::sort(middle, m_groups.end(), byKey);
    std::inplace_merge(m_groups.begin(), middle, m_groups.end(), byKey);
    m_sortedCount = m_groups.size();
    // Most lists are not added to once walked: the index is freed, and built again when an
    // addition needs it.
    m_index = std::vector<IndexSlot>();
    m_indexStale = true;
}

size_t FileList::positionOf(uint64_t sizeKey)
{
    ensureOrder();
    return static_cast<size_t>(std::lower_bound(m_groups.begin(), m_groups.end(), sizeKey, keyBelow)
                               - m_groups.begin());
}

const SizeGroup* FileList::findGroup(uint64_t sizeKey) const
{
    if (m_indexStale) {
        // Stale only after sorting, so every group is in key order.
        const auto it = std::lower_bound(m_groups.begin(), m_groups.end(), sizeKey, keyBelow);
        return it != m_groups.end() && it->size == sizeKey ? &*it : nullptr;
    }
    if (m_index.empty()) {
        return nullptr;
    }
    const uint64_t hash = mixKey(sizeKey);
    const auto tag = static_cast<uint32_t>(hash >> 32);
    const size_t mask = m_index.size() - 1;
    for (size_t i = hash & mask; m_index[i].group != 0; i = (i + 1) & mask) {
        const SizeGroup& group = m_groups[m_index[i].group - 1];
        if (m_index[i].tag == tag && group.size == sizeKey) {
            return &group;
        }
    }
    return nullptr;
}

FileEntry& FileList::add(uint64_t sizeKey, FileEntry entry)
{
    FileEntry* e = allocateEntry();
    *e = std::move(entry);
    e->matched = false;
    e->active = true;
    e->headCache = nullptr;
    e->headCrc = 0;
    e->fullCrc = 0;
    e->headCrcValid = false;
    e->fullCrcValid = false;
    e->crcFromArchive = false;

    const uint32_t g = groupFor(sizeKey);
    SizeGroup& group = m_groups[g];
    e->next = group.first;
    group.first = e;
    const int32_t count = e->isWholeArchive() ? e->members()->pendingCount() : 1;
    group.count += count;
    m_total += count;
    dropArchiveIndex();
    return *e;
}

FileEntry& FileList::appendCopy(uint64_t sizeKey, const FileEntry& entry)
{
    FileEntry* e = allocateEntry();
    e->path = entry.path;
    e->setMemberPath(entry.memberPath());
    e->modified = entry.modified;
    e->device = entry.device;
    e->inode = entry.inode;
    e->changed = entry.changed;
    e->archiveKind = entry.archiveKind;
    e->dirLength = entry.dirLength;
    e->rootLength = entry.rootLength;
    e->folderNumber = entry.folderNumber;
    e->headCrc = entry.headCrc;
    e->fullCrc = entry.fullCrc;
    e->headCrcValid = entry.headCrcValid;
    e->fullCrcValid = entry.fullCrcValid;
    e->crcFromArchive = entry.crcFromArchive;
    e->matched = false;
    e->active = true;
    e->headCache = nullptr;

    int32_t count = 1;
    if (entry.isWholeArchive()) {
        e->makeMembers();
        for (const ArchiveMember& member : entry.members()->members()) {
            if (member.pending) {
                e->members()->insert(member);
            }
        }
        count = e->members()->pendingCount();
    }

    // With keys in ascending order the group is always the last one (or a new one after it).
    const uint32_t g = groupFor(sizeKey);
    SizeGroup& group = m_groups[g];
    e->next = group.first;
    group.first = e;
    group.count += count;
    m_total += count;
    dropArchiveIndex();
    return *e;
}

FileList::GroupIterator::GroupIterator(FileList* list)
    : m_list(list)
{
    m_list->ensureOrder();
    m_generation = m_list->m_generation;
    m_ended = m_list->m_groups.empty();
    if (!m_ended) {
        m_size = m_list->m_groups.front().size;
    }
}

void FileList::GroupIterator::settle() const
{
    m_generation = m_list->m_generation;
    if (!m_ended) {
        m_position = m_list->positionOf(m_size);
        m_ended = m_position >= m_list->m_groups.size();
    }
}

FileList::GroupIterator& FileList::GroupIterator::operator++()
{
    if (m_generation != m_list->m_generation) {
        // Groups were created (or the list cleared) since: go on after this group's key.
        settle();
        if (m_ended) {
            return *this;
        }
        if (m_list->m_groups[m_position].size == m_size) {
            ++m_position;
        }
    } else {
        ++m_position;
    }
    m_ended = m_position >= m_list->m_groups.size();
    if (!m_ended) {
        m_size = m_list->m_groups[m_position].size;
    }
    return *this;
}

FileList::ActiveEntryIterator::ActiveEntryIterator(FileList* list)
    : m_group(list)
{
    if (!(m_group == std::default_sentinel)) {
        m_entry = m_group->first;
    }
    settle();
}

void FileList::ActiveEntryIterator::settle()
{
    while (true) {
        while (m_entry && !m_entry->active) {
            m_entry = m_entry->next;
        }
        if (m_entry || m_group == std::default_sentinel) {
            return;
        }
        ++m_group;
        if (m_group == std::default_sentinel) {
            return;
        }
        m_entry = m_group->first;
    }
}

FileList::ActiveEntryIterator& FileList::ActiveEntryIterator::operator++()
{
    m_entry = m_entry->next;
    settle();
    return *this;
}

FileList::Range<FileList::GroupIterator> FileList::groupsBySize()
{
    return {GroupIterator(this)};
}

FileList::Range<FileList::ActiveEntryIterator> FileList::activeEntries()
{
    return {ActiveEntryIterator(this)};
}

FileEntry* SizeGroup::find(const FileEntry& entry) const
{
    for (FileEntry& e : entries()) {
        if (equalsIgnoreAsciiCase(e.path, entry.path)
            && (entry.memberPath().empty()
                || equalsIgnoreAsciiCase(e.memberPath(), entry.memberPath()))) {
            return &e;
        }
    }
    return nullptr;
}

void FileList::buildArchiveIndex()
{
    ensureOrder();
    auto index = std::make_unique<ArchiveIndex>();
    index->entries.reserve(static_cast<size_t>(std::max(m_total, 0)));
    for (const SizeGroup& group : m_groups) {
        for (FileEntry* e = group.first; e; e = e->next) {
            index->entries.push_back(e);
        }
    }
    index->byPath.reserve(index->entries.size());
    for (size_t i = 0; i < index->entries.size(); ++i) {
        index->byPath.emplace_back(foldedHash(index->entries[i]->path), static_cast<uint32_t>(i));
    }
    std::sort(index->byPath.begin(), index->byPath.end());
    index->examined.assign(index->entries.size(), 0);
    if (!m_examinedBefore.empty()) {
        for (size_t i = 0; i < index->entries.size(); ++i) {
            index->examined[i] = std::binary_search(
                m_examinedBefore.begin(), m_examinedBefore.end(), index->entries[i]);
        }
        m_examinedBefore.clear();
    }
    m_archiveIndex = std::move(index);
}

void FileList::dropArchiveIndex()
{
    if (!m_archiveIndex) {
        return;
    }
    const ArchiveIndex& index = *m_archiveIndex;
    for (size_t i = 0; i < index.entries.size(); ++i) {
        if (index.examined[i]) {
            m_examinedBefore.push_back(index.entries[i]);
        }
    }
    std::sort(m_examinedBefore.begin(), m_examinedBefore.end());
    m_archiveIndex.reset();
}

bool FileList::nextFullyMatchedArchive(std::string& archivePath)
{
    // Find the first active member not yet examined; every active entry from it to the end of
    // the list with the same path (ASCII case folded) is noted and marked examined; the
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
        if (!candidate->active || candidate->archiveKind == kPlainFile
            || index.examined[position]) {
            continue;
        }
        const std::string_view path = candidate->path;
        const uint64_t hash = foldedHash(path);
        auto it = std::lower_bound(index.byPath.begin(),
                                   index.byPath.end(),
                                   std::make_pair(hash, static_cast<uint32_t>(position)));
        bool allMatched = true;
        for (; it != index.byPath.end() && it->first == hash; ++it) {
            FileEntry* e = index.entries[it->second];
            if (!e->active || !equalsIgnoreAsciiCase(e->path, path)) {
                continue;
            }
            if (!e->matched) {
                allMatched = false;
            }
            index.examined[it->second] = 1;
        }
        if (allMatched) {
            archivePath = path;
            return true;
        }
    }
    return false;
}

} // namespace vesk
