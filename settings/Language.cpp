/*
 * Locates the program's settings file and reads or writes the language choice in its VESK section,
 * falling back to the locale's language when nothing usable is stored. programIniFile works the
 * path out anew on each call from the executable's folder and environment variables.
 * loadLanguageChoiceFrom applies the choice through setCurrentLanguage before returning it. Saving
 * reads the whole file first and rewrites it with one key changed, so the save depends on a
 * successful load.
 */
#include "settings/Language.h"

#include "base/Ascii.h"
#include "base/Paths.h"
#include "settings/IniFile.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace vesk {

namespace {

constexpr std::string_view kIniFileName = "VeskWin.ini";
constexpr std::string_view kFolderName = "VeskWin";

// The folder holding the running executable, without a trailing "/"; empty when unknown.
std::string executableFolder()
{
    const std::string path = runningProgramPath();
    const size_t slash = path.rfind('/');
    // The folder is everything before the last "/". A path with no "/" gives empty, and the
    // portable check is then skipped.
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool isRegularFile(const std::string& path)
{
    struct stat st
    {
    };
    // stat follows links, so a link to a regular file counts as a portable install. A folder named
    // VeskWin.ini does not.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string joined(std::string folder, std::string_view name)
{
    // A "/" is added only when missing: joined("/opt/", "x") and joined("/opt", "x") both give
    // "/opt/x".
    if (folder.empty() || folder.back() != '/') {
        folder += '/';
    }
    folder += name;
    return folder;
}

} // namespace

std::string
programIniFileFor(const std::string& executableFolder, const char* xdgConfigHome, const char* home)
{
    if (!executableFolder.empty()) {
        const std::string portable = joined(executableFolder, kIniFileName);
        if (isRegularFile(portable)) {
            return portable;
        }
    }
    std::string configHome;
    // Only an absolute value is taken; an empty or relative XDG_CONFIG_HOME falls through to the
    // home folder.
    if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/') {
        configHome = xdgConfigHome;
    } else {
        // An unset or empty HOME falls back to the password database. With no home there at
        // either, no path is returned.
        std::string homeFolder = home != nullptr && home[0] != '\0' ? home : passwordHome();
        if (homeFolder.empty()) {
            return {};
        }
        configHome = joined(std::move(homeFolder), ".config");
    }
    return joined(joined(std::move(configHome), kFolderName), kIniFileName);
}

std::string programIniFile()
{
    return programIniFileFor(
        executableFolder(), std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
}

Language languageOfLocaleName(std::string_view name)
{
    const bool japanese =
        name.size() >= 2 && name[0] == 'j' && name[1] == 'a'
        && (name.size() == 2 || asciiLower(name[2]) < 'a' || asciiLower(name[2]) > 'z');
    return japanese ? Language::Japanese : Language::English;
}

Language localeLanguage()
{
    // The first non-empty variable decides even when it names no Japanese: LANGUAGE="en" with
    // LANG="ja_JP" gives English.
    for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && value[0] != '\0') {
            return languageOfLocaleName(value);
        }
    }
    return Language::English;
}

Language loadLanguageChoiceFrom(const std::string& iniPath)
{
    std::string value;
    // A failed load leaves the value empty, which falls through to the locale.
    if (Result<IniFile> ini = IniFile::load(iniPath, iniEncodingOf(iniPath)); ini.ok()) {
        value = ini->readString(kVeskSection, kLanguageKey, "");
    }
    Language language = Language::English;
    if (equalsIgnoreAsciiCase(value, "en")) {
        language = Language::English;
    } else if (equalsIgnoreAsciiCase(value, "ja")) {
        language = Language::Japanese;
    } else {
        language = localeLanguage();
    }
    setCurrentLanguage(language);
    return language;
}

Language loadLanguageChoice()
{
    return loadLanguageChoiceFrom(programIniFile());
}

Status saveLanguageChoiceTo(const std::string& iniPath)
{
    if (iniPath.empty()) {
        return Error{ENOENT, "no home folder for the settings file"};
    }
    // A load failure is returned as it is. An unreadable existing file is therefore never replaced
    // by one holding only this key.
    Result<IniFile> ini = IniFile::load(iniPath, iniEncodingOf(iniPath));
    if (!ini) {
        return ini.error();
    }
    const bool english = currentLanguage() == Language::English;
    if (!ini->writeString(kVeskSection, kLanguageKey, english ? "en" : "ja")) {
        return Error{EINVAL, iniPath};
    }
    return ini->save(iniPath, CreateFolders::Yes);
}

Status saveLanguageChoice()
{
    return saveLanguageChoiceTo(programIniFile());
}

Status changeLanguage(Language language, const std::function<void()>& applyToWindows)
{
    // An unchanged language skips the callback and the save.
    if (language == currentLanguage()) {
        return Success{};
    }
    setCurrentLanguage(language);
    if (applyToWindows) {
        applyToWindows();
    }
    return saveLanguageChoice();
}

std::string passwordHome()
{
    std::vector<char> buffer(16384);
    struct passwd entry
    {
    };
    struct passwd* found = nullptr;
    // Any error, a missing entry or a null home folder gives an empty string.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0
        || found == nullptr || found->pw_dir == nullptr) {
        return {};
    }
    return found->pw_dir;
}

} // namespace vesk
