#pragma once

// The archive backend the desktop program uses, chosen in its own settings file: key
// "ArchiveBackend" of section "VESK", "libarchive" (the default) or "7zip". The program only
// reads the key; a user writes it, and saving the settings keeps it.

#include "archive/IArchiveBackend.h"

#include <string>
#include <string_view>

namespace vesk {

constexpr std::string_view kArchiveBackendKey = "ArchiveBackend";

struct ArchiveBackendChoice
{
    ArchiveBackendKind kind = ArchiveBackendKind::Libarchive;
    // The value as written when it names no backend (libarchive is used then); else empty.
    std::string unknownName;
};

// The choice in the settings file at `iniPath`: libarchive when the file or the key is missing
// or the file cannot be read.
ArchiveBackendChoice loadArchiveBackendChoiceFrom(const std::string& iniPath);

} // namespace vesk
