#pragma once

// Every option of one run: filled by the front end before the worker starts, only read after.
// Side 0 is the source, side 1 the destination.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vesk {

enum Side : int
{
    kSource = 0,
    kDestination = 1
};

// Attribute bits of the folder search: read-only, directory and archive are always asked for;
// hidden and system are added when those files are wanted.
enum : int32_t
{
    kAttrHidden = 0x02,
    kAttrSystem = 0x04,
    kAttrBase = 0x31
};

inline constexpr uint64_t kDefaultSizeMax = 999999999999ull;

enum NameMatch : int32_t
{
    kNameMatchAny = 0,
    kNameMatchFileName = 1,
    kNameMatchRelativePath = 2
};

struct CompareJob
{
    bool SameOptions = false;
    std::array<bool, 2> IncludeSubfolders{};
    // Per side, the archive kinds lzh, zip, rar, cab, tar, 7z searched inside.
    std::array<std::array<bool, 6>, 2> ArchiveTypes{};
    bool ConfirmDelete = false;
    bool DeleteEmptyFolders = false;
    bool NoDelete = true;
    bool UseTrash = false;
    bool ArcMembersIndividually = false;
    bool ArcIncludeSfx = false;
    bool ArcIgnoreErrors = false;
    int32_t NameMatch = kNameMatchAny;
    // Delete-priority rule ids in priority order, ending with -1.
    std::vector<int32_t> DeletePriority{-1};
    int32_t SearchAttributes = kAttrBase;
    uint64_t SizeMax = kDefaultSizeMax;
    uint64_t SizeMin = 1;
    std::vector<std::string> SourceFolders; // each ends in "/"
    std::vector<std::string> DestFolders;   // each ends in "/"
    // Normalized masks per side (upper case, items ending in ";").
    std::array<std::string, 2> IncludeMask{"*;", "*;"};
    std::array<std::string, 2> ExcludeMask{};
    std::array<std::string, 2> ArcIncludeMask{"*;", "*;"};
    std::array<std::string, 2> ArcExcludeMask{};
    std::string FinishSound; // a sound file, "beep", or empty

    // Whether a side searches inside archives.
    bool searchesArchives(int side) const
    {
        for (bool on : ArchiveTypes[side]) {
            if (on) {
                return true;
            }
        }
        return false;
    }
};

} // namespace vesk
