// FileList keeps three structures side by side:
//
// - entries in chunks of growing size (up to kMaxChunk entries) that never move, so a
//   FileEntry* handed out stays valid until clear() and adding costs no allocation per entry;
// - groups in an open-addressing hash table on the key, each group heading a singly linked
//   chain of its entries (newest first, through FileEntry::Next);
// - the key order of the groups as a vector of table slots. Groups created with a key above
//   every key so far (ascending input) go straight to its end; any other new group waits at the
//   end until a walk needs the order, when the waiting ones are sorted and merged in at once.
//
// A walk (GroupIterator) stands on a position in the key order and remembers the key there. When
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

void FileList::clear()
{
    // Groups first: they point into the chunks.
    m_groups = std::vector<SizeGroup>();
    m_order = std::vector<uint32_t>();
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

void FileList::growTable()
{
    const size_t size = m_groups.empty() ? kFirstSlots : m_groups.size() * 2;
    std::vector<SizeGroup> table(size);
    const size_t mask = size - 1;
    // Moving the groups in key order keeps m_order (and the walks' positions) valid with the
    // new slots.
    for (uint32_t& slot : m_order) {
        size_t i = mixKey(m_groups[slot].size) & mask;
        while (table[i].first) {
            i = (i + 1) & mask;
        }
        table[i] = m_groups[slot];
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
    while (m_groups[i].first) {
        if (m_groups[i].size == sizeKey) {
            return static_cast<uint32_t>(i);
        }
        i = (i + 1) & mask;
    }

    const auto g = static_cast<uint32_t>(i);
    m_groups[g] = SizeGroup{sizeKey, 0, nullptr};
    const bool inOrder = m_sortedCount == m_order.size()
                         && (m_order.empty() || sizeKey > m_groups[m_order.back()].size);
    m_order.push_back(g);
    ++m_generation;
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
        return m_groups[a].size < m_groups[b].size;
    };
    const auto middle = m_order.begin() + static_cast<std::ptrdiff_t>(m_sortedCount);
    std::sort(middle, m_order.end(), byKey);
    std::inplace_merge(m_order.begin(), middle, m_order.end(), byKey);
    m_sortedCount = m_order.size();
}

size_t FileList::positionAfter(uint64_t sizeKey)
{
    ensureOrder();
    const auto it =
        std::upper_bound(m_order.begin(), m_order.end(), sizeKey, [this](uint64_t k, uint32_t g) {
            return k < m_groups[g].size;
        });
    return static_cast<size_t>(it - m_order.begin());
}

const SizeGroup* FileList::findGroup(uint64_t sizeKey) const
{
    if (m_groups.empty()) {
        return nullptr;
    }
    const size_t mask = m_groups.size() - 1;
    for (size_t i = mixKey(sizeKey) & mask; m_groups[i].first; i = (i + 1) & mask) {
        if (m_groups[i].size == sizeKey) {
            return &m_groups[i];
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
    const int32_t count = e->isWholeArchive() ? e->members->pendingCount() : 1;
    group.count += count;
    m_total += count;
    dropArchiveIndex();
    return *e;
}

FileEntry& FileList::appendCopy(uint64_t sizeKey, const FileEntry& entry)
{
    FileEntry* e = allocateEntry();
    e->path = entry.path;
    e->memberPath = entry.memberPath;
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
        e->members = std::make_unique<MemberList>();
        for (const ArchiveMember& member : entry.members->members()) {
            if (member.pending) {
                e->members->insert(member);
            }
        }
        count = e->members->pendingCount();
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
    if (!m_list->m_order.empty()) {
        m_size = (**this).size;
    }
}

FileList::GroupIterator& FileList::GroupIterator::operator++()
{
    if (m_generation != m_list->m_generation) {
        // Groups were created (or the list cleared) since: go on after this group's key.
        m_position = m_list->positionAfter(m_size);
        m_generation = m_list->m_generation;
    } else {
        ++m_position;
    }
    if (m_position < m_list->m_order.size()) {
        m_size = (**this).size;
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
            && (entry.memberPath.empty()
                || equalsIgnoreAsciiCase(e.memberPath, entry.memberPath))) {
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
    for (uint32_t g : m_order) {
        for (FileEntry* e = m_groups[g].first; e; e = e->next) {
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
        const std::string& path = candidate->path;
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
