#pragma once

// The same-files list without Qt: one row per identical pair a run reported and did not delete,
// the copy to delete on the left and the copy to keep on the right, and everything the user does
// with it afterwards: which commands are available, sorting, swapping the sides of a mirror
// pair, and deleting selected copies, each deletion checked by the core's safe deletion.
//
// A row owns copies of what the scan recorded about both files (path, identity, times), never a
// pointer into the engine's lists, which the engine frees at the end of the run.

#include "files/SafeDeleter.h"
#include "model/IVeskHost.h"
#include "model/Records.h"
#include "text/MessageIds.h"
#include "ui/model/ListTexts.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace vesk {

class ScanRecord;

// What the scan recorded about one copy of a pair, enough for the safe deletion to check the
// file long after the engine has freed its entry.
struct ScannedCopy
{
    std::string path;       // the plain file, or the archive file of a member
    std::string memberPath; // the member's path inside its archive; empty for a plain file
    uint64_t modified = 0;
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t changed = 0;
    int8_t archiveKind = kPlainFile;

    static ScannedCopy of(const FileEntry& entry);
    // A FileEntry with these fields, for the core's checks.
    FileEntry entry() const;
    bool isMember() const { return !memberPath.empty(); }
    bool operator==(const ScannedCopy&) const = default;
};

struct SameRow
{
    SamePair pair; // names, folders and times as the columns show them
    ScannedCopy keep;
    ScannedCopy victim;
};

enum SameColumn : int
{
    kSameDeleteName = 0,
    kSameDeleteFolder = 1,
    kSameDeleteTime = 2,
    kSameSize = 3,
    kSameKeepName = 4,
    kSameKeepFolder = 5,
    kSameKeepTime = 6,
    kSameColumnCount = 7
};

// Which commands of the tool bar and the context menu a selection allows.
struct SameListCommands
{
    bool open = false;      // opnBtn, Open1
    bool remove = false;    // delBtn, Delete1
    bool removeAll = false; // alldelBtn enabled and AllDel shown
    bool swap = false;      // DelChg
    bool save = false;      // saveBtn
    bool selectAll = false; // AllSel
    MessageId removeToolCaption = MessageId::kDeleteToolButton; // 125, or 127 for several rows
    MessageId removeMenuCaption = MessageId::kDeleteButton;     // 126, or 127 for several rows

    bool operator==(const SameListCommands&) const = default;
};

// One copy the delete commands are to delete, with the copy it must leave behind.
struct DeleteTarget
{
    ScannedCopy victim;
    ScannedCopy keep;
    uint64_t size = 0;
};

// How the delete commands reach the file system; the program's own wraps the core's safe
// deletion, tests may count or refuse.
class SameFilesDeleter
{
public:
    virtual ~SameFilesDeleter() = default;
    // Whether anything is at `path` (a dangling symbolic link counts).
    virtual bool exists(const std::string& path) const = 0;
    // Deletes the victim only when it and its twin are still the files scanned.
    virtual SafeDelete deleteCopy(const DeleteTarget& target, std::string* error) = 0;
};

// The core's safe deletion (SafeDeleter::deleteIfUnchanged) against a scan record, to the
// desktop's trash or for good as the run's job chose.
class CoreSameFilesDeleter : public SameFilesDeleter
{
public:
    CoreSameFilesDeleter(ScanRecord& record, bool useTrash);
    bool exists(const std::string& path) const override;
    SafeDelete deleteCopy(const DeleteTarget& target, std::string* error) override;

private:
    SafeDeleter m_deleter;
};

// How the delete commands ask and report; all called on the caller's thread.
struct DeletePrompts
{
    // The Yes/No/Cancel question before deleting one file (message 18 with its path).
    std::function<Answer(const std::string& question)> askEach;
    // The Yes/No question before deleting all selected files (message 20): true for Yes.
    std::function<bool(const std::string& question)> askAll;
    // A line for the log: each deletion (message 19), each deletion refused or failed.
    std::function<void(const std::string& line)> log;
};

struct DeleteReport
{
    size_t deleted = 0;
    size_t refused = 0; // refused by the checks or failed
    bool cancelled = false;
};

class SameFilesList
{
public:
    // Told before rows first..last (inclusive) leave the list, and after they have gone.
    struct Hooks
    {
        std::function<void(size_t first, size_t last)> beforeRemove;
        std::function<void()> afterRemove;
    };

    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }

    // Empties the list for a new run: at most `limit` rows; `realFilesListed` when the rows are
    // plain files that may be opened and deleted. The sort state is reset.
    void clear(int limit, bool realFilesListed);
    // Appends the records in order until the list holds `limit` rows; the rest are dropped.
    // Returns how many were appended. The records' entries are read here and not kept.
    size_t append(const std::deque<PairRecord>& records);
    // Appends one row unless the list is full; whether it was appended.
    bool append(SameRow row);
    // How many of `wanted` rows would still fit.
    size_t room(size_t wanted) const;

    size_t size() const { return m_rows.size(); }
    bool empty() const { return m_rows.empty(); }
    int limit() const { return m_limit; }
    bool realFilesListed() const { return m_realFilesListed; }
    const std::vector<SameRow>& rows() const { return m_rows; }
    const SameRow& row(size_t index) const { return m_rows[index]; }

    // The text of a cell as the list shows it.
    std::string text(size_t row, int column) const;
    static std::string text(const SameRow& row, int column);

    // The commands a selection allows; `selected` holds row indices in any order.
    SameListCommands commands(const std::vector<size_t>& selected) const;

    // The selected rows' delete-side copies in list order, each file once.
    std::vector<DeleteTarget> snapshot(const std::vector<size_t>& selected) const;

    // Removes every row that holds the file on either side. A member names one member; an
    // archive file given with an empty MemberPath also takes the rows that keep any of its
    // members when `wholeArchive` is set. Returns how many rows went.
    size_t removeRowsOf(const ScannedCopy& file, bool wholeArchive = false);
    // Removes the rows whose destination folder equals `archivePath`, ASCII case ignored (the
    // members of an archive the run deleted). Returns how many rows went.
    size_t removeRowsOfArchive(const std::string& archivePath);

    // Whether both copies of the target are still there. A missing victim takes its rows with
    // it; a missing kept copy takes every row that keeps it (for a member, every row keeping a
    // member of its archive). False in both cases.
    bool stillValid(const DeleteTarget& target, const SameFilesDeleter& files);

    // Exchanges the sides of the selected mirror-pair rows; others stay. Returns the rows
    // swapped.
    std::vector<size_t> swapRows(const std::vector<size_t>& selected);
    // Whether the row's sides may be swapped (a mirror pair).
    bool swappable(size_t row) const { return m_rows[row].pair.mirrorPair; }

    // Sorts by a column (see compareColumnTexts and SortState). Returns the direction used.
    int sortBy(int column);
    int sortColumn() const { return m_sort.column(); }
    int sortDirection() const { return m_sort.direction(); }

    // Delete: for each selected file in turn, still valid, asks (Yes deletes, No skips, Cancel
    // ends the command). Delete all: asks once, then deletes each still-valid selected file.
    // A deleted file's rows leave the list. Nothing happens unless real files are listed.
    DeleteReport deleteSelected(const std::vector<size_t>& selected,
                                SameFilesDeleter& files,
                                const DeletePrompts& prompts);
    DeleteReport deleteAllSelected(const std::vector<size_t>& selected,
                                   SameFilesDeleter& files,
                                   const DeletePrompts& prompts);

private:
    // Removes the rows `doomed` says yes to, in runs from the last row to the first.
    template <typename Predicate> size_t removeWhere(Predicate doomed);
    // Deletes one target after the question (if any) was answered Yes.
    void deleteTarget(const DeleteTarget& target,
                      SameFilesDeleter& files,
                      const DeletePrompts& prompts,
                      DeleteReport& report);

    std::vector<SameRow> m_rows;
    int m_limit = 0;
    bool m_realFilesListed = false;
    SortState m_sort;
    Hooks m_hooks;
};

// The path of a copy as messages show it: the file's path, or "member" in "archive".
std::string copyText(const ScannedCopy& copy);

} // namespace vesk
