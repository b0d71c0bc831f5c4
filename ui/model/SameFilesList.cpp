/*
 * Holds the rows of identical pairs a run left undeleted and carries out the user's commands on
 * them. Rows are built from PairRecord entries as ScannedCopy values, so nothing points back into
 * engine data. Deletion runs from snapshot through stillValid and a prompt to deleteTarget, which
 * goes through a SameFilesDeleter and then drops the deleted file's rows. Rows leave only through
 * clear or removeWhere, which call the beforeRemove and afterRemove hooks around each contiguous
 * block; appends call no hook.
 */
#include "ui/model/SameFilesList.h"

#include "base/Ascii.h"
#include "files/ScanRecord.h"
#include "model/TimeText.h"
#include "text/Messages.h"
#include "text/ProgramTexts.h"

#include <sys/stat.h>

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace vesk {

// The fields the safe deletion compares (times, device, inode, archive kind) are copied by value,
// so the row stays checkable after the engine frees the entry.
ScannedCopy ScannedCopy::of(const FileEntry& entry)
{
    ScannedCopy copy;
    copy.path = entry.path;
    copy.memberPath = entry.memberPath();
    copy.modified = entry.modified;
    copy.device = entry.device;
    copy.inode = entry.inode;
    copy.changed = entry.changed;
    copy.archiveKind = entry.archiveKind;
    return copy;
}

// Reverses of(): the fields go back into a fresh FileEntry, the member path through setMemberPath.
FileEntry ScannedCopy::entry() const
{
    FileEntry entry;
    entry.path = path;
    entry.setMemberPath(memberPath);
    entry.modified = modified;
    entry.device = device;
    entry.inode = inode;
    entry.changed = changed;
    entry.archiveKind = archiveKind;
    return entry;
}

std::string copyText(const ScannedCopy& copy)
{
    if (copy.isMember()) {
        return messageText(MessageId::kMemberInArchive, copy.path, copy.memberPath);
    }
    return copy.path;
}

// ---- The core's deleter ----

CoreSameFilesDeleter::CoreSameFilesDeleter(ScanRecord& record, bool useTrash)
    : m_deleter(record)
{
    m_deleter.useTrash = useTrash;
}

bool CoreSameFilesDeleter::exists(const std::string& path) const
{
    struct stat st;
    // lstat examines a final symbolic link itself rather than its target, which is why a dangling
    // link still counts as present.
    return ::lstat(path.c_str(), &st) == 0;
}

SafeDelete CoreSameFilesDeleter::deleteCopy(const DeleteTarget& target, std::string* error)
{
    // Only a plain file is ever deleted from the list; a member cannot be.
    if (target.victim.isMember()) {
        // Reported as VictimChanged, so deleteTarget logs it as not deleted and counts it as
        // refused.
        return SafeDelete::VictimChanged;
    }
    return m_deleter.deleteIfUnchanged(
        target.victim.entry(), target.size, target.keep.entry(), error);
}

// ---- Rows ----

void SameFilesList::clear(int limit, bool realFilesListed)
{
    // The hook hears of all rows at once, as the range 0..size−1, before they go; with no rows
    // neither hook is called.
    if (!m_rows.empty() && m_hooks.beforeRemove) {
        m_hooks.beforeRemove(0, m_rows.size() - 1);
    }
    const bool hadRows = !m_rows.empty();
    m_rows.clear();
    m_rows.shrink_to_fit();
    if (hadRows && m_hooks.afterRemove) {
        m_hooks.afterRemove();
    }
    // A negative limit becomes 0, which makes room() admit no rows at all.
    m_limit = std::max(limit, 0);
    m_realFilesListed = realFilesListed;
    m_sort.reset();
}

size_t SameFilesList::room(size_t wanted) const
{
    const size_t limit = static_cast<size_t>(m_limit);
    // e.g. limit 10, 8 rows, 5 wanted: min(5, 2) gives 2. At or over the limit the answer is 0
    // instead of a wrapped unsigned subtraction.
    return m_rows.size() >= limit ? 0 : std::min(wanted, limit - m_rows.size());
}

size_t SameFilesList::append(const std::deque<PairRecord>& records)
{
    const size_t taken = room(records.size());
    m_rows.reserve(m_rows.size() + taken);
    for (size_t i = 0; i < taken; ++i) {
        // Only the first `taken` records are read; later ones are dropped, not kept for a later
        // append.
        const PairRecord& record = records[i];
        m_rows.push_back(SameRow{.pair = samePairOf(record),
                                 .keep = ScannedCopy::of(*record.keep),
                                 .victim = ScannedCopy::of(*record.other)});
    }
    return taken;
}

bool SameFilesList::append(SameRow row)
{
    if (room(1) == 0) {
        return false;
    }
    m_rows.push_back(std::move(row));
    return true;
}

std::string SameFilesList::text(size_t row, int column) const
{
    return text(m_rows[row], column);
}

std::string SameFilesList::text(const SameRow& row, int column)
{
    const SamePair& pair = row.pair;
    switch (column) {
    case kSameDeleteName:
        return pair.deleteName;
    case kSameDeleteFolder:
        return pair.deleteFolder;
    case kSameDeleteTime:
        return fileTimeText(pair.deleteTime);
    case kSameSize:
        return sizeColumnText(static_cast<uint64_t>(pair.size));
    case kSameKeepName:
        return pair.keepName;
    case kSameKeepFolder:
        return pair.keepFolder;
    case kSameKeepTime:
        return fileTimeText(pair.keepTime);
    default:
        // Columns outside the enum give an empty string rather than an error.
        return {};
    }
}

// ---- Commands ----

SameListCommands SameFilesList::commands(const std::vector<size_t>& selected) const
{
    SameListCommands commands;
    if (!selected.empty()) {
        // Only the lowest selected index decides whether Swap is offered, e.g. rows {4, 2} look at
        // row 2 alone; an index past the end disables it.
        const size_t first = *std::min_element(selected.begin(), selected.end());
        commands.swap = first < m_rows.size() && m_rows[first].pair.mirrorPair;
        // Rows of archive members name no file of their own: they can be neither opened nor
        // deleted.
        if (m_realFilesListed) {
            commands.open = true;
            commands.remove = true;
            if (selected.size() > 1) {
                commands.removeToolCaption = MessageId::kDeleteWithConfirm;
                commands.removeMenuCaption = MessageId::kDeleteWithConfirm;
                commands.removeAll = true;
            }
        }
    }
    // Save and Select all depend on the rows alone, not on realFilesListed.
    commands.save = !m_rows.empty();
    commands.selectAll = !m_rows.empty() && selected.size() < m_rows.size();
    return commands;
}

std::vector<DeleteTarget> SameFilesList::snapshot(const std::vector<size_t>& selected) const
{
    // Sorting and deduplicating puts the targets in list order and asks once about a row selected
    // twice.
    std::vector<size_t> order = selected;
    std::sort(order.begin(), order.end());
    order.erase(std::unique(order.begin(), order.end()), order.end());
    std::vector<DeleteTarget> targets;
    std::unordered_set<std::string> seen;
    for (size_t index : order) {
        if (index >= m_rows.size()) {
            continue;
        }
        const SameRow& row = m_rows[index];
        // Two rows may name one file to delete (two source copies of it): it is asked once.
        std::string key = row.victim.path;
        // The NUL separator keeps path and member apart: a path cannot hold NUL, so "a" + "bc" and
        // "ab" + "c" give different keys.
        key += '\0';
        key += row.victim.memberPath;
        if (!seen.insert(std::move(key)).second) {
            continue;
        }
        // Each target holds its own copies of both sides, so rows removed during a delete command
        // cannot change it.
        targets.push_back(DeleteTarget{
            .victim = row.victim, .keep = row.keep, .size = static_cast<uint64_t>(row.pair.size)});
    }
    return targets;
}

template <typename Predicate> size_t SameFilesList::removeWhere(Predicate doomed)
{
    size_t removed = 0;
    size_t end = m_rows.size();
    // Working from the back means erasing a run never shifts the rows still to be examined, so
    // each hook range holds current indices.
    while (end > 0) {
        // The last run of doomed rows before `end`.
        size_t last = end;
        while (last > 0 && !doomed(m_rows[last - 1])) {
            --last;
        }
        if (last == 0) {
            break;
        }
        // e.g. 7 rows with 1, 2 and 5 doomed: the first pass erases 5..5, the next 1..2, and 3 is
        // returned.
        size_t first = last - 1;
        while (first > 0 && doomed(m_rows[first - 1])) {
            --first;
        }
        if (m_hooks.beforeRemove) {
            m_hooks.beforeRemove(first, last - 1);
        }
        m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(first),
                     m_rows.begin() + static_cast<std::ptrdiff_t>(last));
        if (m_hooks.afterRemove) {
            m_hooks.afterRemove();
        }
        removed += last - first;
        end = first;
    }
    return removed;
}

size_t SameFilesList::removeRowsOf(const ScannedCopy& file, bool wholeArchive)
{
    const auto names = [&](const ScannedCopy& copy) {
        if (copy.path != file.path) {
            return false;
        }
        // Both parts must match exactly, case included; an archive file given with an empty
        // memberPath never matches one of its own members here.
        return copy.memberPath == file.memberPath;
    };
    return removeWhere([&](const SameRow& row) {
        if (names(row.victim) || names(row.keep)) {
            return true;
        }
        // With wholeArchive the archive file also takes rows whose kept copy is any member stored
        // in it.
        return wholeArchive && row.keep.path == file.path && row.keep.isMember();
    });
}

size_t SameFilesList::removeRowsOfArchive(const std::string& archivePath)
{
    return removeWhere([&](const SameRow& row) {
        // Matches the delete folder text the list shows, not the ScannedCopy paths.
        return equalsIgnoreAsciiCase(row.pair.deleteFolder, archivePath);
    });
}

bool SameFilesList::stillValid(const DeleteTarget& target, const SameFilesDeleter& files)
{
    // For a member, path is its archive, so only the archive file's presence is tested.
    if (!files.exists(target.victim.path)) {
        removeRowsOf(target.victim);
        return false;
    }
    if (files.exists(target.keep.path)) {
        return true;
    }
    if (target.keep.isMember()) {
        // The archive holding the kept member is gone: so is every member it held.
        ScannedCopy archive = target.keep;
        // With the member path cleared the copy names the archive file itself, which removeRowsOf
        // then matches together with every row keeping one of its members.
        archive.memberPath.clear();
        removeRowsOf(archive, true);
    } else {
        removeRowsOf(target.keep);
    }
    return false;
}

// ---- Swap and sort ----

std::vector<size_t> SameFilesList::swapRows(const std::vector<size_t>& selected)
{
    std::vector<size_t> swapped;
    for (size_t index : selected) {
        // Rows past the end or not mirror pairs are passed over silently.
        if (index >= m_rows.size() || !m_rows[index].pair.mirrorPair) {
            continue;
        }
        SameRow& row = m_rows[index];
        std::swap(row.pair.deleteName, row.pair.keepName);
        std::swap(row.pair.deleteFolder, row.pair.keepFolder);
        std::swap(row.pair.deleteTime, row.pair.keepTime);
        // The copies swap along with the shown texts, so a later deletion targets the former kept
        // file; size and mirrorPair stay as they are.
        std::swap(row.victim, row.keep);
        swapped.push_back(index);
    }
    return swapped;
}

int SameFilesList::sortBy(int column)
{
    // click updates the sort state and returns the direction; the rows are then ordered by their
    // cell texts through the static text().
    const int direction = m_sort.click(column);
    sortRowsByColumn(
        m_rows, column, direction, [](const SameRow& row, int c) { return text(row, c); });
    return direction;
}

// ---- Deleting ----

void SameFilesList::deleteTarget(const DeleteTarget& target,
                                 SameFilesDeleter& files,
                                 const DeletePrompts& prompts,
                                 DeleteReport& report)
{
    std::string error;
    const SafeDelete outcome = files.deleteCopy(target, &error);
    const std::string victim = copyText(target.victim);
    std::string line;
    switch (outcome) {
    case SafeDelete::Deleted:
        ++report.deleted;
        line = messageText(MessageId::kDeleted, victim);
        // Every row naming the deleted file on either side goes, not just the selected one.
        removeRowsOf(target.victim);
        break;
    case SafeDelete::VictimChanged:
        line = programTextOf(ProgramText::NotDeletedChanged, victim);
        break;
    case SafeDelete::TwinChanged:
        line = programTextOf(ProgramText::NotDeletedTwinChanged, victim, copyText(target.keep));
        break;
    case SafeDelete::SameFile:
    // Both outcomes share one message naming both copies.
    case SafeDelete::MayBeOneFile:
        line = programTextOf(ProgramText::NotDeletedMayBeOneFile, victim, copyText(target.keep));
        break;
    case SafeDelete::Failed:
        line = programTextOf(ProgramText::DeleteFailed, victim, error);
        break;
    }
    // Everything but Deleted counts as refused, failures included.
    if (outcome != SafeDelete::Deleted) {
        ++report.refused;
    }
    if (prompts.log) {
        prompts.log(line);
    }
}

DeleteReport SameFilesList::deleteSelected(const std::vector<size_t>& selected,
                                           SameFilesDeleter& files,
                                           const DeletePrompts& prompts)
{
    DeleteReport report;
    // With archive members listed nothing can be deleted, so the report comes back empty and not
    // cancelled.
    if (!m_realFilesListed) {
        return report;
    }
    // The targets are taken up front, so rows removed during the loop do not shift the files still
    // to come.
    for (const DeleteTarget& target : snapshot(selected)) {
        if (!stillValid(target, files)) {
            continue;
        }
        // No way to ask counts as Cancel: nothing is deleted unasked.
        const Answer answer =
            prompts.askEach
                ? prompts.askEach(messageText(MessageId::kAskDelete, copyText(target.victim)))
                : Answer::Cancel;
        // Cancel stops before later targets; No leaves the target uncounted in the report.
        if (answer == Answer::Cancel) {
            report.cancelled = true;
            break;
        }
        if (answer == Answer::Yes) {
            deleteTarget(target, files, prompts, report);
        }
    }
    return report;
}

DeleteReport SameFilesList::deleteAllSelected(const std::vector<size_t>& selected,
                                              SameFilesDeleter& files,
                                              const DeletePrompts& prompts)
{
    DeleteReport report;
    if (!m_realFilesListed) {
        return report;
    }
    // A missing askAll counts as No and marks the report cancelled.
    if (!prompts.askAll || !prompts.askAll(messageText(MessageId::kAskDeleteSelected))) {
        report.cancelled = true;
        return report;
    }
    for (const DeleteTarget& target : snapshot(selected)) {
        // Targets no longer valid are skipped without a question and without being counted.
        if (stillValid(target, files)) {
            deleteTarget(target, files, prompts, report);
        }
    }
    return report;
}

} // namespace vesk
