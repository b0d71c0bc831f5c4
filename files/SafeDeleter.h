#pragma once

// Deleting files the run found identical: single files (for good or into the desktop's trash),
// the checked deletion of one copy of a pair, and whole archives. Every check goes against the
// run's ScanRecord, and a deletion that moves the status-change time of a file's other names is
// noted there, so those names still count as the files scanned.

#include "model/FileEntry.h"

#include <cstdint>
#include <string>

namespace vesk {

class ScanRecord;

// What a checked deletion did.
enum class SafeDelete
{
    Deleted,       // the victim is gone
    VictimChanged, // the victim is missing or no longer the file that was compared
    TwinChanged,   // the twin is missing or no longer the file that was compared
    SameFile,      // victim and twin are one file (same device and inode)
    MayBeOneFile,  // victim and twin may be one file seen through two mounts
    Failed         // the checks passed but deletePath failed
};

class SafeDeleter
{
public:
    // Checks against `record` and notes its own changes there; the record must outlive it.
    explicit SafeDeleter(ScanRecord& record)
        : m_record(record)
    {}

    // Files go into the desktop's trash instead of being deleted for good.
    bool useTrash = false;

    // Deletes one file or symbolic link: for good, or into the desktop's trash with useTrash.
    // An empty path counts as deleted. A folder is never removed (false). With the trash the
    // result is whether nothing is left at the path afterwards; a trash that cannot take the
    // file leaves it in place (false), it never falls back to deleting for good. On failure
    // `error`, when given, receives the system's message for the caller to log.
    bool deletePath(const std::string& path, std::string* error = nullptr) const;

    // Whether two entries may be one file seen twice: the same device and inode, or on two
    // devices the signs of one file seen through two mounts (see SafeDeleter.cpp). Such
    // entries are never deleted for each other.
    static bool mayBeOneFile(const FileEntry& a, const FileEntry& b);

    // Deletes the victim through deletePath only when it and its twin may not be one file (see
    // mayBeOneFile) and, at this moment, the victim still has the device, inode, status-change
    // time, modification time and size (`size`, the key of its size group) recorded by the
    // scan, and its twin still exists with its recorded device, inode, status-change time,
    // modification time and, for a plain file, the same size. For archive members and whole
    // archives the size key is not the archive file's size, so their size is not checked.
    // Nothing is deleted otherwise. Modified is recomputed with the record's local offset, so
    // a change of that offset between the two scans makes the check refuse rather than delete.
    SafeDelete deleteIfUnchanged(const FileEntry& victim,
                                 uint64_t size,
                                 const FileEntry& twin,
                                 std::string* error = nullptr);

    // Deletes a whole archive (deletePath) only when the record holds it wholly listed and the
    // file at its path is still the one listed (device, inode, size, modification time,
    // status-change time).
    SafeDelete deleteArchiveIfUnchanged(const std::string& path, std::string* error = nullptr);

private:
    ScanRecord& m_record;
};

} // namespace vesk
