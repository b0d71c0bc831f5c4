// Archives met by the scan: each archive file of an enabled kind is listed through the archive
// backend, and its members (or, with whole archives, the archive as one entry with its member
// list) take the place of the file in the list.
//
// Next to the entries, the scan remembers for every archive it listed whether the listing was
// complete and took every file, and the identity of the file listed: deleting an archive as a
// whole is allowed only on that ground (see ScanRecord::archiveWhollyListed).

#include "files/FileWorker.h"

#include "archive/IArchiveBackend.h"
#include "base/ByteReader.h"
#include "model/IVeskHost.h"
#include "text/MessageIds.h"
#include "text/Messages.h"

#include <sys/stat.h>

namespace vesk {

namespace {

// The file-name part of a member path: after its last "/" (member paths use "/"; a ":" never
// reaches here, the backend delivers no path holding one).
std::string_view memberName(std::string_view memberPath)
{
    const size_t slash = memberPath.find_last_of("/:");
    return slash == std::string_view::npos ? memberPath : memberPath.substr(slash + 1);
}

bool statNoFollow(const std::string& path, struct stat& st)
{
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

void FileWorker::logLine(const std::string& text)
{
    if (m_host) {
        m_host->log(text);
    }
}

void FileWorker::addArchive(const std::string& path,
                            FileList& list,
                            uint64_t modified,
                            uint64_t device,
                            uint64_t inode,
                            uint64_t changed)
{
    const int kind = archiveKindOf(path);
    if (kind >= 0) {
        scanArchive(path, list, kind, modified, device, inode, changed);
        return;
    }
    if (kind == kSfxCandidate) {
        // A self-extracting candidate: the first enabled kind the backend accepts.
        IArchiveBackend& backend = archiveBackend();
        for (int k = 0; k < kArchiveKindCount; ++k) {
            if (m_scan.archiveTypes[static_cast<size_t>(k)] && backend.canOpen(k, path)) {
                scanArchive(path, list, k, modified, device, inode, changed);
                return;
            }
        }
    }
}

void FileWorker::scanArchive(const std::string& path,
                             FileList& list,
                             int kind,
                             uint64_t modified,
                             uint64_t device,
                             uint64_t inode,
                             uint64_t changed)
{
    IArchiveBackend& backend = archiveBackend();
    // The file as it is before the listing: with the same identity after it, the listing read
    // this very file.
    struct stat before
    {
    };
    const bool statBefore = statNoFollow(path, before);
    if (!backend.openArchive(kind, path)) {
        logLine(messageText(MessageId::kCannotOpenArchive, path));
        return;
    }

    FileEntry whole;
    if (m_wholeArchives) {
        whole.path = path;
        whole.archiveKind = kind;
        whole.dirLength = m_currentDirLength;
        whole.rootLength = m_currentRootLength;
        whole.modified = modified;
        whole.device = device;
        whole.inode = inode;
        whole.changed = changed;
        whole.makeMembers();
    }
    uint64_t sum = 0;
    bool everyFileTaken = true;
    bool cancelled = false;
    ArchiveItem item;
    for (bool more = backend.firstItem(item); more; more = backend.nextItem(item)) {
        if (m_stop->requested()) {
            cancelled = true;
            break;
        }
        const std::string_view name = memberName(item.path);
        if (name.empty() || !matchMaskList(m_scan.arcIncludeMask, name)
            || matchMaskList(m_scan.arcExcludeMask, name)) {
            everyFileTaken = false;
            continue;
        }
        // The lzh format records a CRC-16, never a CRC-32.
        const bool trusted = kind != kArchiveLzh && item.crcValid;
        if (m_wholeArchives) {
            ArchiveMember member;
            member.name = item.path;
            member.size = item.size;
            member.crc = item.crc;
            member.crcValid = trusted;
            whole.members()->insert(std::move(member));
            sum += item.size;
            continue;
        }
        FileEntry entry;
        entry.path = path;
        entry.setMemberPath(item.path);
        entry.archiveKind = kind;
        entry.dirLength = m_currentDirLength;
        entry.rootLength = m_currentRootLength;
        entry.modified = modified;
        entry.device = device;
        entry.inode = inode;
        entry.changed = changed;
        FileEntry& stored = list.add(item.size, std::move(entry));
        // add() resets the checksum fields.
        stored.fullCrc = item.crc;
        stored.fullCrcValid = trusted;
        stored.crcFromArchive = trusted;
        if (m_host) {
            m_host->reportScanCount(list.total());
        }
    }
    const bool complete = backend.listingComplete() && !cancelled;
    backend.closeArchive();

    struct stat after
    {
    };
    ScanRecord::ArchiveListing listing;
    if (statBefore && statNoFollow(path, after) && before.st_dev == after.st_dev
        && before.st_ino == after.st_ino && before.st_size == after.st_size
        && before.st_mtim.tv_sec == after.st_mtim.tv_sec
        && before.st_mtim.tv_nsec == after.st_mtim.tv_nsec
        && statusChangeTime(before) == statusChangeTime(after) && statusChangeTime(after) == changed
        && static_cast<uint64_t>(after.st_dev) == device
        && static_cast<uint64_t>(after.st_ino) == inode) {
        listing.device = device;
        listing.inode = inode;
        listing.size = static_cast<uint64_t>(after.st_size);
        listing.mtimeSeconds = after.st_mtim.tv_sec;
        listing.mtimeNanoseconds = after.st_mtim.tv_nsec;
        listing.changed = changed;
        listing.complete = complete;
        listing.everyFileTaken = everyFileTaken;
    }
    m_record.addArchiveListing(path, listing);

    if (m_wholeArchives) {
        list.add(sum, std::move(whole));
        if (m_host) {
            m_host->reportScanCount(list.total());
        }
    }
}

} // namespace vesk
