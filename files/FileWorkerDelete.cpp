// Deleting: single files (for good or into the trash) and the checked deletion the engine
// uses for identical pairs.

#include "engine/TimeText.h"
#include "files/FileWorker.h"
#include "files/Paths.h"
#include "files/Trash.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vesk {

namespace {

void setError(std::string* error, std::string text)
{
    if (error) {
        *error = std::move(text);
    }
}

// Whether the file at the entry's Path is still the one the scan recorded: a regular file with
// the same device, inode and local modification time and, unless the entry stands for an
// archive (whose size key is not the file's size), the same size.
bool unchangedSinceScan(const FileEntry& entry, uint64_t size, int64_t localOffset)
{
    struct stat st;
    if (::lstat(LongPath(entry.Path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    if (static_cast<uint64_t>(st.st_dev) != entry.Device
        || static_cast<uint64_t>(st.st_ino) != entry.Inode) {
        return false;
    }
    if (LocalFileTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec, localOffset) != entry.Modified) {
        return false;
    }
    return entry.ArchiveKind >= 0 || static_cast<uint64_t>(st.st_size) == size;
}

} // namespace

bool FileWorker::DeletePath(const std::string& path, std::string* error)
{
    if (path.empty()) {
        return true;
    }
    // Removing a name needs write access to its folder, not to the file, so a read-only file
    // goes without touching its mode, and a file that cannot be deleted keeps its mode.
    if (!UseRecycleBin) {
        // unlink never removes a folder (EISDIR) and removes a symbolic link, not its target.
        if (::unlink(LongPath(path).c_str()) == 0) {
            return true;
        }
        setError(error, errnoError(path).message());
        return false;
    }

    // The trash shows no windows of its own, so OwnerWindow has no use here.
    const Status trashed = moveToTrash(path);
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) {
        return true;
    }
    setError(error, trashed ? Error{EEXIST, path}.message() : trashed.error().context);
    return false;
}

FileWorker::SafeDelete FileWorker::DeleteIfUnchanged(const FileEntry& victim,
                                                     uint64_t size,
                                                     const FileEntry& twin,
                                                     std::string* error)
{
    if (victim.Device == twin.Device && victim.Inode == twin.Inode) {
        return SafeDelete::SameFile;
    }
    if (!unchangedSinceScan(twin, size, m_localOffset)) {
        return SafeDelete::TwinChanged;
    }
    // The victim is checked last, right before the deletion. A file written or replaced
    // between this check and the unlink still goes; Linux offers no way to remove a name only
    // if it still refers to a given inode, so this window is as small as it can be made.
    if (!unchangedSinceScan(victim, size, m_localOffset)) {
        return SafeDelete::VictimChanged;
    }
    return DeletePath(victim.Path, error) ? SafeDelete::Deleted : SafeDelete::Failed;
}

} // namespace vesk
