// Folder scanning: a depth-first walk of each root folder that keeps the regular files passing
// the side's masks and size range.
//
// Each folder is read completely and closed before its subfolders are visited, so one
// directory stream is open at a time whatever the depth; the walk keeps an explicit stack of
// folders still to visit (the last subfolder found is visited first), so deep trees cannot
// exhaust the call stack. A folder's names are sorted byte-wise before use, which makes the
// order of the lists independent of the file system's directory order.
//
// Symbolic links are never followed: entries are classified by the directory's d_type (or
// fstatat without following links when the file system does not say) and subfolders are
// opened with O_NOFOLLOW. Only a root folder the user named is entered through a link.
// FIFOs, sockets and devices are ignored and never opened.
//
// Nothing is left out without a word: a root folder that cannot be listed, and a file or
// subfolder whose path is too long for the system's calls, are logged.

#include "base/Ascii.h"
#include "base/ByteReader.h"
#include "base/Paths.h"
#include "files/FileWorker.h"
#include "model/IVeskHost.h"
#include "model/Mask.h"
#include "model/TimeText.h"
#include "text/ProgramTexts.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>

namespace vesk {

namespace {

struct DirCloser
{
    void operator()(DIR* dir) const { closedir(dir); }
};
using UniqueDir = std::unique_ptr<DIR, DirCloser>;

bool isHiddenName(std::string_view name)
{
    return !name.empty() && name.front() == '.';
}

} // namespace

bool FileWorker::matchMaskList(std::string_view masks, std::string_view name)
{
    return vesk::matchMaskList(masks, name);
}

int FileWorker::scanFolders(const std::vector<std::string>& folders, FileList& list)
{
    int listed = 0;
    for (const std::string& root : folders) {
        m_currentRootLength = static_cast<int32_t>(root.size());
        if (scanTree(root, list) != TreeScan::RootNotListed) {
            ++listed;
        }
        if (m_stop->requested()) {
            break;
        }
    }
    return listed;
}

bool FileWorker::scanFolder(const std::string& folder, FileList& list)
{
    return scanTree(folder, list) == TreeScan::Done;
}

FileWorker::TreeScan FileWorker::scanTree(const std::string& folder, FileList& list)
{
    if (m_stop->requested()) {
        return TreeScan::Cancelled;
    }
    std::vector<PendingFolder> pending;
    if (!scanOneFolder(PendingFolder{folder, 0}, true, list, pending)) {
        return m_stop->requested() ? TreeScan::Cancelled : TreeScan::RootNotListed;
    }
    while (!pending.empty()) {
        if (m_stop->requested()) {
            return TreeScan::Cancelled;
        }
        PendingFolder next = std::move(pending.back());
        pending.pop_back();
        scanOneFolder(next, false, list, pending);
    }
    return m_stop->requested() ? TreeScan::Cancelled : TreeScan::Done;
}

bool FileWorker::scanOneFolder(const PendingFolder& pendingFolder,
                               bool isRoot,
                               FileList& list,
                               std::vector<PendingFolder>& pending)
{
    const std::string& folder = pendingFolder.path;
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (isRoot ? 0 : O_NOFOLLOW);
    std::string openPath = folder;
    if (!isRoot && openPath.size() > 1 && openPath.back() == '/') {
        // A trailing "/" would make the kernel follow a link despite O_NOFOLLOW.
        openPath.pop_back();
    }
    // A subfolder is opened through its parent's handle when the run keeps folder handles,
    // so the kernel looks up one name instead of the whole path.
    FolderHandles* handles = m_record.folderHandles();
    const int fd =
        handles ? handles->open(pendingFolder.parent, openPath, openPath.rfind('/') + 1, flags)
                : ::open(openPath.c_str(), flags);
    if (fd < 0) {
        const int error = errno;
        if (isRoot) {
            logLine(programTextOf(ProgramText::FolderSkipped, folder, std::strerror(error)));
        } else if (error == ENAMETOOLONG) {
            logLine(programTextOf(ProgramText::LeftOutPathTooLong, openPath));
        }
        return false;
    }
    // The folder's own handle, for its files and subfolders.
    const uint32_t folderNumber = handles ? handles->keep(fd) : 0;
    UniqueDir dir(fdopendir(fd));
    if (!dir) {
        const int error = errno;
        ::close(fd);
        if (isRoot) {
            logLine(programTextOf(ProgramText::FolderSkipped, folder, std::strerror(error)));
        }
        return false;
    }
    m_currentDirLength = static_cast<int32_t>(folder.size());

    // Read the whole folder first, then sort its names.
    m_nameArena.clear();
    m_items.clear();
    const bool wantHidden = (m_scan.searchAttributes & kAttrHidden) != 0;
    const bool anyArchiveType = m_scan.anyArchiveType();
    while (dirent* ent = readdir(dir.get())) {
        const std::string_view name(ent->d_name);
        if (name == "." || name == "..") {
            continue;
        }
        if (!wantHidden && isHiddenName(name)) {
            continue;
        }
        const unsigned char type = ent->d_type;
        if (type != DT_REG && type != DT_DIR && type != DT_UNKNOWN) {
            continue; // links, FIFOs, sockets and devices
        }
        if (type == DT_DIR && !m_scan.includeSubfolders) {
            continue;
        }
        m_items.push_back(
            {static_cast<uint32_t>(m_nameArena.size()), static_cast<uint32_t>(name.size()), type});
        m_nameArena.append(name);
        m_nameArena.push_back('\0'); // so each name is also a C string for fstatat
    }
    const std::string_view arena(m_nameArena);
    std::sort(m_items.begin(), m_items.end(), [arena](const auto& a, const auto& b) {
        return arena.substr(a.offset, a.length) < arena.substr(b.offset, b.length);
    });

    const int dirFd = dirfd(dir.get());
    const size_t firstSubfolder = pending.size();
    std::string path;
    for (const DirectoryItem& item : m_items) {
        if (m_stop->requested()) {
            break;
        }
        const std::string_view name = arena.substr(item.offset, item.length);
        bool isDir = item.type == DT_DIR;
        struct stat st;
        bool haveStat = false;
        if (item.type == DT_UNKNOWN) {
            if (fstatat(dirFd, name.data(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                continue;
            }
            haveStat = true;
            isDir = S_ISDIR(st.st_mode);
            if (!isDir && !S_ISREG(st.st_mode)) {
                continue;
            }
        }
        if (isDir) {
            if (m_scan.includeSubfolders) {
                pending.push_back(PendingFolder{folder, folderNumber});
                pending.back().path.append(name).push_back('/');
            }
            continue;
        }
        if (!matchMaskList(m_scan.includeMask, name) || matchMaskList(m_scan.excludeMask, name)) {
            continue;
        }
        if (!haveStat) {
            if (fstatat(dirFd, name.data(), &st, AT_SYMLINK_NOFOLLOW) != 0
                || !S_ISREG(st.st_mode)) {
                continue;
            }
        }
        const uint64_t size = static_cast<uint64_t>(st.st_size);
        if (size < m_scan.sizeMin || size > m_scan.sizeMax) {
            continue;
        }
        const uint64_t modified =
            localFileTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec, m_record.localOffset());
        path.assign(folder).append(name);
        if (path.size() >= PATH_MAX) {
            // Listed through its folder, but no call could open or delete it by its path.
            logLine(programTextOf(ProgramText::LeftOutPathTooLong, path));
            continue;
        }
        if (anyArchiveType) {
            addArchive(path, list, modified, st.st_dev, st.st_ino, statusChangeTime(st));
            continue;
        }
        FileEntry entry;
        entry.path = path;
        entry.archiveKind = kPlainFile;
        entry.dirLength = m_currentDirLength;
        entry.rootLength = m_currentRootLength;
        entry.folderNumber = folderNumber;
        entry.modified = modified;
        entry.device = st.st_dev;
        entry.inode = st.st_ino;
        entry.changed = statusChangeTime(st);
        list.add(size, std::move(entry));
        if (m_host) {
            m_host->reportScanCount(list.total());
        }
    }
    // Subfolders were pushed in name order; the last one is visited first. A cancelled
    // folder leaves its subfolders unvisited.
    if (m_stop->requested()) {
        pending.resize(firstSubfolder);
    }
    return true;
}

int FileWorker::archiveKindOf(const std::string& path) const
{
    const size_t slash = path.rfind('/');
    const std::string name =
        asciiUppered(slash == std::string::npos ? path : path.substr(slash + 1));
    const size_t dot = name.rfind('.');
    const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    if (m_scan.archiveTypes[kArchiveLzh] && (ext == "LZH" || ext == "LHA")) {
        return kArchiveLzh;
    }
    if (m_scan.archiveTypes[kArchiveZip] && ext == "ZIP") {
        return kArchiveZip;
    }
    if (m_scan.archiveTypes[kArchiveRar] && ext == "RAR") {
        return kArchiveRar;
    }
    if (m_scan.archiveTypes[kArchiveCab] && ext == "CAB") {
        return kArchiveCab;
    }
    if (m_scan.archiveTypes[kArchiveTar]) {
        static const char* const kTarExtensions[] = {"TAR", "TGZ", "TBZ", "TBZ2", "TXZ", "TAZ"};
        for (const char* tarExt : kTarExtensions) {
            if (ext == tarExt) {
                return kArchiveTar;
            }
        }
        // Compressed tar files named with two extensions.
        for (const char* suffix : {".TAR.GZ", ".TAR.BZ2", ".TAR.XZ"}) {
            const std::string_view s(suffix);
            if (name.size() >= 7 && name.size() >= s.size()
                && std::string_view(name).substr(name.size() - s.size()) == s) {
                return kArchiveTar;
            }
        }
    }
    if (m_scan.archiveTypes[kArchive7z] && ext == "7Z") {
        return kArchive7z;
    }
    if (m_includeSfx && ext == "EXE") {
        return kSfxCandidate;
    }
    return kPlainFile;
}

} // namespace vesk
