#include "model/FileEntry.h"

#include <algorithm>
#include <utility>

namespace vesk {

// A list may hold millions of entries; keep the record from growing unnoticed.
static_assert(sizeof(void*) != 8 || sizeof(FileEntry) <= 88, "FileEntry grew");

namespace {

const std::string kNoMemberPath;

// Size, then Crc, both unsigned.
bool memberLess(const ArchiveMember& a, const ArchiveMember& b)
{
    if (a.size != b.size) {
        return a.size < b.size;
    }
    return a.crc < b.crc;
}

// The tail of path after its first `length` bytes; all of it when length < 1, empty when
// length reaches its end.
std::string_view tailAfter(std::string_view path, int32_t length)
{
    if (length < 1) {
        return path;
    }
    if (static_cast<size_t>(length) >= path.size()) {
        return {};
    }
    return std::string_view(path).substr(static_cast<size_t>(length));
}

} // namespace

// --- MemberList ------------------------------------------------------------------------------

void MemberList::insert(ArchiveMember member)
{
    member.pending = true;
    member.headCache = nullptr;
    // Appending keeps the order when the member is not smaller than the last one, which is
    // also where the sorted rule puts it (after equal members).
    if (m_sorted && !m_members.empty() && memberLess(member, m_members.back())) {
        m_sorted = false;
    }
    m_members.push_back(std::move(member));
    ++m_pendingCount;
}

void MemberList::sortIfNeeded() const
{
    if (!m_sorted) {
        // Stable: members equal in Size and Crc keep their insertion order.
        std::stable_sort(m_members.begin(), m_members.end(), memberLess);
        m_sorted = true;
    }
}

const std::vector<ArchiveMember>& MemberList::members() const
{
    sortIfNeeded();
    return m_members;
}

MemberList::PendingRange MemberList::pending()
{
    sortIfNeeded();
    ArchiveMember* const first = m_members.data();
    ArchiveMember* const last = first + m_members.size();
    return PendingRange{PendingIterator(first, last), PendingIterator(last, last)};
}

void MemberList::clearPending(ArchiveMember& member)
{
    if (!member.pending) {
        return;
    }
    member.pending = false;
    --m_pendingCount;
}

void MemberList::resetPending()
{
    for (ArchiveMember& member : m_members) {
        if (!member.pending) {
            member.pending = true;
            ++m_pendingCount;
        }
    }
}

// --- KnownEqualList --------------------------------------------------------------------------

void KnownEqualList::append(const FileEntry* entry)
{
    m_entries.push_back(entry);
    if (m_index) {
        m_index->insert(entry);
    } else if (m_entries.size() >= kIndexFrom) {
        m_index = std::make_unique<std::unordered_set<const FileEntry*>>(m_entries.begin(),
                                                                         m_entries.end());
    }
}

bool KnownEqualList::contains(const FileEntry* entry) const
{
    if (m_index) {
        return m_index->count(entry) != 0;
    }
    return std::find(m_entries.begin(), m_entries.end(), entry) != m_entries.end();
}

// --- FileEntry -------------------------------------------------------------------------------

std::string_view FileEntry::fileName() const
{
    return tailAfter(path, dirLength);
}

std::string_view FileEntry::folder() const
{
    if (dirLength >= 0 && static_cast<size_t>(dirLength) >= path.size()) {
        return path;
    }
    if (dirLength < 1) {
        return {};
    }
    return std::string_view(path).substr(0, static_cast<size_t>(dirLength));
}

std::string_view FileEntry::relativePath() const
{
    return tailAfter(path, rootLength);
}

FileEntry::Extras& FileEntry::extras()
{
    if (!m_extras) {
        m_extras = std::make_unique<Extras>();
    }
    return *m_extras;
}

const std::string& FileEntry::memberPath() const
{
    return m_extras ? m_extras->memberPath : kNoMemberPath;
}

void FileEntry::setMemberPath(std::string memberPath)
{
    if (m_extras || !memberPath.empty()) {
        extras().memberPath = std::move(memberPath);
    }
}

MemberList& FileEntry::makeMembers()
{
    extras().members = std::make_unique<MemberList>();
    return *m_extras->members;
}

void FileEntry::dropKnownEqual()
{
    if (m_extras) {
        m_extras->knownEqual = KnownEqualList();
    }
}

void FileEntry::appendKnownEqual(const FileEntry* other)
{
    extras().knownEqual.append(other);
}

bool FileEntry::knownEqualTo(const FileEntry* other) const
{
    return m_extras && m_extras->knownEqual.contains(other);
}

} // namespace vesk
