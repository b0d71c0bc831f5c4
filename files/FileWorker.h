#pragma once

// The FileWorker scans folders into FileLists (archives included) and compares archive members.
// For the rest of the run it owns the parts that work from what the scan recorded: the
// ScanRecord, the SafeDeleter, the ContentComparer and the Checksums of the pairing walk. The
// engine gives it the side's ScanSettings before each scan. It reports to the user only
// through its host.

#include "base/FolderHandles.h"
#include "base/StopToken.h"
#include "files/Checksums.h"
#include "files/ContentComparer.h"
#include "files/FolderLister.h"
#include "files/SafeDeleter.h"
#include "files/ScanRecord.h"
#include "files/ScanSettings.h"
#include "model/FileList.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vesk {

class IVeskHost;
class ByteReader;

class FileWorker
{
public:
    FileWorker()
    {
        m_comparer.setStopToken(*m_stop);
        m_checksums.setStopToken(*m_stop);
    }
    // Not copied or moved: its parts refer to its record and to each other.
    FileWorker(const FileWorker&) = delete;
    FileWorker& operator=(const FileWorker&) = delete;

    // The settings of the side being scanned, given by the engine before each scan.
    void setScanSettings(const ScanSettings& settings) { m_scan = settings; }
    const ScanSettings& scanSettings() const { return m_scan; }

    // Run settings, all off by default. Self-extracting candidates (.exe) are opened as
    // archives; an extraction error is logged without asking whether to go on; an archive is
    // listed as one whole-archive entry instead of one entry per member.
    void setIncludeSfx(bool include) { m_includeSfx = include; }
    void setIgnoreArchiveErrors(bool ignore) { m_ignoreArchiveErrors = ignore; }
    void setWholeArchives(bool whole) { m_wholeArchives = whole; }
    // Whether a helper thread lists subfolders ahead of the scan: never (the default), while
    // the folders hold enough names to pay for it, or always.
    enum class ScanHelper
    {
        Never,
        WhenWorthIt,
        Always
    };
    void setScanHelper(ScanHelper helper) { m_scanHelper = helper; }
    // How many folders of the last scanFolders or scanFolder call the helper listed.
    size_t foldersListedAhead() const { return m_foldersListedAhead; }

    // Where log lines, questions and progress go; none by default.
    void setHost(IVeskHost* host)
    {
        m_host = host;
        m_comparer.setHost(host);
    }
    IVeskHost* host() const { return m_host; }

    // The stop token the worker and its parts read between files and blocks: its own until
    // the owner (the engine) hands it the run's. openMember requests a stop when the user
    // answers No after an extraction error.
    void setStopToken(StopToken& token)
    {
        m_stop = &token;
        m_comparer.setStopToken(token);
        m_checksums.setStopToken(token);
    }
    StopToken& stopToken() const { return *m_stop; }

    // Scans every root folder (each ending in "/") in list order into the list; stops after a
    // root when cancelled. A root that cannot be listed (missing, on a disk not mounted) is
    // logged and skipped. Returns how many roots could be listed.
    int scanFolders(const std::vector<std::string>& folders, FileList& list);

    // Scans one folder and, with includeSubfolders set, its subfolders. False when the folder
    // could not be listed (logged) or the scan was cancelled; a subfolder that cannot be listed
    // is skipped silently. Symbolic links are never followed (a root given as one is entered);
    // only regular files are taken. A file or subfolder whose path is too long for the system's
    // calls (PATH_MAX bytes or more) could not be read, deleted or even listed through its
    // path: it is logged and left out.
    bool scanFolder(const std::string& folder, FileList& list);

    // Whether a name matches any item of a normalized mask list.
    static bool matchMaskList(std::string_view masks, std::string_view name);

    // 0..5 for an enabled archive kind, -2 for a self-extracting candidate, -1 otherwise.
    int archiveKindOf(const std::string& path) const;

    // Adds the members, or the whole archive, of one archive file.
    void addArchive(const std::string& path,
                    FileList& list,
                    uint64_t modified,
                    uint64_t device,
                    uint64_t inode,
                    uint64_t changed);

    // What the scans recorded (local offset, own changes, archive listings), which reading,
    // comparing and deleting check files against; and the deleter working from it.
    ScanRecord& record() { return m_record; }
    const ScanRecord& record() const { return m_record; }
    SafeDeleter& deleter() { return m_deleter; }
    // Handles of the folders the run reads files from; the record opens files through them
    // once they are set on it (ScanRecord::setFolderHandles).
    FolderHandles& folderHandles() { return m_folders; }

    // The comparer of contents, with the compare buffer and its head pool.
    ContentComparer& comparer() { return m_comparer; }
    const ContentComparer& comparer() const { return m_comparer; }

    // The checksums of the pairing walk, keeping heads in the comparer's pool.
    Checksums& checksums() { return m_checksums; }

    // ---- Archives (FileWorker.cpp: scanning; FileWorkerArchive.cpp: members) ----
    //
    // Member paths are only ever handed to the archive backend; no path on disk is built from
    // one. A member that cannot be extracted is reported with "Failed to extract" and, unless
    // archive errors are ignored, the host is first asked whether to go on: No requests a stop.

    // Lists one archive of `kind` through the archive backend and adds what passes the member
    // masks: one entry per member, or with whole archives one whole-archive entry. An archive
    // that cannot be opened is logged ("Cannot open archive") and adds nothing.
    void scanArchive(const std::string& path,
                     FileList& list,
                     int kind,
                     uint64_t modified,
                     uint64_t device,
                     uint64_t inode,
                     uint64_t changed);

    // A reader over a member of the archive of `entry`, extracted as `kind`; null when there is
    // none. Nothing is asked or logged when the member path is empty or kind is not an archive
    // kind (-3: the archive was given up). The comparer's activity is 1 during the extraction.
    std::unique_ptr<ByteReader>
    openMember(const FileEntry& entry, const std::string& memberPath, int kind);
    // An open reader against a member of entry2's archive; memberCache is that member's
    // HeadCache. A member that cannot be extracted or read gives up entry2 (archiveKind -3).
    bool compareReaderWithMember(ByteReader* reader1,
                                 const uint8_t*& cache1,
                                 const FileEntry& entry1,
                                 bool useSpare,
                                 FileEntry& entry2,
                                 const std::string& memberPath,
                                 const uint8_t*& memberCache,
                                 uint64_t size);
    // The plain file of entry1 against a member of entry2's archive. A plain file that is no
    // longer the one scanned is never identical; it leaves the pairing as in comparePlainFiles.
    bool compareFileWithMember(FileEntry& entry1,
                               FileEntry& entry2,
                               const std::string& memberPath,
                               const uint8_t*& memberCache,
                               uint64_t size,
                               bool useSpare);
    // Two whole archives: true when every member of b has an identical member of a (their
    // member profiles, and so their member counts, being equal).
    bool compareWholeArchives(FileEntry& a, FileEntry& b);

    // ---- end of archives ----

private:
    enum class TreeScan
    {
        RootNotListed,
        Cancelled,
        Done
    };
    // A folder waiting to be read: its path, its parent's kept handle (-1 for none), and its
    // job when the helper was given it.
    struct PendingFolder
    {
        std::string path;
        int parentHandle = -1;
        std::shared_ptr<FolderLister::Job> job;
    };
    // The helper is given folders once this many were listed, while they held at least this
    // many names each on average.
    static constexpr size_t kHelperAfterFolders = 8;
    static constexpr size_t kHelperNamesPerFolder = 24;
    TreeScan scanTree(const std::string& folder, FileList& list);
    // Adds what the listing of a folder holds: its files to the list, its subfolders to the
    // pending ones (handed to the lister, when there is one, but for the one visited next).
    // False when the folder could not be listed (a root is logged).
    bool addFolder(const PendingFolder& folder,
                   FolderListing listing,
                   bool isRoot,
                   FolderLister* lister,
                   FileList& list,
                   std::vector<PendingFolder>& pending);
    void logLine(const std::string& text);

    FolderHandles m_folders;
    ScanRecord m_record;
    SafeDeleter m_deleter{m_record};
    ContentComparer m_comparer{m_record};
    Checksums m_checksums{m_record, &m_comparer};
    IVeskHost* m_host = nullptr;
    ScanSettings m_scan;
    bool m_includeSfx = false;
    bool m_ignoreArchiveErrors = false;
    bool m_wholeArchives = false;
    ScanHelper m_scanHelper = ScanHelper::Never;
    size_t m_foldersListedAhead = 0;
    // Stamps written into each entry during a scan.
    int32_t m_currentDirLength = 0;
    int32_t m_currentRootLength = 0;

    StopToken m_ownStop;
    StopToken* m_stop = &m_ownStop;
};

} // namespace vesk
