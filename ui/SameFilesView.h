#pragma once

// The "Same files" page of the progress window: a tool bar, the list `MatchList` (a QTreeView
// over a table model on the presenter's rows, ui/model/SameFilesList.h), the placeholder
// `NoList` shown while the list is empty, and the context menu. Deleting goes through the
// core's safe deletion; questions go through message boxes unless tests give their own.

#include "model/IVeskHost.h"
#include "model/Records.h"
#include "ui/model/SameFilesList.h"

#include <QFont>
#include <QIcon>
#include <QPoint>
#include <QWidget>

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QListWidget;
class QMenu;
class QStackedWidget;
class QToolButton;
class QTreeView;
class QUrl;

namespace vesk {

struct CompareJob;
class ScanRecord;

class SameFilesView : public QWidget
{
    Q_OBJECT

public:
    // What the view asks of the user; tests give their own.
    struct Services
    {
        // Message 18 for one file: Yes, No or Cancel.
        std::function<Answer(const QString& question)> askYesNoCancel;
        // Message 20: true for Yes.
        std::function<bool(const QString& question)> askYesNo;
        // An error the user must see (a CSV file that could not be written).
        std::function<void(const QString& text)> showError;
        // The path to save the CSV file to; empty when the user cancelled.
        std::function<std::string()> chooseCsvPath;

        // Message boxes and the save dialog, parented to `view`.
        static Services system(QWidget& view);
    };

    explicit SameFilesView(QWidget* parent = nullptr);
    SameFilesView(Services services, QWidget* parent);
    ~SameFilesView() override;

    // Empties the list for a run (sort column -1, placeholder shown, commands off). `limit`
    // rows at most; `realFilesListed` when the rows are plain files that may be opened and
    // deleted; `job` (read here, not kept) says whether deletions go to the trash.
    void beginRun(int limit, bool realFilesListed, const CompareJob* job);
    // Adds the records of one tick in one beginInsertRows; stops at the limit; returns how
    // many were added. The records' entries are read here and never kept.
    size_t appendPairs(const std::deque<PairRecord>& records);
    // Removes the rows of an archive the run deleted (destination folder equal, ASCII case
    // ignored).
    void removeRowsOfArchive(const std::string& archivePath);
    // The run is over: the placeholder shows only when the list is empty; commands enabled.
    void endRun();
    int rowCount() const;

    // The scan record deletions are checked against: the engine's (its FileWorker's record),
    // so that the run's own deletions of other names of a file are known. Without one, a record
    // of the view's own made at beginRun checks them, which refuses such files. The record
    // must outlive the view's use of it; null returns to the view's own.
    void setScanRecord(ScanRecord* record) { m_sharedRecord = record; }

    void setListFont(const QFont& font);
    QFont listFont() const;
    std::array<int, kSameColumnCount> columnWidths() const;
    void setColumnWidths(const std::array<int, kSameColumnCount>& widths);
    // Column captions and tool texts in the language in force.
    void retranslate();
    // Writes the list as CSV to `path` (".csv" added when its file name has no period). A
    // failure is shown as message 16 and returns false.
    bool saveCsv(const std::string& path);

    const SameFilesList& list() const { return m_list; }
    // The file: URL a path opens with, built from its bytes.
    static QUrl fileUrl(const std::string& path);

    // The commands, as the tool bar and the menu show them (for the window and tests).
    void openSelectedRow();
    void deleteSelectedRows();
    void deleteAllSelectedRows();
    void swapSelectedRows();
    void selectAllRows();
    void sortByColumn(int column);

signals:
    void rowCountChanged(int rows);
    // The font button; the window opens the font dialog.
    void fontChangeRequested();
    // A line for the run's log: each deletion, each deletion refused or failed.
    void logLine(const std::string& line);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class RowsModel;

    std::vector<size_t> selectedRows() const;
    void updateCommands();
    void updatePlaceholder();
    void saveToChosenFile();
    void showContextMenu(const QPoint& pos);
    // Whether a point of the viewport lies on column 0's image.
    bool onImage(const QPoint& viewportPos) const;
    DeletePrompts prompts();
    ScanRecord& record();
    // Lets the model announce the rows the presenter removes.
    void connectListHooks();

    Services m_services;
    SameFilesList m_list;
    RowsModel* m_model = nullptr;
    QTreeView* m_tree = nullptr;
    QListWidget* m_placeholder = nullptr;
    QStackedWidget* m_pages = nullptr;
    QToolButton* m_openButton = nullptr;
    QToolButton* m_deleteButton = nullptr;
    QToolButton* m_deleteAllButton = nullptr;
    QToolButton* m_saveButton = nullptr;
    QToolButton* m_fontButton = nullptr;
    QMenu* m_menu = nullptr;
    QAction* m_openAction = nullptr;
    QAction* m_deleteAction = nullptr;
    QAction* m_deleteAllAction = nullptr;
    QAction* m_swapAction = nullptr;
    QAction* m_selectAllAction = nullptr;
    bool m_running = false;
    bool m_useTrash = false;
    QPoint m_pressPoint{-1, -1};
    ScanRecord* m_sharedRecord = nullptr;
    std::unique_ptr<ScanRecord> m_ownRecord;
};

} // namespace vesk
