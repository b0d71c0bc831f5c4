// Deleting: single files (for good or into the trash), the checked deletion the engine uses
// for identical pairs, and the removal of folders that became empty.
//
// The empty-folder walk lists each folder completely before visiting its subfolders and puts
// every subfolder at the front of FolderList as it is found; subfolders are then visited last
// found first, from an explicit stack. Every folder therefore enters FolderList before any
// folder below it, and a walk from the front meets the deepest folders first. Folders are
// told apart by d_type (fstatat without following links when the file system does not say),
// and subfolders are opened with O_NOFOLLOW on a path without a trailing "/" (a trailing "/"
// would make the kernel resolve a link), so a symbolic link is never entered or removed.

#include "base/ByteReader.h"
#include "base/Paths.h"
#include "base/UniqueFd.h"
#include "files/FileWorker.h"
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

struct DirCloser
{
    void operator()(DIR* dir) const { closedir(dir); }
};
using UniqueDir = std::unique_ptr<DIR, DirCloser>;

enum class FollowLink
{
    No,
    Yes
};

// Opens a folder for reading. With FollowLink::No a symbolic link at the path is refused.
UniqueDir openFolder(const std::string& folder, FollowLink follow)
{
    std::string path = folder;
    if (follow == FollowLink::No) {
        while (path.size() > 1 && path.back() == kSeparator) {
            path.pop_back();
        }
    }
    const int flags =
        O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow == FollowLink::No ? O_NOFOLLOW : 0);
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0) {
        return nullptr;
    }
    UniqueDir dir(fdopendir(fd));
    if (!dir) {
        ::close(fd);
    }
    return dir;
}

// Whether the file at `path` lies on an overlay mount (the type overlayfs reports in statfs).
bool onOverlayMount(const std::string& path)
{
    constexpr decltype(statfs::f_type) kOverlayMagic = 0x794c7630;
    struct statfs fs
    {
    };
    return ::statfs(path.c_str(), &fs) == 0 && fs.f_type == kOverlayMagic;
}

// The folders a user named (the roots of both sides), by identity: one nested in another
// root's tree, or reached there by another path, is still never removed.
class NamedFolders
{
public:
    NamedFolders(const std::vector<std::string>& roots, const std::vector<std::string>& named)
    {
        for (const auto* list : {&roots, &named}) {
            for (const std::string& folder : *list) {
                struct stat st; // a root given as a link is the folder it leads to
                if (::stat(folder.c_str(), &st) == 0) {
                    m_folders.push_back(IdentityKey{static_cast<uint64_t>(st.st_dev),
                                                    static_cast<uint64_t>(st.st_ino)});
                }
            }
        }
    }
    bool contains(const std::string& folder) const
    {
        struct stat st;
        if (::lstat(folder.c_str(), &st) != 0) {
            return false;
        }
        const IdentityKey key{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
        return std::find(m_folders.begin(), m_folders.end(), key) != m_folders.end();
    }

private:
    std::vector<IdentityKey> m_folders;
};

bool isHiddenName(std::string_view name)
{
    return !name.empty() && name.front() == '.';
}

void setError(std::string* error, std::string text)
{
    if (error) {
        *error = std::move(text);
    }
}

} // namespace

bool FileWorker::DeletePath(const std::string& path, std::string* error)
{
    if (path.empty()) {
        return true;
    }
    // Removing a name needs write access to its folder, not to the file, so a read-only file
    // goes without touching its mode, and a file that cannot be deleted keeps its mode.
    if (!UseTrash) {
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

bool FileWorker::MayBeOneFile(const FileEntry& a, const FileEntry& b) const
{
    if (a.Device == b.Device) {
        return a.Inode == b.Inode;
    }
    // Across two devices the numbers cannot tell. An overlay mount shows a file of its lower
    // layer with the overlay's device number and the lower file's inode number (with high
    // bits added when its layers lie on several file systems); a network or loop-back mount of
    // a local folder does the like. Deleting one such "copy" for the other would delete the
    // only copy. So two files on different devices with the same modification time (their
    // sizes are equal, or they would not be a pair) count as possibly one file when their
    // inode numbers agree, or when either of them lies on an overlay mount. Two real copies
    // caught by this rule are both kept, which is safe.
    if (a.Modified != b.Modified) {
        return false;
    }
    return a.Inode == b.Inode || onOverlayMount(a.Path) || onOverlayMount(b.Path);
}

bool FileWorker::identityAsScanned(const FileEntry& entry, FileIdentity id, uint64_t size) const
{
    if (!entry.isPlainFile()) {
        // An archive's size key is not the archive file's size.
        id.Size = size;
    }
    return unchangedSinceScan(entry, id, size);
}

FileWorker::SafeDelete FileWorker::DeleteIfUnchanged(const FileEntry& victim,
                                                     uint64_t size,
                                                     const FileEntry& twin,
                                                     std::string* error)
{
    if (victim.Device == twin.Device && victim.Inode == twin.Inode) {
        return SafeDelete::SameFile;
    }
    if (MayBeOneFile(victim, twin)) {
        return SafeDelete::MayBeOneFile;
    }
    if (!StillAsScanned(twin, size)) {
        return SafeDelete::TwinChanged;
    }
    // The victim is checked last, right before the deletion, through a descriptor that stays
    // on the file across it. A file written or replaced between this check and the unlink
    // still goes; Linux offers no way to remove a name only if it still refers to a given
    // inode, so this window is as small as it can be made.
    UniqueFd victimFd(::open(victim.Path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat before
    {
    };
    if (!victimFd.valid() || ::fstat(victimFd.get(), &before) != 0 || !S_ISREG(before.st_mode)) {
        return SafeDelete::VictimChanged;
    }
    const Result<FileIdentity> id = fileIdentity(victimFd.get());
    if (!id || !identityAsScanned(victim, *id, size)) {
        return SafeDelete::VictimChanged;
    }
    if (!DeletePath(victim.Path, error)) {
        return SafeDelete::Failed;
    }
    // Removing one name of a file that has others moves the file's status-change time. The
    // other names are still the file scanned: remember the time this deletion left.
    struct stat after
    {
    };
    if (before.st_nlink > 1 && ::fstat(victimFd.get(), &after) == 0) {
        m_ownChanges[IdentityKey{victim.Device, victim.Inode}] = statusChangeTime(after);
    }
    return SafeDelete::Deleted;
}

bool FileWorker::CollectSubfolders(const std::string& folder)
{
    if (m_stop->requested()) {
        return false;
    }
    const bool wantHidden = (Scan.SearchAttributes & 0x02) != 0;
    std::vector<std::string> pending{WithTrailingSeparator(folder)};
    std::vector<std::string> names;
    bool isRoot = true;
    while (!pending.empty()) {
        if (m_stop->requested()) {
            return false;
        }
        const std::string current = std::move(pending.back());
        pending.pop_back();
        // The root is entered even through a link, as the scan enters it.
        UniqueDir dir = openFolder(current, isRoot ? FollowLink::Yes : FollowLink::No);
        if (!dir) {
            if (isRoot) {
                return false;
            }
            continue; // a subfolder that cannot be listed is skipped
        }
        isRoot = false;
        if (!Scan.IncludeSubfolders) {
            continue;
        }

        names.clear();
        const int dirFd = dirfd(dir.get());
        while (dirent* ent = readdir(dir.get())) {
            if (m_stop->requested()) {
                break;
            }
            const std::string_view name(ent->d_name);
            if (name == "." || name == ".." || (!wantHidden && isHiddenName(name))) {
                continue;
            }
            bool isDir = ent->d_type == DT_DIR;
            if (ent->d_type == DT_UNKNOWN) {
                struct stat st;
                isDir = fstatat(dirFd, ent->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0
                        && S_ISDIR(st.st_mode);
            }
            if (isDir) {
                names.emplace_back(name);
            }
        }
        dir.reset();
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            FolderList.push_front(current + name);
            pending.push_back(current + name + kSeparator);
        }
    }
    return !m_stop->requested();
}

bool FileWorker::IsFolderEmpty(const std::string& folder)
{
    UniqueDir dir = openFolder(folder, FollowLink::No);
    if (!dir) {
        return false;
    }
    const bool wantHidden = (Scan.SearchAttributes & 0x02) != 0;
    while (dirent* ent = readdir(dir.get())) {
        const std::string_view name(ent->d_name);
        if (name == "." || name == ".." || (!wantHidden && isHiddenName(name))) {
            continue;
        }
        return false;
    }
    return true;
}

bool FileWorker::HasEmptySubfolder(const std::vector<std::string>& roots,
                                   const std::vector<std::string>& named)
{
    const NamedFolders keep(roots, named);
    for (const std::string& root : roots) {
        FolderList.clear();
        CollectSubfolders(root);
        for (const std::string& folder : FolderList) {
            if (!keep.contains(folder) && IsFolderEmpty(folder)) {
                return true;
            }
        }
    }
    return false;
}

void FileWorker::RemoveEmptySubfolders(const std::vector<std::string>& roots,
                                       const std::vector<std::string>& named)
{
    const NamedFolders keep(roots, named);
    for (const std::string& root : roots) {
        if (m_stop->requested()) {
            return;
        }
        FolderList.clear();
        CollectSubfolders(root);
        for (const std::string& folder : FolderList) {
            if (m_stop->requested()) {
                return;
            }
            // rmdir removes only empty folders and never a symbolic link; failures are ignored.
            if (!keep.contains(folder)) {
                ::rmdir(folder.c_str());
            }
        }
    }
}

} // namespace vesk
