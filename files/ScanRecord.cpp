/*
 * Checks whether a file seen now is still the one the scan recorded, and keeps the scan's archive
 * listings. unchangedSinceScan does the comparison. identityAsScanned, openedAsScanned and
 * stillAsScanned each feed it an identity: one the caller passes, one from an open reader, or one
 * read through the full path. changedAsScanned accepts a status-change time that is either the
 * scanned one or the one noteOwnChange stored after the run's own deletion. openFile and
 * currentIdentity go through the shared folder handles when they are set, and through the full
 * path otherwise.
 */
#include "files/ScanRecord.h"

#include "base/ByteReader.h"

#include <algorithm>

namespace vesk {

bool ScanRecord::unchangedSinceScan(const FileEntry& entry,
                                    const FileIdentity& id,
                                    uint64_t size) const
{
    // Modified was computed from the scanned mtime with the record's local offset, so the
    // same conversion of an unchanged mtime gives exactly the same count.
    return id.device == entry.device && id.inode == entry.inode && id.size == size
           && localFileTime(id.mtimeSeconds, id.mtimeNanoseconds, m_localOffset) == entry.modified
           && changedAsScanned(IdentityKey{entry.device, entry.inode}, entry.changed, id.changed);
}

bool ScanRecord::identityAsScanned(const FileEntry& entry, FileIdentity id, uint64_t size) const
{
    // Copying the size key into id.size makes the size test in unchangedSinceScan pass for archive
    // entries: an archive file of 5000 bytes with size key 300 still matches on device, inode and
    // times.
    if (!entry.isPlainFile()) {
        // An archive's size key is not the archive file's size.
        id.size = size;
    }
    return unchangedSinceScan(entry, id, size);
}

bool ScanRecord::openFile(FileReader& reader, const FileEntry& entry) const
{
    if (!m_folders) {
        return reader.open(entry.path);
    }
    // A negative dirLength is clamped to 0 before the cast, so it never turns into a huge size_t.
    return reader.open(*m_folders,
                       entry.folderNumber,
                       entry.path,
                       static_cast<size_t>(std::max(entry.dirLength, 0)));
}

Result<FileIdentity> ScanRecord::currentIdentity(const FileEntry& entry) const
{
    if (!m_folders) {
        return pathIdentity(entry.path);
    }
    return pathIdentity(*m_folders,
                        entry.folderNumber,
                        entry.path,
                        static_cast<size_t>(std::max(entry.dirLength, 0)));
}

bool ScanRecord::openedAsScanned(const FileReader& reader,
                                 const FileEntry& entry,
                                 uint64_t size) const
{
    const Result<FileIdentity> id = reader.identity();
    return id && unchangedSinceScan(entry, *id, size);
}

bool ScanRecord::stillAsScanned(const FileEntry& entry, uint64_t size) const
{
    const Result<FileIdentity> id = pathIdentity(entry.path);
    return id && identityAsScanned(entry, *id, size);
}

bool ScanRecord::changedAsScanned(const IdentityKey& file, uint64_t scanned, uint64_t now) const
{
    // Equal times pass without a lookup. Otherwise only the exact time noted after the run's own
    // deletion passes, so any later change to the file still fails.
    if (now == scanned) {
        return true;
    }
    const auto own = m_ownChanges.find(file);
    return own != m_ownChanges.end() && own->second == now;
}

void ScanRecord::addArchiveListing(const std::string& path, const ArchiveListing& listing)
{
    // The first listing of a path is stored as given. A repeat listing is merged into the kept one
    // instead.
    auto [it, added] = m_archiveListings.try_emplace(path, listing);
    if (added) {
        return;
    }
    ArchiveListing& known = it->second;
    const bool sameFile =
        known.device == listing.device && known.inode == listing.inode && known.size == listing.size
        && known.mtimeSeconds == listing.mtimeSeconds
        && known.mtimeNanoseconds == listing.mtimeNanoseconds && known.changed == listing.changed;
    // The flags can only go from true to false. If the two listings differ in any identity field,
    // or either was incomplete, the kept record fails archiveWhollyListed and
    // deleteArchiveIfUnchanged refuses it.
    known.complete = sameFile && known.complete && listing.complete;
    known.everyFileTaken = sameFile && known.everyFileTaken && listing.everyFileTaken;
}

const ScanRecord::ArchiveListing* ScanRecord::archiveListing(const std::string& path) const
{
    const auto it = m_archiveListings.find(path);
    return it == m_archiveListings.end() ? nullptr : &it->second;
}

bool ScanRecord::archiveListingComplete(const std::string& path) const
{
    const ArchiveListing* listing = archiveListing(path);
    return listing && listing->complete;
}

bool ScanRecord::archiveWhollyListed(const std::string& path) const
{
    const ArchiveListing* listing = archiveListing(path);
    return listing && listing->complete && listing->everyFileTaken;
}

} // namespace vesk
