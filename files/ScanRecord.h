#pragma once

// What the scan recorded that later steps check files against before they trust an entry:
// the local time offset Modified was computed with, the status-change times the run's own
// deletions caused, and what the scan learnt about each archive file it listed. Reading,
// comparing and deleting all ask it whether a file is still the one scanned.
//
// One record belongs to one thread: the worker of the pairing walk writes it (scans, its own
// deletions); a helper thread gets a record of its own holding only the offset and the folder
// handles, which are shared.

#include "base/Result.h"
#include "model/FileEntry.h"
#include "model/TimeText.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace vesk {

class FileReader;
class FolderHandles;
struct FileIdentity;

class ScanRecord
{
public:
    // The local time offset (seconds) with which the scans compute Modified.
    int64_t localOffset() const { return m_localOffset; }
    // Fixes that offset for the scans and checks that follow. The engine fixes it once per
    // run, so a daylight-saving switch between the two scans cannot make unchanged files look
    // changed.
    void setLocalOffset(int64_t seconds) { m_localOffset = seconds; }

    // The folder handles plain files are opened through (owned elsewhere, shared between
    // threads), or none: then each file is opened by its full path.
    void setFolderHandles(FolderHandles* folders) { m_folders = folders; }
    FolderHandles* folderHandles() const { return m_folders; }
    // Opens the plain file of the entry for reading (FileReader::open's rules); false with
    // errno set when it cannot.
    bool openFile(FileReader& reader, const FileEntry& entry) const;
    // The identity of the plain file of the entry as it is now, looked up as openFile opens it;
    // an error for a file gone or no longer a regular file.
    [[nodiscard]] Result<FileIdentity> currentIdentity(const FileEntry& entry) const;

    // Whether a file read now as `id` is still the one the entry was scanned from, with `size`
    // bytes: device, inode, size, modification time (converted with localOffset) and
    // status-change time (see changedAsScanned).
    bool unchangedSinceScan(const FileEntry& entry, const FileIdentity& id, uint64_t size) const;
    // unchangedSinceScan, with the size of an archive entry's file left out (its size key is
    // not the archive file's size).
    bool identityAsScanned(const FileEntry& entry, FileIdentity id, uint64_t size) const;
    // unchangedSinceScan for the file a reader has open; false when its identity cannot be had.
    bool openedAsScanned(const FileReader& reader, const FileEntry& entry, uint64_t size) const;
    // Whether the plain file of the entry is still the one scanned, with `size` bytes; for an
    // archive entry, whether its archive file is still the one scanned. Read through the path.
    bool stillAsScanned(const FileEntry& entry, uint64_t size) const;

    // Whether a status-change time read now is the one scanned, or the one the run's own
    // deletion of another name of the file left.
    bool changedAsScanned(const IdentityKey& file, uint64_t scanned, uint64_t now) const;
    // Deleting one name of a file that has others (hard links) moves the file's status-change
    // time, though the other names are still the file scanned: the deleter notes the time read
    // right after its deletion here.
    void noteOwnChange(const IdentityKey& file, uint64_t changed) { m_ownChanges[file] = changed; }

    // What the scan learnt about one archive file it listed.
    struct ArchiveListing
    {
        uint64_t device = 0;
        uint64_t inode = 0;
        uint64_t size = 0;
        int64_t mtimeSeconds = 0;
        int64_t mtimeNanoseconds = 0;
        uint64_t changed = 0;        // status-change time, as FileEntry::Changed
        bool complete = false;       // the backend's listing was complete
        bool everyFileTaken = false; // no file failed the member masks
    };
    // Keeps the listing of the archive at `path`. An archive listed twice (overlapping roots,
    // both sides) keeps the more doubtful record.
    void addArchiveListing(const std::string& path, const ArchiveListing& listing);
    // The listing kept for `path`, or null.
    const ArchiveListing* archiveListing(const std::string& path) const;
    // Whether the archive's listing was complete (see IArchiveBackend::listingComplete).
    bool archiveListingComplete(const std::string& path) const;
    // Whether the archive may be deleted as a whole: complete listing and every file taken.
    bool archiveWhollyListed(const std::string& path) const;
    // Forgets the listings, before a new run scans.
    void forgetArchiveListings() { m_archiveListings.clear(); }

private:
    // Local time offset used to compute Modified; the current one until the engine fixes it.
    int64_t m_localOffset = localUtcOffset(LocalClock::now());
    FolderHandles* m_folders = nullptr;
    // Status-change times the run caused itself, by identity (see noteOwnChange).
    std::unordered_map<IdentityKey, uint64_t, IdentityHash> m_ownChanges;
    std::unordered_map<std::string, ArchiveListing> m_archiveListings;
};

} // namespace vesk
