// Folder scanning: a depth-first walk of each root folder that keeps the regular files passing
// the side's masks and size range.
//
// Each folder is read completely (listFolder) before its subfolders are visited; the walk keeps
// an explicit stack of folders still to visit (the last subfolder found is visited first), so
// deep trees cannot exhaust the call stack. A folder's names are sorted byte-wise before use,
// which makes the order of the lists independent of the file system's directory order. With
// a FolderLister, a helper thread reads the other subfolders while the walk goes into the last
// one; the walk still adds every folder in the same order, so the lists are the same.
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
#include "files/FolderLister.h"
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
#include <optional>

namespace vesk {

bool FileWorker::matchMaskList(std::string_view masks, std::string_view name)
{
    return vesk::matchMaskList(masks, name);
}

int FileWorker::scanFolders(const std::vector<std::string>& folders, FileList& list)
{
    m_foldersListedAhead = 0;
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
    m_foldersListedAhead = 0;
    return scanTree(folder, list) == TreeScan::Done;
}

FileWorker::TreeScan FileWorker::scanTree(const std::string& folder, FileList& list)
{
    if (m_stop->requested()) {
        return TreeScan::Cancelled;
    }
    const bool keepHandles = m_record.folderHandles() != nullptr;
    std::vector<PendingFolder> pending;
    PendingFolder root{folder, -1, nullptr};
    FolderListing rootListing = listFolder(m_scan, folder, true, -1, keepHandles, *m_stop);
    size_t foldersListed = 1;
    size_t namesListed = rootListing.items.size();
    // The helper reads subfolders ahead while the folders hold enough names to pay for handing
    // them over (the waking of threads, and two threads working in one folder tree): in a tree
    // of many small folders, such as a system's libraries, it would only slow the scan down.
    std::optional<FolderLister> lister;
    if (m_scanHelper == ScanHelper::Always) {
        lister.emplace(m_scan, keepHandles, *m_stop);
    }
    if (!addFolder(
            root, std::move(rootListing), true, lister ? &*lister : nullptr, list, pending)) {
        return m_stop->requested() ? TreeScan::Cancelled : TreeScan::RootNotListed;
    }
    while (!pending.empty()) {
        if (m_stop->requested()) {
            return TreeScan::Cancelled;
        }
        PendingFolder next = std::move(pending.back());
        pending.pop_back();
        FolderListing listing =
            next.job
                ? lister->take(next.job)
                : listFolder(m_scan, next.path, false, next.parentHandle, keepHandles, *m_stop);
        ++foldersListed;
        namesListed += listing.items.size();
        const bool handOver =
            m_scanHelper == ScanHelper::Always
            || (m_scanHelper == ScanHelper::WhenWorthIt && foldersListed >= kHelperAfterFolders
                && namesListed >= kHelperNamesPerFolder * foldersListed);
        if (handOver && !lister) {
            lister.emplace(m_scan, keepHandles, *m_stop);
        }
        addFolder(next, std::move(listing), false, handOver ? &*lister : nullptr, list, pending);
    }
    if (lister) {
        m_foldersListedAhead += lister->listedAhead();
    }
    return m_stop->requested() ? TreeScan::Cancelled : TreeScan::Done;
}

bool FileWorker::addFolder(const PendingFolder& pendingFolder,
                           FolderListing listing,
                           bool isRoot,
                           FolderLister* lister,
                           FileList& list,
                           std::vector<PendingFolder>& pending)
{
    const std::string& folder = pendingFolder.path;
    if (listing.error != 0) {
        if (isRoot) {
            logLine(
                programTextOf(ProgramText::FolderSkipped, folder, std::strerror(listing.error)));
        } else if (listing.error == ENAMETOOLONG) {
            logLine(programTextOf(ProgramText::LeftOutPathTooLong, listing.openPath));
        }
        return false;
    }
    // The folder's own handle, for its files and subfolders: kept until the run ends (or
    // closed with the listing when there is no room for it).
    uint32_t folderNumber = 0;
    int handle = -1;
    if (FolderHandles* handles = m_record.folderHandles(); handles && listing.handle.valid()) {
        folderNumber = handles->adopt(listing.handle.get());
        if (folderNumber != 0) {
            handle = listing.handle.release();
        }
    }
    m_currentDirLength = static_cast<int32_t>(folder.size());

    const bool anyArchiveType = m_scan.anyArchiveType();
    const std::string_view names(listing.names);
    const size_t firstSubfolder = pending.size();
    std::string path;
    for (const FolderListing::Item& item : listing.items) {
        if (m_stop->requested()) {
            break;
        }
        const std::string_view name = names.substr(item.offset, item.length);
        if (item.isFolder) {
            pending.push_back(PendingFolder{folder, handle, nullptr});
            pending.back().path.append(name).push_back('/');
            continue;
        }
        const uint64_t size = item.size;
        if (size < m_scan.sizeMin || size > m_scan.sizeMax) {
            continue;
        }
        const uint64_t modified =
            localFileTime(item.modifiedSeconds, item.modifiedNanoseconds, m_record.localOffset());
        path.assign(folder).append(name);
        if (path.size() >= PATH_MAX) {
            // Listed through its folder, but no call could open or delete it by its path.
            logLine(programTextOf(ProgramText::LeftOutPathTooLong, path));
            continue;
        }
        if (anyArchiveType) {
            addArchive(path, list, modified, item.device, item.inode, item.changed);
            continue;
        }
        FileEntry entry;
        entry.path = path;
        entry.archiveKind = kPlainFile;
        entry.dirLength = m_currentDirLength;
        entry.rootLength = m_currentRootLength;
        entry.folderNumber = folderNumber;
        entry.modified = modified;
        entry.device = item.device;
        entry.inode = item.inode;
        entry.changed = item.changed;
        list.add(size, std::move(entry));
        if (m_host) {
            m_host->reportScanCount(list.total());
        }
    }
    // Subfolders were pushed in name order; the last one is visited first. A cancelled
    // folder leaves its subfolders unvisited.
    if (m_stop->requested()) {
        pending.resize(firstSubfolder);
    } else if (lister && pending.size() > firstSubfolder) {
        // The helper lists the others while the walk goes into the last one.
        for (size_t i = firstSubfolder; i + 1 < pending.size(); ++i) {
            pending[i].job = lister->publish(pending[i].path, handle);
        }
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
