/*
 * Reads and writes the program's options as keys of one "VESK" ini section. Loading builds a
 * SectionReader table from the IniFile once, resets a copy of the caller's options, and
 * readOptions pulls each key into that copy. The caller's options are replaced only when the load
 * succeeds. Saving loads the existing file, and writeOptions pushes every key through
 * SettingsWriter in a fixed order; the file is saved only if no value was refused. SectionReader
 * records whether any lookup found a key, which is how a user-named file holding no settings is
 * rejected.
 */
#include "settings/SettingsFile.h"

#include "base/Ascii.h"
#include "model/DeletePriority.h"
#include "settings/IniFile.h"
#include "settings/Language.h"
#include "settings/Options.h"
#include "text/Messages.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <unordered_map>

namespace vesk {

namespace {

// The text stored for folder-list entries that the file's count declares but the file does not
// hold.
constexpr std::string_view kMissingFolderEntry = "err";

// numbered("DiffColWidth", 3) gives "DiffColWidth3". std::to_string never writes leading zeros,
// which numberedEnd relies on.
std::string numbered(std::string_view prefix, int number)
{
    return std::string(prefix) + std::to_string(number);
}

// The keys of side 1 and side 2 of a twin control.
std::string sideKey(std::string_view prefix, int side)
{
    // Side 0 maps to "1" and any other value to "2", e.g. sideKey("Fmask", 1) is "Fmask2".
    return std::string(prefix) + (side == 0 ? "1" : "2");
}

bool isExistingFolder(const std::string& path)
{
    struct stat st
    {
    };
    // The empty check runs first, so front() is never called on an empty string. A relative name
    // is refused before stat, so it never resolves against the working directory. stat follows
    // symbolic links, so a link to a folder counts.
    return !path.empty() && path.front() == '/' && ::stat(path.c_str(), &st) == 0
           && S_ISDIR(st.st_mode);
}

// The "VESK" section read once into a table, so that files with many keys load in linear time.
// Values follow IniFile's rules: first occurrence wins, names compared ignoring ASCII case.
class SectionReader
{
public:
    // Keys are lowered as they enter the table, so lookups ignore ASCII case with one hash probe.
    explicit SectionReader(const IniFile& ini)
    {
        for (auto& [key, value] : ini.readSectionValues(kVeskSection)) {
            m_values.emplace(asciiLowered(key), std::move(value));
        }
    }

    // Sets the mutable anyKeyKnown flag as a side effect, even through a const reader. text,
    // integer and boolean all go through here; numberedEnd does not, so scanning for counts never
    // sets the flag.
    const std::string* find(std::string_view key) const
    {
        const auto found = m_values.find(asciiLowered(key));
        if (found == m_values.end()) {
            return nullptr;
        }
        m_anyKeyKnown = true;
        return &found->second;
    }
    // Whether any key looked up so far (only the keys of settings are) was present.
    bool anyKeyKnown() const { return m_anyKeyKnown; }
    std::string text(std::string_view key, std::string_view defaultValue) const
    {
        const std::string* value = find(key);
        return value != nullptr ? *value : std::string(defaultValue);
    }
    int integer(std::string_view key, int defaultValue) const
    {
        const std::string* value = find(key);
        int number = 0;
        // A value that parseIniInteger rejects gives the default, the same as a missing key.
        return value != nullptr && parseIniInteger(*value, number) ? number : defaultValue;
    }
    bool boolean(std::string_view key, bool defaultValue) const
    {
        // Any nonzero integer is true, e.g. "2" reads as true. A non-number keeps the default.
        return integer(key, defaultValue ? 1 : 0) != 0;
    }
    // One above the highest n for which "<prefix>n" is present (n written plainly in decimal).
    int numberedEnd(std::string_view prefix) const
    {
        // Scans the whole table once instead of probing n = 0, 1, 2 and so on. With keys
        // "dirlisttext1-0" and "dirlisttext1-4" and prefix "DirListText1-", the result is 5.
        const std::string start = asciiLowered(prefix);
        int end = 0;
        for (const auto& [key, value] : m_values) {
            // Skips keys that are no longer than the prefix, that have more than nine characters
            // after it, or that do not start with it.
            if (key.size() <= start.size() || key.size() > start.size() + 9
                || key.compare(0, start.size(), start) != 0) {
                continue;
            }
            const std::string_view digits = std::string_view(key).substr(start.size());
            // "x07" is skipped because numbered() never writes a leading zero, while "x0" alone
            // still counts.
            if (digits.size() > 1 && digits.front() == '0') {
                continue;
            }
            // At most nine digits, so the number and one above it fit in an int; anything but a
            // digit ends the key's candidacy before it is counted in.
            int number = 0;
            bool allDigits = true;
            for (char c : digits) {
                if (c < '0' || c > '9') {
                    allDigits = false;
                    break;
                }
                number = number * 10 + (c - '0');
            }
            if (allDigits) {
                end = std::max(end, number + 1);
            }
        }
        // Returns 0 when no key matches.
        return end;
    }

private:
    std::unordered_map<std::string, std::string> m_values;
    mutable bool m_anyKeyKnown = false;
};

// A drop-down's index, kept when the file's is not one of its items.
int comboIndex(const SectionReader& in, std::string_view key, int current, size_t itemCount)
{
    const int index = in.integer(key, current);
    // With 5 items, a file value of 7 or -1 keeps the current index.
    return index >= 0 && static_cast<size_t>(index) < itemCount ? index : current;
}

int positive(const SectionReader& in, std::string_view key, int current)
{
    const int value = in.integer(key, current);
    // Zero or a negative value keeps the current value, so a size or font size never becomes 0.
    return value > 0 ? value : current;
}

void readFolderList(const SectionReader& in, int side, std::vector<std::string>& list)
{
    const std::string countKey = sideKey("DirList", side) + "Cnt";
    const std::string prefix = sideKey("DirListText", side) + "-";
    // The list is cleared first, so a missing or nonpositive count leaves the list empty rather
    // than keeping the current entries.
    list.clear();
    const int count = std::min(in.integer(countKey, 0), kMaxFolderListEntries);
    if (count <= 0) {
        return;
    }
    // Entries past the highest one the file holds are all missing: they are filled in without
    // a lookup each, so a file that declares a long list and holds little loads at once.
    const int present = std::min(count, in.numberedEnd(prefix));
    list.reserve(static_cast<size_t>(count));
    for (int i = 0; i < present; ++i) {
        list.push_back(in.text(numbered(prefix, i), kMissingFolderEntry));
    }
    list.resize(static_cast<size_t>(count), std::string(kMissingFolderEntry));
}

// Puts the rules the file names on top of the current list, in the file's order and direction.
void readDeletePriority(const SectionReader& in,
                        std::vector<int32_t>& list,
                        std::vector<std::string>& skipped)
{
    constexpr std::string_view kPrefix = "DelChkList-";
    // The count is also bounded by the highest entry present, so a huge declared count does not
    // loop over absent keys.
    const int count = std::min(in.integer("DelChkListCnt", 0), in.numberedEnd(kPrefix));
    std::vector<int32_t> named;
    // Rule ids come in pairs indexed by rule / 2, with one flag per pair. A second naming of
    // either member of a pair goes to skipped with its text.
    bool pairNamed[kDeleteRuleCount / 2] = {};
    for (int i = 0; i < count; ++i) {
        const std::string* text = in.find(numbered(kPrefix, i));
        if (text == nullptr) {
            continue;
        }
        const std::optional<int> rule = parseRuleName(*text);
        if (!rule || pairNamed[*rule / 2]) {
            skipped.push_back(*text);
            continue;
        }
        pairNamed[*rule / 2] = true;
        named.push_back(*rule);
    }
    // When no entry names a usable rule, the current list is left untouched.
    if (named.empty()) {
        return;
    }
    std::vector<int32_t> base = list;
    // A current list that isDeletePriorityList rejects is replaced by the default order before the
    // named rules are merged in.
    if (!isDeletePriorityList(base)) {
        base.assign(kDefaultDeleteRuleOrder.begin(), kDefaultDeleteRuleOrder.end());
    }
    list = deletePriorityNamingFirst(named, base);
    // Only trailing negative entries are trimmed; a negative entry in the middle stays.
    while (!list.empty() && list.back() < 0) {
        list.pop_back();
    }
}

// Reads keys in the order writeOptions writes them, except Version, shozon and HintChk, which are
// handled by loadSettingsFile or not read at all.
void readOptions(const SectionReader& in,
                 Options& o,
                 bool archiveBackendLoaded,
                 SettingsLoadReport& report)
{
    for (int side = 0; side < 2; ++side) {
        o.Side[side].SubDirChk = in.boolean(sideKey("SubDirChk", side), o.Side[side].SubDirChk);
    }
    for (int type = 0; type < kArchiveTypeCount; ++type) {
        for (int side = 0; side < 2; ++side) {
            bool& box = o.Side[side].ArcTypeChk[type];
            box = in.boolean(sideKey("ArcChk", side) + "_" + std::to_string(type), box);
        }
    }
    for (int side = 0; side < 2; ++side) {
        // Without the archive backend, ArcChk is false whatever the file says. Short-circuiting
        // means the key is not even looked up then, so it does not count toward anyKeyKnown.
        o.Side[side].ArcChk =
            archiveBackendLoaded && in.boolean(sideKey("ArcChk", side), o.Side[side].ArcChk);
    }
    o.ArcExeChk = in.boolean("ArcExeChk", o.ArcExeChk);
    o.ArcAllChk = in.boolean("ArcAllChk", o.ArcAllChk);
    o.NoDelChk = in.boolean("NoDelChk", o.NoDelChk);
    o.DelChk = in.boolean("DelChk", o.DelChk);
    o.CheckSame = in.boolean("CheckSame", o.CheckSame);
    o.CheckLog = in.boolean("CheckLog", o.CheckLog);
    o.CheckHidden = in.boolean("CheckHidden", o.CheckHidden);
    o.CheckSystem = in.boolean("CheckSystem", o.CheckSystem);
    o.SizeBox1 = in.boolean("SizeBox1", o.SizeBox1);
    o.SizeZeroChk = in.boolean("SizeZeroChk", o.SizeZeroChk);
    o.FileNSameChk = in.boolean("FileNSameChk", o.FileNSameChk);
    o.PathNSameChk = in.boolean("PathNSameChk", o.PathNSameChk);
    for (int side = 0; side < 2; ++side) {
        const std::string* folder = in.find(sideKey("DirectoryListBox", side));
        if (folder == nullptr) {
            continue;
        }
        // Set even when the folder turns out to be missing, so the report tells "no key" apart
        // from "key with a folder that cannot be used".
        report.treeFolderNamed[side] = true;
        // An empty folder is the tree's "Computer" level, which it shows again.
        if (folder->empty() || isExistingFolder(*folder)) {
            o.Side[side].DirList = *folder;
        } else {
            o.Side[side].DirList = defaultTreeFolder();
            report.missingTreeFolder[side] = *folder;
        }
    }
    o.SndFName = in.text("SndFName", o.SndFName);
    for (int side = 0; side < 2; ++side) {
        SideOptions& s = o.Side[side];
        s.Fmask = in.text(sideKey("Fmask", side), s.Fmask);
        s.noFmask = in.text(sideKey("noFmask", side), s.noFmask);
        s.ArcFmask = in.text(sideKey("ArcFmask", side), s.ArcFmask);
        s.noArcFmask = in.text(sideKey("noArcFmask", side), s.noArcFmask);
    }
    o.SizeMin = in.text("SizeMin", o.SizeMin);
    o.SizeMax = in.text("SizeMax", o.SizeMax);
    for (int side = 0; side < 2; ++side) {
        readFolderList(in, side, o.Side[side].DirListBox);
    }
    o.progressWindowFontName = in.text("ShoriFontName", o.progressWindowFontName);
    o.progressWindowFontSize = positive(in, "ShoriFontSize", o.progressWindowFontSize);
    o.progressWindowHeight = positive(in, "ShoriWinHeight", o.progressWindowHeight);
    o.progressWindowWidth = positive(in, "ShoriWinWidth", o.progressWindowWidth);
    // Only the saved width is read. The zoom derived from it sets both stored dimensions, so the
    // MainWinHeight key is never read.
    o.ZoomPercent = zoomForClientWidth(in.integer("MainWinWidth", o.MainWinWidth));
    o.MainWinWidth = clientWidthForZoom(o.ZoomPercent);
    o.MainWinHeight = zoomedLength(kBaseClientHeight, o.ZoomPercent);
    for (size_t i = 0; i < o.progressWindowColumnWidths.size(); ++i) {
        int& width = o.progressWindowColumnWidths[i];
        // A negative width becomes 0. A missing or unparsable key keeps the current width.
        width = std::max(0, in.integer(numbered("ShoriColWidth", static_cast<int>(i)), width));
    }
    for (size_t i = 0; i < o.DiffColWidth.size(); ++i) {
        int& width = o.DiffColWidth[i];
        width = std::max(0, in.integer(numbered("DiffColWidth", static_cast<int>(i)), width));
    }
    o.CheckDelDir = in.boolean("CheckDelDir", o.CheckDelDir);
    o.CheckTrash = in.boolean("CheckTrash", o.CheckTrash);
    o.DiffListChk = in.boolean("DiffListChk", o.DiffListChk);
    o.ArcErrChk = in.boolean("ArcErrChk", o.ArcErrChk);
    o.LogLineMax = comboIndex(in, "LogLineMax", o.LogLineMax, kLogLineItems.size());
    o.SameListMax = comboIndex(in, "SameListMax", o.SameListMax, kSameListItems.size());
    o.DiffListMax = comboIndex(in, "DiffListMax", o.DiffListMax, kDiffListItems.size());
    readDeletePriority(in, o.DelChkList, report.skippedRules);
}

// Writes the keys in their order and remembers the first value that could not be stored.
class SettingsWriter
{
public:
    explicit SettingsWriter(IniFile& ini)
        : m_ini(ini)
    {}

    void text(const std::string& key, std::string_view value)
    {
        // Only the first failing key is kept. Later keys are still written, but saveSettings then
        // refuses to save the file.
        if (!m_ini.writeString(kVeskSection, key, value) && m_failedKey.empty()) {
            m_failedKey = key;
        }
    }
    void integer(const std::string& key, int value) { text(key, std::to_string(value)); }
    void boolean(const std::string& key, bool value) { text(key, value ? "1" : "0"); }
    // A folder name must come back exactly; the reader trims blanks at either end.
    void folder(const std::string& key, std::string_view value)
    {
        // A byte counts as blank when it is at most 0x20, which includes control characters. The
        // cast to unsigned char keeps bytes above 0x7F out of that range.
        const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
        // An empty folder passes, because it stands for the tree's "Computer" level and must
        // round-trip as empty.
        if (!value.empty() && (blank(value.front()) || blank(value.back()))) {
            if (m_failedKey.empty()) {
                m_failedKey = key;
            }
            return;
        }
        text(key, value);
    }

    const std::string& failedKey() const { return m_failedKey; }

private:
    IniFile& m_ini;
    std::string m_failedKey;
};

// Each count is written before its entries. Entries left in the file from a longer earlier list
// stay there, but the reader's count bound hides them.
void writeOptions(const Options& o, SettingsWriter& out)
{
    out.text("Version", kSettingsVersion);
    out.boolean("shozon", o.saveOnExit);
    out.boolean("HintChk", o.HintChk);
    for (int side = 0; side < 2; ++side) {
        out.boolean(sideKey("SubDirChk", side), o.Side[side].SubDirChk);
    }
    for (int type = 0; type < kArchiveTypeCount; ++type) {
        for (int side = 0; side < 2; ++side) {
            out.boolean(sideKey("ArcChk", side) + "_" + std::to_string(type),
                        o.Side[side].ArcTypeChk[type]);
        }
    }
    for (int side = 0; side < 2; ++side) {
        out.boolean(sideKey("ArcChk", side), o.Side[side].ArcChk);
    }
    out.boolean("ArcExeChk", o.ArcExeChk);
    out.boolean("ArcAllChk", o.ArcAllChk);
    out.boolean("NoDelChk", o.NoDelChk);
    out.boolean("DelChk", o.DelChk);
    out.boolean("CheckSame", o.CheckSame);
    out.boolean("CheckLog", o.CheckLog);
    out.boolean("CheckHidden", o.CheckHidden);
    out.boolean("CheckSystem", o.CheckSystem);
    out.boolean("SizeBox1", o.SizeBox1);
    out.boolean("SizeZeroChk", o.SizeZeroChk);
    out.boolean("FileNSameChk", o.FileNSameChk);
    out.boolean("PathNSameChk", o.PathNSameChk);
    for (int side = 0; side < 2; ++side) {
        out.folder(sideKey("DirectoryListBox", side), o.Side[side].DirList);
    }
    // SndFName goes through folder, so blank ends are refused for it too.
    out.folder("SndFName", o.SndFName);
    for (int side = 0; side < 2; ++side) {
        out.text(sideKey("Fmask", side), o.Side[side].Fmask);
    }
    for (int side = 0; side < 2; ++side) {
        out.text(sideKey("noFmask", side), o.Side[side].noFmask);
    }
    for (int side = 0; side < 2; ++side) {
        out.text(sideKey("ArcFmask", side), o.Side[side].ArcFmask);
    }
    for (int side = 0; side < 2; ++side) {
        out.text(sideKey("noArcFmask", side), o.Side[side].noArcFmask);
    }
    out.text("SizeMin", o.SizeMin);
    out.text("SizeMax", o.SizeMax);
    for (int side = 0; side < 2; ++side) {
        const std::vector<std::string>& list = o.Side[side].DirListBox;
        out.integer(sideKey("DirList", side) + "Cnt", static_cast<int>(list.size()));
        const std::string prefix = sideKey("DirListText", side) + "-";
        for (size_t i = 0; i < list.size(); ++i) {
            out.folder(numbered(prefix, static_cast<int>(i)), list[i]);
        }
    }
    out.text("ShoriFontName", o.progressWindowFontName);
    out.integer("ShoriFontSize", o.progressWindowFontSize);
    out.integer("ShoriWinHeight", o.progressWindowHeight);
    out.integer("ShoriWinWidth", o.progressWindowWidth);
    out.integer("MainWinWidth", o.MainWinWidth);
    out.integer("MainWinHeight", o.MainWinHeight);
    for (size_t i = 0; i < o.progressWindowColumnWidths.size(); ++i) {
        out.integer(numbered("ShoriColWidth", static_cast<int>(i)),
                    o.progressWindowColumnWidths[i]);
    }
    for (size_t i = 0; i < o.DiffColWidth.size(); ++i) {
        out.integer(numbered("DiffColWidth", static_cast<int>(i)), o.DiffColWidth[i]);
    }
    out.boolean("CheckDelDir", o.CheckDelDir);
    out.boolean("CheckTrash", o.CheckTrash);
    out.boolean("DiffListChk", o.DiffListChk);
    out.boolean("ArcErrChk", o.ArcErrChk);
    out.integer("LogLineMax", o.LogLineMax);
    out.integer("SameListMax", o.SameListMax);
    out.integer("DiffListMax", o.DiffListMax);
    out.integer("DelChkListCnt", static_cast<int>(o.DelChkList.size()));
    for (size_t i = 0; i < o.DelChkList.size(); ++i) {
        out.text(numbered("DelChkList-", static_cast<int>(i)), ruleIdName(o.DelChkList[i]));
    }
}

} // namespace

Result<SettingsLoadReport> loadSettingsFile(Options& options,
                                            const std::string& path,
                                            const std::string& programIniFile,
                                            bool archiveBackendLoaded)
{
    // An empty path means the program's file. If both are empty, the ini stays empty and every
    // lookup misses.
    const std::string resolved = path.empty() ? programIniFile : path;
    IniFile ini;
    if (!resolved.empty()) {
        Result<IniFile> loaded = IniFile::load(resolved);
        if (!loaded) {
            return loaded.error();
        }
        ini = std::move(*loaded);
    }
    const SectionReader in(ini);
    SettingsLoadReport report;
    // Works on a copy, so every error return leaves the caller's options untouched. Options that
    // resetOptions leaves alone keep their current values.
    Options read = options;
    resetOptions(read);
    // Also true when the user names the program's file explicitly, since the names are compared.
    const bool programFile = !resolved.empty() && resolved == programIniFile;
    if (programFile) {
        // saveOnExit defaults to true when the key is absent, so a new program file restores
        // everything.
        read.saveOnExit = in.boolean("shozon", true);
        read.HintChk = in.boolean("HintChk", read.HintChk);
        if (!read.saveOnExit) {
            report.optionsNotRestored = true;
            options = std::move(read);
            return report;
        }
    }
    readOptions(in, read, archiveBackendLoaded, report);
    // A file the user names must hold settings: any other file (a note, a missing file) would
    // otherwise run with every option at its reset value. The program's own file may be new
    // or hold the language alone.
    if (!programFile && !in.anyKeyKnown()) {
        // The error code is 0 because no system call failed.
        return Error{0, resolved + ": not a settings file"};
    }
    options = std::move(read);
    return report;
}

Result<SettingsLoadReport>
loadSettings(Options& options, const std::string& path, bool archiveBackendLoaded)
{
    return loadSettingsFile(options, path, programIniFile(), archiveBackendLoaded);
}

Status saveSettings(const Options& options, const std::string& path)
{
    // Unlike loading, only an empty path counts as the program's file here; naming it explicitly
    // is treated as a user file.
    const bool programFile = path.empty();
    const std::string resolved = programFile ? programIniFile() : path;
    if (resolved.empty()) {
        return Error{ENOENT, "no home folder for the settings file"};
    }
    // The existing file is loaded first so that other keys, sections and lines survive the save.
    Result<IniFile> ini = IniFile::load(resolved);
    if (!ini) {
        return ini.error();
    }
    SettingsWriter writer(*ini);
    writeOptions(options, writer);
    if (!writer.failedKey().empty()) {
        return Error{EINVAL,
                     resolved + " (the value of " + writer.failedKey()
                         + " has a line break, or blanks at either end, that cannot be stored)"};
    }
    // Folders are created only for the program's own file, so a user path into a missing folder
    // fails.
    return ini->save(resolved, programFile ? CreateFolders::Yes : CreateFolders::No);
}

std::string settingsCaption(const std::string& path)
{
    if (path.empty()) {
        return std::string(kProgramTitle);
    }
    return path + " - " + std::string(kProgramTitle);
}

std::string withSettingsExtension(const std::string& path)
{
    // A dot anywhere counts, so "/home/a.b/set" stays as it is, while "set" becomes "set.vsk".
    if (path.find('.') != std::string::npos) {
        return path;
    }
    return path + std::string(kSettingsExtension);
}

} // namespace vesk
