#pragma once

// What a scan takes from one side of the job: which entries, which sizes, which archives. The
// engine makes one value per side from the job; the empty-folder walk after the run goes by
// the last one (the destination's).

#include "model/CompareJob.h"
#include "model/FileEntry.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

namespace vesk {

struct ScanSettings
{
    int32_t SearchAttributes = kAttrBase; // with kAttrHidden, hidden files and folders too
    uint64_t SizeMin = 1;
    uint64_t SizeMax = kDefaultSizeMax;
    bool IncludeSubfolders = false;
    std::array<bool, kArchiveKindCount> ArchiveTypes{}; // by archive kind
    std::string IncludeMask = "*;";
    std::string ExcludeMask{};
    std::string ArcIncludeMask = "*;";
    std::string ArcExcludeMask{};

    bool anyArchiveType() const
    {
        return std::any_of(ArchiveTypes.begin(), ArchiveTypes.end(), [](bool b) { return b; });
    }

    // The settings of one side (kSource or kDestination) of a job.
    static ScanSettings ofSide(const CompareJob& job, int side)
    {
        ScanSettings s;
        s.SearchAttributes = job.SearchAttributes;
        s.SizeMin = job.SizeMin;
        s.SizeMax = job.SizeMax;
        s.IncludeSubfolders = job.IncludeSubfolders[side];
        s.ArchiveTypes = job.ArchiveTypes[side];
        s.IncludeMask = job.IncludeMask[side];
        s.ExcludeMask = job.ExcludeMask[side];
        s.ArcIncludeMask = job.ArcIncludeMask[side];
        s.ArcExcludeMask = job.ArcExcludeMask[side];
        return s;
    }
};

} // namespace vesk
