#pragma once

// The "Different files" page of the progress window: the list `DiffList` (a QTreeView over a
// table model on the presenter's rows, ui/model/DiffFilesList.h) and the placeholder
// `NoDiffList` (message 148) shown when a built list is empty. The list is only shown and
// sorted by a click on a column header.

#include "ui/model/DiffFilesList.h"

#include <QFont>
#include <QWidget>

#include <array>

class QListWidget;
class QStackedWidget;
class QTreeView;

namespace vesk {

class FileList;

class DiffFilesView : public QWidget
{
    Q_OBJECT

public:
    explicit DiffFilesView(QWidget* parent = nullptr);
    ~DiffFilesView() override;

    // Empties the list (sort column -1) and hides the placeholder.
    void clear();
    // Builds the list from the engine's two lists at the end of a finished run (before the
    // engine releases them); shows the placeholder when no file is left over.
    void build(FileList& source, FileList& dest, int limit);
    int rowCount() const;

    void setListFont(const QFont& font);
    std::array<int, kDiffColumnCount> columnWidths() const;
    void setColumnWidths(const std::array<int, kDiffColumnCount>& widths);
    // Column captions and the placeholder's line in the language in force.
    void retranslate();

    const DiffFilesList& list() const { return m_list; }
    void sortByColumn(int column);

signals:
    void rowCountChanged(int rows);

private:
    class RowsModel;

    DiffFilesList m_list;
    RowsModel* m_model = nullptr;
    QTreeView* m_tree = nullptr;
    QListWidget* m_placeholder = nullptr;
    QStackedWidget* m_pages = nullptr;
};

} // namespace vesk
