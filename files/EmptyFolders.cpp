// The removal of folders left empty after a run.
//
// The walk lists each folder completely before visiting its subfolders and puts every
// subfolder at the front of the collected list as it is found; subfolders are then visited last
// found first, from an explicit stack. Every folder therefore enters the list before any folder
// below it, and a walk from the front meets the deepest folders first. Folders are told apart
// by d_type (fstatat without following links when the file system does not say), and
// subfolders are opened with O_NOFOLLOW on a path without a trailing "/" (a trailing "/" would
// make the kernel resolve a link), so a symbolic link is never entered or removed.

#include "files/EmptyFolders.h"

#include "base/Paths.h"
#include "model/FileEntry.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

} // namespace

EmptyFolders::EmptyFolders(const ScanSettings& settings, const StopToken& stop)
    : m_settings(settings)
    , m_stop(stop)
{}

bool EmptyFolders::collectSubfolders(const std::string& folder)
{
    m_folders.clear();
    if (m_stop.requested()) {
        return false;
    }
    const bool wantHidden = (m_settings.searchAttributes & kAttrHidden) != 0;
    std::vector<std::string> pending{withTrailingSeparator(folder)};
    std::vector<std::string> names;
    bool isRoot = true;
    while (!pending.empty()) {
        if (m_stop.requested()) {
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
        if (!m_settings.includeSubfolders) {
            continue;
        }

        names.clear();
        const int dirFd = dirfd(dir.get());
        while (dirent* ent = readdir(dir.get())) {
            if (m_stop.requested()) {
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
            m_folders.push_front(current + name);
            pending.push_back(current + name + kSeparator);
        }
    }
    return !m_stop.requested();
}

bool EmptyFolders::isFolderEmpty(const std::string& folder) const
{
    UniqueDir dir = openFolder(folder, FollowLink::No);
    if (!dir) {
        return false;
    }
    const bool wantHidden = (m_settings.searchAttributes & kAttrHidden) != 0;
    while (dirent* ent = readdir(dir.get())) {
        const std::string_view name(ent->d_name);
        if (name == "." || name == ".." || (!wantHidden && isHiddenName(name))) {
            continue;
        }
        return false;
    }
    return true;
}

bool EmptyFolders::hasEmptySubfolder(const std::vector<std::string>& roots,
                                     const std::vector<std::string>& named)
{
    const NamedFolders keep(roots, named);
    for (const std::string& root : roots) {
        collectSubfolders(root);
        for (const std::string& folder : m_folders) {
            if (!keep.contains(folder) && isFolderEmpty(folder)) {
                return true;
            }
        }
    }
    return false;
}

void EmptyFolders::removeEmptySubfolders(const std::vector<std::string>& roots,
                                         const std::vector<std::string>& named)
{
    const NamedFolders keep(roots, named);
    for (const std::string& root : roots) {
        if (m_stop.requested()) {
            return;
        }
        collectSubfolders(root);
        for (const std::string& folder : m_folders) {
            if (m_stop.requested()) {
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
