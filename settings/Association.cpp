/*
 * Registers or unregisters the program as the opener of its settings files in the user's XDG
 * folders. associate writes a shared-mime-info package and a hidden desktop entry, then edits the
 * [Default Applications] section of mimeapps.list; switching off removes the mimeapps line first,
 * then both files. isAssociated checks the two files and that the entry's Exec line, decoded by
 * programOfExecLine, names the given program, which desktopExecLine encoded.
 * refreshAssociationAtStartup rewrites the files with the current program path, but only when the
 * mime package already exists. The two database tools run afterwards, and their failure is
 * ignored.
 */
#include "settings/Association.h"

#include "base/FileIo.h"
#include "base/Paths.h"
#include "base/ReplaceFile.h"
#include "base/Spawn.h"
#include "base/Utf8.h"
#include "settings/IniFile.h"
#include "settings/Language.h"
#include "text/Messages.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace vesk {

namespace {

constexpr std::string_view kMimePackageName = "veskwin.xml";
constexpr std::string_view kDesktopEntryName = "veskwin.desktop";
constexpr std::string_view kGlob = "*.vsk";

// An XDG base folder: the variable's value when it is an absolute path, else `homeSuffix`
// below $HOME (the password database's home folder when HOME is unset); empty without a home.
std::string xdgFolder(const char* variable, const char* homeSuffix)
{
    const char* xdg = std::getenv(variable);
    // A relative value is ignored, as the XDG base directory rules require, and the home fallback
    // is used instead.
    if (xdg != nullptr && xdg[0] == '/') {
        return xdg;
    }
    const char* home = std::getenv("HOME");
    // An empty HOME counts as unset.
    std::string folder = home != nullptr && home[0] != '\0' ? home : passwordHome();
    if (folder.empty()) {
        return {};
    }
    // Example: HOME "/home/u" with ".config" gives "/home/u/.config".
    if (folder.back() != '/') {
        folder += '/';
    }
    return folder + homeSuffix;
}

std::string dataHome()
{
    return xdgFolder("XDG_DATA_HOME", ".local/share");
}

std::string configHome()
{
    return xdgFolder("XDG_CONFIG_HOME", ".config");
}

std::string withSlash(std::string folder)
{
    // An empty folder becomes "/".
    if (folder.empty() || folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

bool hasControlCharacter(std::string_view text)
{
    for (char c : text) {
        // Bytes from 0x80 up pass here; associate checks them separately with isValidUtf8.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return true;
        }
    }
    return false;
}

std::string xmlEscaped(std::string_view text)
{
    std::string out;
    for (char c : text) {
        // Quotes are escaped as well, so the result would also fit inside an attribute value.
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// A desktop-entry string value: backslashes and control characters escaped.
std::string desktopStringEscaped(std::string_view text)
{
    std::string out;
    // Spaces are left as they are; desktopStringUnescaped still reads "\s" from an entry written
    // by hand.
    for (char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string desktopStringUnescaped(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        switch (text[++i]) {
        case 's':
            out += ' ';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case '\\':
            out += '\\';
            break;
        // Example: desktopExecLine writes a quote in the path as \\" in the file; the "\\" case
        // here reduces it to \", and programOfExecLine's quoting then drops that backslash.
        default:
            // Not a string escape: left for the Exec quoting rules.
            out += '\\';
            out += text[i];
        }
    }
    return out;
}

std::string mimePackageText()
{
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        "  <mime-type type=\"";
    text += kSettingsMimeType;
    text += "\">\n    <comment>";
    // The comment is taken from messageText, so it reads in whatever language is in force when the
    // package is written.
    text += xmlEscaped(messageText(MessageId::kVeskSettingsFile));
    text += "</comment>\n    <glob pattern=\"";
    text += kGlob;
    text += "\"/>\n  </mime-type>\n</mime-info>\n";
    return text;
}

std::string desktopEntryText(const std::string& programPath)
{
    std::string text = "[Desktop Entry]\n"
                       "Type=Application\n"
                       "Name=VeskWin\n"
                       "Comment=";
    text += desktopStringEscaped(messageText(MessageId::kVeskSettingsFile));
    text += "\nExec=";
    text += desktopExecLine(programPath);
    text += "\nMimeType=";
    text += kSettingsMimeType;
    text += ";\nTerminal=false\n"
            // The entry only opens settings files; the program's menu entry is its own.
            "NoDisplay=true\n";
    return text;
}

void refreshDatabases(const AssociationFiles& files)
{
    // The paths from associationFiles always hold enough slashes. Two levels up from
    // ".../share/mime/packages/veskwin.xml" is ".../share/mime", the folder update-mime-database
    // takes; one level up from the desktop entry is its applications folder.
    const auto folderOf = [](const std::string& path, int levels) {
        std::string folder = path;
        for (int i = 0; i < levels; ++i) {
            folder.resize(folder.rfind('/'));
        }
        return folder;
    };
    // A missing tool, or one that fails, is no concern of the caller's.
    (void)spawnProgram({"update-mime-database", folderOf(files.mimePackage, 2)}, ChildEnd::Wait);
    (void)spawnProgram({"update-desktop-database", folderOf(files.desktopEntry, 1)},
                       ChildEnd::Wait);
}

Status removeIfPresent(const std::string& path)
{
    // A file that is already gone counts as removed, so switching off twice succeeds.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        return errnoError(path);
    }
    return Success{};
}

std::string programOrRunning(const std::string& programPath)
{
    // An empty path stands for the running program.
    return programPath.empty() ? runningProgramPath() : programPath;
}

} // namespace

AssociationFiles associationFiles()
{
    const std::string home = dataHome();
    if (home.empty()) {
        // Without a home, all three paths stay empty, and callers test mimePackage for that.
        return {};
    }
    const std::string folder = withSlash(home);
    const std::string config = configHome();
    // mimeApps is empty when there is no config home; setDefaultApplication then does nothing.
    return {folder + "mime/packages/" + std::string(kMimePackageName),
            folder + "applications/" + std::string(kDesktopEntryName),
            config.empty() ? std::string() : withSlash(config) + "mimeapps.list"};
}

std::string withDefaultApplication(std::string_view text, bool on)
{
    constexpr std::string_view kSection = "[Default Applications]";
    const std::string line = std::string(kSettingsMimeType) + "=" + std::string(kDesktopEntryName);
    // The file's lines, each with its line end.
    std::vector<std::string_view> lines;
    // Each piece keeps its "\n", so unchanged lines are copied byte for byte, and
    // setDefaultApplication can tell when nothing changed. Example: "a\nb" splits into "a\n" and
    // "b".
    for (size_t pos = 0; pos < text.size();) {
        const size_t end = text.find('\n', pos);
        const size_t next = end == std::string_view::npos ? text.size() : end + 1;
        lines.push_back(text.substr(pos, next - pos));
        pos = next;
    }
    const auto trimmed = [](std::string_view s) {
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) {
            s.remove_suffix(1);
        }
        while (!s.empty() && s.front() == ' ') {
            s.remove_prefix(1);
        }
        return s;
    };
    // A line without "=" has an empty key, which never equals the type.
    const auto keyOf = [&trimmed](std::string_view s) {
        const size_t equals = s.find('=');
        return equals == std::string_view::npos ? std::string_view() : trimmed(s.substr(0, equals));
    };
    std::string out;
    bool inSection = false;
    bool sectionSeen = false;
    bool written = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string_view current = trimmed(lines[i]);
        if (!current.empty() && current.front() == '[') {
            // Reaching the next header while still in our section, with no line written yet, puts
            // our line at the end of our section.
            if (inSection && on && !written) {
                out += line + "\n";
                written = true;
            }
            inSection = current == kSection;
            sectionSeen = sectionSeen || inSection;
        } else if (inSection && keyOf(current) == kSettingsMimeType) {
            const std::string_view value = trimmed(current.substr(current.find('=') + 1));
            // A value with a trailing ";" also counts as ours.
            const bool ours =
                value == kDesktopEntryName || value == std::string(kDesktopEntryName) + ";";
            if (on && !written) {
                out += line + "\n";
                written = true;
                continue;
            }
            if (!on && ours) {
                continue;
            }
        }
        out += lines[i];
        // A last line without a line end gets one, so a line added after it starts on a line of
        // its own.
        if (i + 1 == lines.size() && !out.empty() && out.back() != '\n') {
            out += '\n';
        }
    }
    // If the section was never found, it is added at the end, after a blank line when the file has
    // text. An empty file therefore becomes just the header and our line.
    if (on && !written) {
        if (!sectionSeen) {
            if (!out.empty()) {
                out += "\n";
            }
            out += std::string(kSection) + "\n";
        }
        out += line + "\n";
    }
    return out;
}

std::string desktopExecLine(std::string_view programPath)
{
    std::string argument = "\"";
    for (char c : programPath) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            argument += '\\';
            argument += c;
        } else if (c == '%') {
            argument += "%%";
        } else {
            argument += c;
        }
    }
    argument += "\" %f";
    return desktopStringEscaped(argument);
}

std::string programOfExecLine(std::string_view exec)
{
    // Decoding runs in the reverse order of desktopExecLine: string escapes, then the quoting,
    // then "%%".
    const std::string line = desktopStringUnescaped(exec);
    std::string program;
    size_t i = 0;
    while (i < line.size() && line[i] == ' ') {
        ++i;
    }
    if (i < line.size() && line[i] == '"') {
        for (++i;; ++i) {
            if (i >= line.size()) {
                return {}; // no closing quote
            }
            if (line[i] == '"') {
                break;
            }
            // Inside quotes a backslash takes the next character literally, so "/opt/a\$b" yields
            // /opt/a$b.
            if (line[i] == '\\' && i + 1 < line.size()) {
                ++i;
            }
            program += line[i];
        }
    } else {
        // Without quotes, the program ends at the first space.
        for (; i < line.size() && line[i] != ' '; ++i) {
            program += line[i];
        }
    }
    std::string unpercented;
    for (size_t k = 0; k < program.size(); ++k) {
        unpercented += program[k];
        // "%%" goes back to a single "%".
        if (program[k] == '%' && k + 1 < program.size() && program[k + 1] == '%') {
            ++k;
        }
    }
    return unpercented;
}

namespace {

// Writes or removes this program's default-application line in the mimeapps.list at `path`;
// a list that does not exist is made only to add the line.
Status setDefaultApplication(const std::string& path, bool on)
{
    if (path.empty()) {
        return Success{};
    }
    std::string text;
    // A missing file reads as ENOENT and counts as empty when adding; any other read error is
    // returned as it is.
    if (const Result<std::string> existing = readWholeFile(path, kMaxIniFileSize); existing) {
        text = *existing;
    } else if (existing.error().code != ENOENT) {
        return existing.error();
    } else if (!on) {
        // Nothing to remove from a list that does not exist, and no file is made.
        return Success{};
    }
    const std::string changed = withDefaultApplication(text, on);
    // An unchanged text leaves the file untouched.
    if (changed == text) {
        return Success{};
    }
    return replaceFile(path, changed, CreateFolders::Yes);
}

} // namespace

Status associate(bool on, const std::string& programPath, RefreshDatabases refresh)
{
    const AssociationFiles files = associationFiles();
    if (files.mimePackage.empty()) {
        return Error{ENOENT, "no home folder for the file association"};
    }
    if (on) {
        const std::string program = programOrRunning(programPath);
        // The path goes into the desktop entry, so it must be absolute, free of control characters
        // and valid UTF-8. A relative path is rejected.
        if (program.empty() || program.front() != '/' || hasControlCharacter(program)
            || !isValidUtf8(program)) {
            return Error{EINVAL, "program path '" + program + "' cannot stand in a desktop entry"};
        }
        // The steps run in order, and the first failure returns at once; files written before it
        // stay in place.
        if (Status written = replaceFile(files.mimePackage, mimePackageText(), CreateFolders::Yes);
            !written) {
            return written;
        }
        if (Status written =
                replaceFile(files.desktopEntry, desktopEntryText(program), CreateFolders::Yes);
            !written) {
            return written;
        }
        if (Status made = setDefaultApplication(files.mimeApps, true); !made) {
            return made;
        }
    } else {
        if (Status removed = setDefaultApplication(files.mimeApps, false); !removed) {
            return removed;
        }
        // Removing the default line comes first, so the list is edited even when a file removal
        // fails afterwards.
        if (Status removed = removeIfPresent(files.mimePackage); !removed) {
            return removed;
        }
        if (Status removed = removeIfPresent(files.desktopEntry); !removed) {
            return removed;
        }
    }
    // The databases are refreshed only once every step has succeeded.
    if (refresh == RefreshDatabases::Yes) {
        refreshDatabases(files);
    }
    return Success{};
}

bool isAssociated(const std::string& programPath)
{
    const AssociationFiles files = associationFiles();
    if (files.mimePackage.empty()) {
        return false;
    }
    const Result<std::string> mime = readWholeFile(files.mimePackage, kMaxIniFileSize);
    if (!mime) {
        return false;
    }
    const Result<std::string> desktop = readWholeFile(files.desktopEntry, kMaxIniFileSize);
    if (!desktop) {
        return false;
    }
    // The package is checked by searching its text for these attributes, not by parsing the XML.
    const std::string typeAttribute = "type=\"" + std::string(kSettingsMimeType) + "\"";
    const std::string globAttribute = "pattern=\"" + std::string(kGlob) + "\"";
    if (mime->find(typeAttribute) == std::string::npos
        || mime->find(globAttribute) == std::string::npos) {
        return false;
    }
    const IniFile entry = IniFile::parse(*desktop);
    constexpr std::string_view kGroup = "Desktop Entry";
    const std::string exec = entry.readString(kGroup, "Exec", "");
    // Wrapping the list in ";" lets the search match only whole items: "a;b" becomes ";a;b;",
    // which contains ";b;".
    const std::string types = ";" + entry.readString(kGroup, "MimeType", "") + ";";
    const std::string program = programOrRunning(programPath);
    // The path must match exactly, so a program that has moved counts as not associated.
    return !program.empty() && programOfExecLine(exec) == program
           && types.find(";" + std::string(kSettingsMimeType) + ";") != std::string::npos;
}

bool refreshAssociationAtStartup(const std::string& programPath,
                                 RefreshDatabases refresh,
                                 Error* error)
{
    const AssociationFiles files = associationFiles();
    struct stat st
    {
    };
    // Without the package there is nothing to refresh, and false is returned.
    if (files.mimePackage.empty() || ::stat(files.mimePackage.c_str(), &st) != 0) {
        return false;
    }
    // True means the package existed, even when rewriting failed; the failure is reported only
    // through a non-null error.
    if (Status written = associate(true, programPath, refresh); !written && error != nullptr) {
        *error = written.error();
    }
    return true;
}

} // namespace vesk
