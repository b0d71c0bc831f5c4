#include "files/SafeDeleter.h"

#include "base/ByteReader.h"
#include "base/Paths.h"
#include "base/UniqueFd.h"
#include "files/ScanRecord.h"
#include "files/Trash.h"
#include "model/TimeText.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace vesk {

namespace {

// Whether the file at `path` lies on an overlay mount (the type overlayfs reports in statfs).
bool onOverlayMount(PathView path)
{
    constexpr decltype(statfs::f_type) kOverlayMagic = 0x794c7630;
    struct statfs fs
    {
    };
    return ::statfs(path.c_str(), &fs) == 0 && fs.f_type == kOverlayMagic;
}

void setError(std::string* error, std::string text)
{
    if (error) {
        *error = std::move(text);
    }
}

} // namespace

bool SafeDeleter::deletePath(const std::string& path, std::string* error) const
{
    if (path.empty()) {
        return true;
    }
    // Removing a name needs write access to its folder, not to the file, so a read-only file
    // goes without touching its mode, and a file that cannot be deleted keeps its mode.
    if (!useTrash) {
        // unlink never removes a folder (EISDIR) and removes a symbolic link, not its target.
        if (::unlink(path.c_str()) == 0) {
            return true;
        }
        setError(error, errnoError(path).message());
        return false;
    }

    const Status trashed = moveToTrash(path);
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) {
        return true;
    }
    setError(error, trashed ? Error{EEXIST, path}.message() : trashed.error().context);
    return false;
}

bool SafeDeleter::mayBeOneFile(const FileEntry& a, const FileEntry& b)
{
    if (a.device == b.device) {
        return a.inode == b.inode;
    }
    // Across two devices the numbers cannot tell. An overlay mount shows a file of its lower
    // layer with the overlay's device number and the lower file's inode number (with high
    // bits added when its layers lie on several file systems); a network or loop-back mount of
    // a local folder does the like. Deleting one such "copy" for the other would delete the
    // only copy. So two files on different devices with the same modification time (their
    // sizes are equal, or they would not be a pair) count as possibly one file when their
    // inode numbers agree, or when either of them lies on an overlay mount. Two real copies
    // caught by this rule are both kept, which is safe.
    if (a.modified != b.modified) {
        return false;
    }
    return a.inode == b.inode || onOverlayMount(a.path) || onOverlayMount(b.path);
}

SafeDelete SafeDeleter::deleteIfUnchanged(const FileEntry& victim,
                                          uint64_t size,
                                          const FileEntry& twin,
                                          std::string* error)
{
    if (victim.device == twin.device && victim.inode == twin.inode) {
        return SafeDelete::SameFile;
    }
    if (mayBeOneFile(victim, twin)) {
        return SafeDelete::MayBeOneFile;
    }
    if (!m_record.stillAsScanned(twin, size)) {
        return SafeDelete::TwinChanged;
    }
    // The victim is checked last, right before the deletion, through a descriptor that stays
    // on the file across it. A file written or replaced between this check and the unlink
    // still goes; Linux offers no way to remove a name only if it still refers to a given
    // inode, so this window is as small as it can be made.
    UniqueFd victimFd(::open(victim.path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat before
    {
    };
    if (!victimFd.valid() || ::fstat(victimFd.get(), &before) != 0 || !S_ISREG(before.st_mode)) {
        return SafeDelete::VictimChanged;
    }
    const Result<FileIdentity> id = fileIdentity(victimFd.get());
    if (!id || !m_record.identityAsScanned(victim, *id, size)) {
        return SafeDelete::VictimChanged;
    }
    if (!deletePath(victim.path.str(), error)) {
        return SafeDelete::Failed;
    }
    // Removing one name of a file that has others moves the file's status-change time. The
    // other names are still the file scanned: remember the time this deletion left.
    struct stat after
    {
    };
    if (before.st_nlink > 1 && ::fstat(victimFd.get(), &after) == 0) {
        m_record.noteOwnChange(IdentityKey{victim.device, victim.inode}, statusChangeTime(after));
    }
    return SafeDelete::Deleted;
}

SafeDelete SafeDeleter::deleteArchiveIfUnchanged(const std::string& path, std::string* error)
{
    const ScanRecord::ArchiveListing* listed = m_record.archiveListing(path);
    if (!listed || !listed->complete || !listed->everyFileTaken) {
        return SafeDelete::VictimChanged;
    }
    const Result<FileIdentity> id = pathIdentity(path);
    if (!id || id->device != listed->device || id->inode != listed->inode
        || id->size != listed->size || id->mtimeSeconds != listed->mtimeSeconds
        || id->mtimeNanoseconds != listed->mtimeNanoseconds
        || !m_record.changedAsScanned(
            IdentityKey{listed->device, listed->inode}, listed->changed, id->changed)) {
        return SafeDelete::VictimChanged;
    }
    return deletePath(path, error) ? SafeDelete::Deleted : SafeDelete::Failed;
}

} // namespace vesk
