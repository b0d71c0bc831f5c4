/*
 * Turns the main window's Options into a CompareJob and a RunDisplaySettings through
 * buildCompareJob, which copies check boxes first, then reads sizes, drop-downs, folders, masks
 * and the finish sound, and returns at the first refusal. Folder openability is probed last with
 * real open calls, so a refusal there comes with every field already filled. textToInt64 reads the
 * size edits. jobRefusalText maps each refusal to its text, and programLogFile places the log
 * beside the settings file.
 */
#include "settings/JobBuilder.h"

#include "base/Ascii.h"
#include "base/Paths.h"
#include "model/CompareJob.h"
#include "model/DeletePriority.h"
#include "settings/Language.h"
#include "settings/Normalize.h"
#include "text/Messages.h"
#include "text/ProgramTexts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <span>
#include <vector>

namespace vesk {

namespace {

bool isBlank(char c)
{
    // These are the six bytes isspace accepts in the "C" locale, tested directly so the current
    // locale cannot change the result.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Index -1 or any index past the list gives 0; kDiffListItems with index 2 gives 500.
int32_t comboNumber(std::span<const int32_t> items, int index)
{
    // A drop-down without a valid selection shows no text, which reads as 0.
    return index >= 0 && static_cast<size_t>(index) < items.size() ? items[index] : 0;
}

// The folders of one side; false for a tree at the "Computer" level.
bool sideFolders(const SideOptions& side, std::vector<std::string>& folders)
{
    // The list is cleared even on refusal, so a side at the "Computer" level leaves an empty list
    // rather than stale folders.
    folders.clear();
    // List mode wins: a non-empty DirListBox makes the tree's DirList irrelevant.
    if (side.listMode()) {
        for (const std::string& entry : side.DirListBox) {
            folders.push_back(withTrailingSeparator(entry));
        }
        return true;
    }
    if (side.DirList.empty()) {
        return false;
    }
    folders.push_back(withTrailingSeparator(side.DirList));
    return true;
}

std::string excludeMask(std::string_view typed)
{
    std::string mask = normalize(typed);
    // An empty typed exclude mask normalizes to "*;", as do "*" and "*.*". As an exclude mask that
    // would drop every file, so it is cleared instead.
    if (mask == "*;") {
        mask.clear(); // exclude nothing
    }
    return mask;
}

// Whether some folder of the list can be opened for listing, as the search opens it.
bool anyReadableFolder(const std::vector<std::string>& folders)
{
    for (const std::string& folder : folders) {
        // O_DIRECTORY makes the open fail on anything that is not a folder. The descriptor only
        // proves the folder can be opened and is closed at once.
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
            return true;
        }
    }
    return false;
}

bool isExistingFile(const std::string& path)
{
    struct stat st
    {
    };
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

} // namespace

uint64_t textToInt64(std::string_view text)
{
    size_t i = 0;
    // Text after the digits is ignored: " 12kB" reads as 12.
    while (i < text.size() && isBlank(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    uint64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const auto digit = static_cast<uint64_t>(text[i] - '0');
        // This tests magnitude * 10 + digit > UINT64_MAX without overflowing. A longer number
        // saturates at UINT64_MAX.
        if (magnitude > (UINT64_MAX - digit) / 10) {
            magnitude = UINT64_MAX;
            break;
        }
        magnitude = magnitude * 10 + digit;
    }
    if (!negative) {
        return magnitude;
    }
    constexpr uint64_t kMostNegative = uint64_t{1} << 63;
    // The negation is done in unsigned arithmetic, giving two's complement bits: "-1" gives
    // UINT64_MAX. Magnitudes of 2^63 or more clamp to 1 << 63, the bits of INT64_MIN.
    return magnitude >= kMostNegative ? kMostNegative : 0 - magnitude;
}

JobRefusal buildCompareJob(const Options& o,
                           const JobEnvironment& environment,
                           CompareJob& job,
                           RunDisplaySettings& display)
{
    for (int side = 0; side < 2; ++side) {
        const SideOptions& s = o.Side[side];
        job.includeSubfolders[side] = s.SubDirChk;
        for (int type = 0; type < kArchiveTypeCount; ++type) {
            // A type counts only when the side searches archives, its box is checked and the
            // backend supports that type.
            job.archiveTypes[side][type] =
                s.ArcChk && s.ArcTypeChk[type] && environment.supportedArchiveTypes[type];
        }
    }
    job.noDelete = o.NoDelChk;
    job.confirmDelete = o.DelChk;
    job.deleteEmptyFolders = o.CheckDelDir;
    job.useTrash = o.CheckTrash;
    job.arcMembersIndividually = o.ArcAllChk;
    job.arcIgnoreErrors = o.ArcErrChk;
    job.arcIncludeSfx = o.ArcExeChk;
    // With FileNSameChk off any names match. With it on, PathNSameChk chooses the relative path
    // over the bare file name.
    job.nameMatch = !o.FileNSameChk  ? kNameMatchAny
                    : o.PathNSameChk ? kNameMatchRelativePath
                                     : kNameMatchFileName;
    job.searchAttributes =
        kAttrBase | (o.CheckHidden ? kAttrHidden : 0) | (o.CheckSystem ? kAttrSystem : 0);
    display.logFilePath = o.CheckLog ? environment.logFilePath : std::string();

    if (o.SizeBox1) {
        job.sizeMin = textToInt64(o.SizeMin);
        job.sizeMax = textToInt64(o.SizeMax);
        // The comparison is unsigned, so SizeMin "-1" against any SizeMax below UINT64_MAX is
        // refused. This return leaves the drop-down limits and folders untouched.
        if (job.sizeMin > job.sizeMax) {
            return JobRefusal::SizeRangeInvalid;
        }
    } else {
        job.sizeMin = o.SizeZeroChk ? 0 : 1;
        job.sizeMax = kDefaultSizeMax;
    }

    display.logLineLimit = comboNumber(kLogLineItems, o.LogLineMax);
    display.sameListLimit = comboNumber(kSameListItems, o.SameListMax);
    display.diffListLimit = comboNumber(kDiffListItems, o.DiffListMax);
    display.showDiffList = o.DiffListChk;
    display.sameOptionsRun = o.CheckSame;
    display.autoRunMode = environment.autoRun;

    // The source is checked first, so with both trees at the "Computer" level the source refusal
    // is the one reported.
    if (!sideFolders(o.Side[kSource], job.sourceFolders)) {
        return JobRefusal::NoSourceFolder;
    }
    if (!sideFolders(o.Side[kDestination], job.destFolders)) {
        return JobRefusal::NoDestinationFolder;
    }

    job.deletePriority.assign(o.DelChkList.begin(), o.DelChkList.end());
    // The copied priority list is closed with kDeletePriorityEnd.
    job.deletePriority.push_back(kDeletePriorityEnd);
    job.sameOptions = o.CheckSame;

    for (int side = 0; side < 2; ++side) {
        const SideOptions& s = o.Side[side];
        job.includeMask[side] = normalize(s.Fmask);
        job.excludeMask[side] = excludeMask(s.noFmask);
        job.arcIncludeMask[side] = normalize(s.ArcFmask);
        job.arcExcludeMask[side] = excludeMask(s.noArcFmask);
    }

    // A path that stat finds and that is not a folder is kept as typed. Otherwise only "beep", in
    // any case, survives, and it is stored in lower case.
    if (isExistingFile(o.SndFName)) {
        job.finishSound = o.SndFName;
    } else if (equalsIgnoreAsciiCase(o.SndFName, "beep")) {
        job.finishSound = "beep";
    } else {
        job.finishSound.clear();
    }

    const bool sourceArchives = job.searchesArchives(kSource);
    const bool destArchives = job.searchesArchives(kDestination);
    // Files on disk are listed unless the destination searches archives. The exception is when the
    // source searches archives too and members are not taken individually: source archives with
    // ArcAllChk off still list real files.
    display.realFilesListed = !destArchives || (sourceArchives && !job.arcMembersIndividually);

    if (!anyReadableFolder(job.sourceFolders)) {
        return JobRefusal::NoReadableSourceFolder;
    }
    if (!job.sameOptions && !anyReadableFolder(job.destFolders)) {
        return JobRefusal::NoReadableDestinationFolder;
    }
    return JobRefusal::None;
}

std::string jobRefusalText(JobRefusal refusal)
{
    switch (refusal) {
    case JobRefusal::None:
        return {};
    case JobRefusal::NoReadableSourceFolder:
        return programTextOf(ProgramText::NoSourceFolderReadable);
    case JobRefusal::NoReadableDestinationFolder:
        return programTextOf(ProgramText::NoDestFolderReadable);
    case JobRefusal::SizeRangeInvalid:
        return messageText(MessageId::kSizeRangeInvalid);
    case JobRefusal::NoSourceFolder:
        return messageText(MessageId::kMyComputerAsSource);
    case JobRefusal::NoDestinationFolder:
        return messageText(MessageId::kMyComputerAsDestination);
    }
    // This is reached only for a value outside the enum's named cases.
    return {};
}

std::string programLogFile()
{
    std::string path = programIniFile();
    // An empty settings path has no "/" and gives no log path. "/h/.config/VeskWin/VeskWin.ini"
    // gives "/h/.config/VeskWin/VeskWin.log".
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {};
    }
    path.resize(slash + 1);
    return path + "VeskWin.log";
}

} // namespace vesk
