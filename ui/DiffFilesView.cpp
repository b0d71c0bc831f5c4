/*
 * Shows the presenter's DiffFilesList in a QTreeView through a private table model. When a built
 * list has no rows, a disabled one-line placeholder list is shown instead, and a QStackedWidget
 * switches between the two. The model holds a reference to m_list, so every change to the list
 * goes through the model's reset or sort and the view is told of it. A header click calls
 * sortByColumn, which has the presenter sort and then mirrors the direction in the sort indicator.
 */
#include "ui/DiffFilesView.h"

#include "text/Messages.h"
#include "ui/DisplayText.h"
#include "ui/HeaderWidths.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QListWidget>
#include <QStackedWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace vesk {

namespace {

bool isSizeColumn(int column)
{
    // Only the two size columns are right-aligned, both their cells and their captions.
    return column == kDiffDestSize || column == kDiffSourceSize;
}

} // namespace

class DiffFilesView::RowsModel : public QAbstractTableModel
{
public:
    RowsModel(const DiffFilesList& list, QObject* parent)
        : QAbstractTableModel(parent)
        , m_list(list)
    {}

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_list.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : kDiffColumnCount;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || static_cast<size_t>(index.row()) >= m_list.size()) {
            return {};
        }
        if (role == Qt::DisplayRole) {
            return displayText(m_list.text(static_cast<size_t>(index.row()), index.column()));
        }
        if (role == Qt::TextAlignmentRole && isSizeColumn(index.column())) {
            return static_cast<int>(Qt::AlignRight | Qt::AlignVCenter);
        }
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal) {
            return {};
        }
        if (role == Qt::TextAlignmentRole && isSizeColumn(section)) {
            return static_cast<int>(Qt::AlignRight | Qt::AlignVCenter);
        }
        if (role != Qt::DisplayRole || section < 0 || section >= kDiffColumnCount) {
            return {};
        }
        // Folder and size captions each appear twice, once for each side; the order has to match
        // the column numbering.
        static constexpr MessageId kCaptions[kDiffColumnCount] = {MessageId::kDestinationColumn,
                                                                  MessageId::kFolderColumn,
                                                                  MessageId::kSizeColumn,
                                                                  MessageId::kSourceColumn,
                                                                  MessageId::kFolderColumn,
                                                                  MessageId::kSizeColumn};
        return displayText(messageText(kCaptions[section]));
    }

    // The change runs between begin and end, so the view never reads a half-rebuilt list.
    void reset(const std::function<void()>& change)
    {
        beginResetModel();
        change();
        endResetModel();
    }
    // Sorting reorders the rows but keeps their count. Every persistent index is set invalid
    // because the model does not track where each row moved, and sortByColumn clears the selection
    // for the same reason.
    void sort(const std::function<void()>& change)
    {
        emit layoutAboutToBeChanged();
        change();
        const QModelIndexList persistent = persistentIndexList();
        changePersistentIndexList(persistent, QModelIndexList(persistent.size()));
        emit layoutChanged();
    }
    // Makes the view read every caption again, after a change of language.
    void captionsChanged() { emit headerDataChanged(Qt::Horizontal, 0, kDiffColumnCount - 1); }

private:
    const DiffFilesList& m_list;
};

DiffFilesView::DiffFilesView(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);

    m_tree = new QTreeView(m_pages);
    m_tree->setObjectName(QStringLiteral("DiffList"));
    m_tree->setRootIsDecorated(false);
    m_tree->setUniformRowHeights(true);
    m_tree->setItemsExpandable(false);
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setAllColumnsShowFocus(true);
    m_tree->header()->setSectionsClickable(true);
    m_tree->header()->setStretchLastSection(false);
    // The model only refers to m_list, which lives exactly as long as this view.
    m_model = new RowsModel(m_list, this);
    m_tree->setModel(m_model);
    m_pages->addWidget(m_tree);

    m_placeholder = new QListWidget(m_pages);
    m_placeholder->setObjectName(QStringLiteral("NoDiffList"));
    // The placeholder holds exactly one item, whose text retranslate sets; it is disabled so that
    // the line cannot be selected.
    m_placeholder->addItem(QString());
    m_placeholder->setEnabled(false);
    m_pages->addWidget(m_placeholder);
    layout->addWidget(m_pages);

    connect(m_tree->header(), &QHeaderView::sectionClicked, this, &DiffFilesView::sortByColumn);
    // Design widths in pixels for the six columns, in column order.
    setColumnWidths({104, 180, 60, 90, 180, 60});
    retranslate();
    // The view starts on the empty list, not on the placeholder.
    clear();
}

DiffFilesView::~DiffFilesView()
{
    // The presenter goes before the child widgets: the list must stop reading it first.
    m_tree->setModel(nullptr);
}

void DiffFilesView::clear()
{
    m_model->reset([this] { m_list.clear(); });
    m_tree->header()->setSortIndicatorShown(false);
    m_pages->setCurrentWidget(m_tree);
    emit rowCountChanged(0);
}

void DiffFilesView::build(FileList& source, FileList& dest, int limit)
{
    m_model->reset([&] { m_list.build(source, dest, limit); });
    m_tree->header()->setSortIndicatorShown(false);
    // The placeholder appears only after a build that gave no rows; clear always goes back to the
    // list.
    m_pages->setCurrentWidget(m_list.empty() ? static_cast<QWidget*>(m_placeholder) : m_tree);
    emit rowCountChanged(rowCount());
}

int DiffFilesView::rowCount() const
{
    return static_cast<int>(m_list.size());
}

void DiffFilesView::setListFont(const QFont& font)
{
    m_tree->setFont(font);
    m_placeholder->setFont(font);
}

std::array<int, kDiffColumnCount> DiffFilesView::columnWidths() const
{
    return headerWidths<kDiffColumnCount>(*m_tree->header());
}

void DiffFilesView::setColumnWidths(const std::array<int, kDiffColumnCount>& widths)
{
    setHeaderWidths(*m_tree->header(), widths);
}

void DiffFilesView::retranslate()
{
    m_model->captionsChanged();
    m_placeholder->item(0)->setText(displayText(messageText(MessageId::kNoDifferentFiles)));
}

void DiffFilesView::sortByColumn(int column)
{
    if (column < 0 || column >= kDiffColumnCount) {
        return;
    }
    // Set from sortBy's return value: a positive value shows ascending, any other descending.
    int direction = 1;
    m_model->sort([&] { direction = m_list.sortBy(column); });
    // A selection would point at the old row positions, so it is dropped after every sort.
    m_tree->selectionModel()->clearSelection();
    m_tree->header()->setSortIndicatorShown(true);
    m_tree->header()->setSortIndicator(column,
                                       direction > 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
}

} // namespace vesk
