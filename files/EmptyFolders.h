#pragma once

// The folders below the destination roots that a run left empty: whether there are any, and
// removing them, deepest first. Folders the user named are never removed.

#include "base/StopToken.h"
#include "files/ScanSettings.h"

#include <deque>
#include <string>
#include <vector>

namespace vesk {

class EmptyFolders
{
public:
    // Goes by the settings' includeSubfolders and hidden attribute (the side scanned last) and
    // stops when `stop` is requested; both must outlive this object.
    EmptyFolders(const ScanSettings& settings, const StopToken& stop);

    // Whether any folder below the roots (each ending in "/") is empty, leaving out the folders
    // of `named` (and the roots): folders the user named, which are never removed.
    bool hasEmptySubfolder(const std::vector<std::string>& roots,
                           const std::vector<std::string>& named = {});
    // Removes every empty folder below the roots, deepest first, so a chain of folders that
    // holds nothing but empty folders goes in one call. The roots stay, and so does every
    // folder of `named`, wherever it lies and by whatever path it was named (folders are told
    // apart by device and inode); failures are ignored.
    void removeEmptySubfolders(const std::vector<std::string>& roots,
                               const std::vector<std::string>& named = {});
    // Collects the folders below `folder` (with includeSubfolders only; hidden folders only
    // when the settings ask for hidden entries) into folders(), each before every folder above
    // it. Symbolic links are never entered. False when the folder cannot be listed or the walk
    // was stopped.
    bool collectSubfolders(const std::string& folder);
    // The folders of the last collectSubfolders, without trailing separators.
    const std::deque<std::string>& folders() const { return m_folders; }
    // Whether the folder holds no entries. Files, folders and links all count, except hidden
    // entries while the settings leave hidden files out: a folder holding only those counts as
    // empty (and its removal then fails). A folder that cannot be listed, or a symbolic link,
    // is not empty.
    bool isFolderEmpty(const std::string& folder) const;

private:
    const ScanSettings& m_settings;
    const StopToken& m_stop;
    std::deque<std::string> m_folders;
};

} // namespace vesk
