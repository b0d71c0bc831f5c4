#pragma once

// The FileWorker scans folders into FileLists and, as the run goes on, computes checksums,
// compares contents and deletes. The engine loads the per-side settings into it before each
// scan. It reports to the user only through its host.

#include "files/FileList.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace vesk {

class IVeskHost;

class FileWorker
{
public:
    // Per-side scan settings, loaded by the engine before each scan.
    int32_t SearchAttributes = 0x31;
    uint64_t SizeMin = 1;
    uint64_t SizeMax = 999999999999ull;
    bool IncludeSubfolders = false;
    std::array<bool, 6> ArchiveTypes{};
    bool AnyArchiveType = false; // derived at the start of each scan
    std::string IncludeMask = "*;";
    std::string ExcludeMask;
    std::string ArcIncludeMask = "*;";
    std::string ArcExcludeMask;

    // Run settings.
    bool UseRecycleBin = false;
    bool ArcIncludeSfx = false;
    bool ArcIgnoreErrors = false;
    bool WholeArchives = false;

    // Stamps written into each entry during a scan.
    int32_t CurrentDirLength = 0;
    int32_t CurrentRootLength = 0;

    IVeskHost* Host = nullptr;
    uintptr_t OwnerWindow = 0;

    std::atomic<bool> CancelRequested{false};
    std::atomic<int32_t> Activity{0};
    std::atomic<uint64_t> BytesCompared{0};

    // Scans every root folder (each ending in "/") in list order into the list; stops after a
    // root when cancelled.
    void ScanFolders(const std::vector<std::string>& folders, FileList& list);

    // Scans one folder and, with IncludeSubfolders, its subfolders. False when the folder
    // could not be listed or the scan was cancelled; a subfolder that cannot be listed is
    // skipped silently. Symbolic links are never followed (a root given as one is entered);
    // only regular files are taken.
    bool ScanFolder(const std::string& folder, FileList& list);

    // Whether a name matches any item of a normalized mask list.
    static bool MatchMaskList(std::string_view masks, std::string_view name);

    // 0..5 for an enabled archive kind, -2 for a self-extracting candidate, -1 otherwise.
    int ArchiveKindOf(const std::string& path) const;

    // Adds the members, or the whole archive, of one archive file.
    void AddArchive(const std::string& path,
                    FileList& list,
                    uint64_t modified,
                    uint64_t device,
                    uint64_t inode);

    // --- Deleting files and empty folders (FileWorkerDelete.cpp) ---

    // Folders collected by the empty-folder walk, without trailing separators. A walk from the
    // front meets every folder after all folders below it.
    std::deque<std::string> FolderList;

    // Deletes one file or symbolic link: for good, or into the desktop's trash when
    // UseRecycleBin is set. An empty path counts as deleted. A folder is never removed (false).
    // With the trash the result is whether nothing is left at the path afterwards; a trash that
    // cannot take the file leaves it in place (false), it never falls back to deleting for good.
    // On failure `error`, when given, receives the system's message for the caller to log.
    bool DeletePath(const std::string& path, std::string* error = nullptr);

    enum class SafeDelete
    {
        Deleted,       // the victim is gone
        VictimChanged, // the victim is missing or no longer the file that was compared
        TwinChanged,   // the twin is missing or no longer the file that was compared
        SameFile,      // victim and twin are one file (same device and inode)
        Failed         // the checks passed but DeletePath failed
    };

    // Deletes the victim through DeletePath only when, at this moment, it still has the device,
    // inode, modification time and size (`size`, the key of its size group) recorded by the
    // scan, and its twin still exists with its recorded device, inode, modification time and,
    // for a plain file, the same size. For archive members and whole archives the size key is
    // not the archive file's size, so their size is not checked. Nothing is deleted otherwise.
    // Modified is recomputed with the local offset of the last scan (localOffset), so a change
    // of that offset between the two scans makes the check refuse rather than delete.
    SafeDelete DeleteIfUnchanged(const FileEntry& victim,
                                 uint64_t size,
                                 const FileEntry& twin,
                                 std::string* error = nullptr);

    // Whether any folder below the roots (each ending in "/") is empty.
    bool HasEmptySubfolder(const std::vector<std::string>& roots);
    // Removes every empty folder below the roots, deepest first, so a chain of folders that
    // holds nothing but empty folders goes in one call. The roots stay; failures are ignored.
    void RemoveEmptySubfolders(const std::vector<std::string>& roots);
    // Adds the folders below `folder` to FolderList (with IncludeSubfolders only; hidden folders
    // only when SearchAttributes asks for hidden entries). Symbolic links are never entered. False
    // when the folder cannot be listed or the walk was cancelled.
    bool CollectSubfolders(const std::string& folder);
    // Whether the folder holds no entries. Files, folders and links all count, except hidden
    // entries while SearchAttributes leaves hidden files out: a folder holding only those counts
    // as empty (and its removal then fails). A folder that cannot be listed, or a symbolic
    // link, is not empty.
    bool IsFolderEmpty(const std::string& folder);

    // The local time offset (seconds) with which the last scan computed Modified.
    int64_t localOffset() const { return m_localOffset; }

    // --- end of deleting ---

private:
    // One name of the folder being read: a slice of m_nameArena and its d_type.
    struct DirectoryItem
    {
        uint32_t offset;
        uint32_t length;
        unsigned char type;
    };
    bool scanOneFolder(const std::string& folder,
                       bool isRoot,
                       FileList& list,
                       std::vector<std::string>& pending);
    void logLine(const std::string& text);

    int64_t m_localOffset = 0; // local time offset used for this scan
    std::string m_nameArena;   // names of the folder being read
    std::vector<DirectoryItem> m_items;
};

} // namespace vesk
