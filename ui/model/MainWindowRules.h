#pragma once

// The main window's rules without Qt: which controls are enabled or shown for a set of
// options, same-options mirroring, the swap of the two sides, and the search attribute mask.
// The window keeps its options in an Options value, changes it through these rules when the
// user acts, and then shows the result; so loading a settings file, swapping or mirroring ends
// in the same state as the user's own clicks would.

#include "settings/Options.h"

#include <array>
#include <cstdint>

namespace vesk {

struct FolderProbe;

// What the archive backend says, asked once per refresh.
struct ArchiveSupport
{
    bool loaded = false;
    // Per archive type index (lzh, zip, rar, cab, tar, 7z).
    std::array<bool, kArchiveTypeCount> typeSupported{};
};

struct SideView
{
    bool listMode = false; // the folder list shows instead of the tree
    // Each archive-type box is enabled exactly while the side searches archives and the
    // backend reads that type.
    std::array<bool, kArchiveTypeCount> archiveTypeEnabled{};
    bool archiveMasksEnabled = false; // the two archive mask edits and their labels
};

struct MainViewState
{
    std::array<SideView, 2> side;
    bool confirmDeleteEnabled = false; // DelChk, while "Do not delete" is cleared
    bool sizeRangeEnabled = false;     // SizeMin and SizeMax, while SizeBox1 is checked
    bool zeroSizeEnabled = false;      // SizeZeroChk, while SizeBox1 is cleared
    bool relativePathsEnabled = false; // PathNSameChk, while FileNSameChk is checked
    bool priorityEnabled = false;      // DelChkList and its label, in same-options mode
    bool archivesPageVisible = false;  // while either side searches archives
    bool operator==(const MainViewState&) const = default;
};

MainViewState viewState(const Options& options, const ArchiveSupport& archives);

// In same-options mode, copies the options of `fromSide` (0 or 1) to the other side: masks,
// tree folder, Include subfolders, archive types, Search inside archives and the folder list.
// Does nothing otherwise.
void mirrorOptions(Options& options, int fromSide);

// Exchanges every per-side option of the two sides.
void swapSides(Options& options);

// The attribute mask the search and the folder trees use: read-only, folder and archive
// always, hidden with CheckHidden, system with CheckSystem.
int32_t searchAttributeMask(const Options& options);

} // namespace vesk
