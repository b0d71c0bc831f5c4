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
    int32_t searchAttributes = kAttrBase; // with kAttrHidden, hidden files and folders too
    uint64_t sizeMin = 1;
    uint64_t sizeMax = kDefaultSizeMax;
    bool includeSubfolders = false;
    std::array<bool, kArchiveKindCount> archiveTypes{}; // by archive kind
    std::string includeMask = "*;";
    std::string excludeMask{};
    std::string arcIncludeMask = "*;";
    std::string arcExcludeMask{};

    bool anyArchiveType() const
    {
        return std::any_of(archiveTypes.begin(), archiveTypes.end(), [](bool b) { return b; });
    }

    // The settings of one side (kSource or kDestination) of a job.
    static ScanSettings ofSide(const CompareJob& job, int side)
    {
        ScanSettings s;
        s.searchAttributes = job.searchAttributes;
        s.sizeMin = job.sizeMin;
        s.sizeMax = job.sizeMax;
        s.includeSubfolders = job.includeSubfolders[side];
        s.archiveTypes = job.archiveTypes[side];
        s.includeMask = job.includeMask[side];
        s.excludeMask = job.excludeMask[side];
        s.arcIncludeMask = job.arcIncludeMask[side];
        s.arcExcludeMask = job.arcExcludeMask[side];
        return s;
    }
};

} // namespace vesk
