#pragma once

// The folder list of one side of the main window, without Qt: its entries, the rules that keep
// it tidy, and whether the side shows the list (list mode) or its directory tree (tree mode).
//
// Entries are paths as raw bytes ("/" separated, no trailing "/" except the root). Tidying
// replaces every entry that is not an existing folder by its nearest existing parent, sorts the
// list, and drops exact duplicates and, when subfolders are searched, every folder that lies
// under another entry of the list. "Under" goes by whole path components: /a holds /a/b but
// not /a b. The order compares path components, each with ASCII letters folded and then
// byte-wise, so that a folder's subfolders follow it directly, and exact duplicates are
// neighbours.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

// What the rules need to know of the file system; tests give their own.
struct FolderProbe
{
    // Whether the path is an existing folder (symbolic links followed).
    std::function<bool(const std::string&)> isFolder;

    // The probe of the real file system.
    static FolderProbe system();
};

// The folder a list entry falls back to when it is not a folder itself: the path up to its
// last "/" ("/" for an entry right under the root); empty for a path without any "/" or for
// the root itself.
std::string parentFolder(std::string_view path);

// The list's order (see above): true when a sorts before b.
bool folderOrderLess(std::string_view a, std::string_view b);

// Whether `folder` is `ancestor` itself or lies below it, by whole path components.
bool isSameOrBelow(std::string_view folder, std::string_view ancestor);

// The tidy list: trailing "/" dropped (but the root's), each entry that is not a folder
// replaced by its nearest existing parent (or dropped when none is left), then sorted, then without
// duplicates and, with `includeSubfolders`, without folders below another entry.
std::vector<std::string>
tidyFolderList(std::vector<std::string> entries, bool includeSubfolders, const FolderProbe& probe);

class FolderList
{
public:
    explicit FolderList(FolderProbe probe = FolderProbe::system());

    const std::vector<std::string>& entries() const { return m_entries; }
    // List mode exactly while the list holds an entry; tree mode otherwise.
    bool listMode() const { return !m_entries.empty(); }

    // Adds the paths in their order (a drop delivers several), then tidies. Empty paths add
    // nothing.
    void add(const std::vector<std::string>& paths, bool includeSubfolders);
    // Removes the entries at the given positions (any order, repeats ignored); removing the
    // last entry returns the side to tree mode.
    void remove(std::vector<size_t> positions);
    void clear() { m_entries.clear(); }
    // Tidies again, as when the side's Include-subfolders choice changes.
    void tidy(bool includeSubfolders);
    // Takes the entries as they are, as a settings file holds them (tidied on the next change).
    void setEntries(std::vector<std::string> entries) { m_entries = std::move(entries); }

private:
    FolderProbe m_probe;
    std::vector<std::string> m_entries;
};

} // namespace vesk
