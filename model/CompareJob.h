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
    bool sameOptions = false;
    std::array<bool, 2> includeSubfolders{};
    // Per side, the archive kinds lzh, zip, rar, cab, tar, 7z searched inside.
    std::array<std::array<bool, 6>, 2> archiveTypes{};
    bool confirmDelete = false;
    bool deleteEmptyFolders = false;
    bool noDelete = true;
    bool useTrash = false;
    bool arcMembersIndividually = false;
    bool arcIncludeSfx = false;
    bool arcIgnoreErrors = false;
    int32_t nameMatch = kNameMatchAny;
    // Delete-priority rule ids in priority order, ending with -1.
    std::vector<int32_t> deletePriority{-1};
    int32_t searchAttributes = kAttrBase;
    uint64_t sizeMax = kDefaultSizeMax;
    uint64_t sizeMin = 1;
    std::vector<std::string> sourceFolders; // each ends in "/"
    std::vector<std::string> destFolders;   // each ends in "/"
    // Normalized masks per side (upper case, items ending in ";").
    std::array<std::string, 2> includeMask{"*;", "*;"};
    std::array<std::string, 2> excludeMask{};
    std::array<std::string, 2> arcIncludeMask{"*;", "*;"};
    std::array<std::string, 2> arcExcludeMask{};
    std::string finishSound; // a sound file, "beep", or empty

    // Whether a side searches inside archives.
    bool searchesArchives(int side) const
    {
        for (bool on : archiveTypes[side]) {
            if (on) {
                return true;
            }
        }
        return false;
    }
};

} // namespace vesk
