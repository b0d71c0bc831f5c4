/*
 * Reads the backend key from the settings file in that file's own encoding. An unreadable file or
 * an empty value keeps the libarchive default; a value naming no backend also keeps it and is
 * returned in unknownName.
 */
#include "settings/ArchiveBackendChoice.h"

#include "settings/IniFile.h"
#include "settings/Language.h"

namespace vesk {

ArchiveBackendChoice loadArchiveBackendChoiceFrom(const std::string& iniPath)
{
    ArchiveBackendChoice choice;
    Result<IniFile> ini = IniFile::load(iniPath, iniEncodingOf(iniPath));
    if (!ini.ok()) {
        return choice;
    }
    const std::string value = ini->readString(kVeskSection, kArchiveBackendKey, "");
    if (value.empty()) {
        return choice;
    }
    if (const std::optional<ArchiveBackendKind> kind = archiveBackendNamed(value)) {
        choice.kind = *kind;
    } else {
        choice.unknownName = value;
    }
    return choice;
}

} // namespace vesk
