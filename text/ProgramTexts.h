#pragma once

// Texts of this program's own, beside the bilingual message table: reports the table has no
// line for (deletions that did not happen, files left out of a run, folders skipped). Fetched
// in the current language, with "%1" to "%3" filled as the table's texts are.

#include <string>
#include <string_view>

namespace vesk {

enum class ProgramText : int
{
    DeleteFailed,           // %1 path, %2 reason
    NotDeletedChanged,      // %1 path
    NotDeletedTwinChanged,  // %1 path, %2 the copy that was to be kept
    NotDeletedMayBeOneFile, // %1 path, %2 the copy that was to be kept
    ArchiveKeptMasked,      // %1 archive kept, %2 the archive whose members were left out
    ArchiveKeptIncomplete,  // %1 archive kept, %2 the archive not listed completely
    ArchiveKeptChanged,     // %1 archive
    LeftOutChanged,         // %1 path
    FolderSkipped,          // %1 folder, %2 reason
    LeftOutPathTooLong,     // %1 path
    NoSourceFolderReadable,
    NoDestFolderReadable,
    ArchiveLibraryMissing,  // %1 why the archive library could not be loaded
    SevenZipLibraryMissing, // %1 why the 7-Zip library, the chosen backend, could not be loaded
    Count
};

std::string programTextOf(ProgramText id,
                          std::string_view a1 = {},
                          std::string_view a2 = {},
                          std::string_view a3 = {});

} // namespace vesk
