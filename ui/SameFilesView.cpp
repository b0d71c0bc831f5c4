/*
 * Shows the pairs of the same files as a flat table over a SameFilesList presenter, through the
 * nested RowsModel, which reads rows from the presenter and announces its changes to the tree.
 * Appends, resets and sorts are announced by the view around the presenter's calls, while removals
 * reach the model through the presenter's hooks. A run goes beginRun, then appendPairs on each
 * tick, then endRun; during it the commands are off and a stacked placeholder covers the list.
 * Deletions use a CoreSameFilesDeleter checked against a shared or a view-owned ScanRecord.
 * Questions, errors and the save path go through Services, where message boxes fill any member
 * left empty.
 */
#include "ui/SameFilesView.h"

#include "files/ScanRecord.h"
#include "model/CompareJob.h"
#include "model/TimeText.h"
#include "settings/SettingsFile.h"
#include "text/Messages.h"
#include "ui/DisplayText.h"
#include "ui/HeaderWidths.h"
#include "ui/model/SameFilesCsv.h"

#include <QAbstractTableModel>
#include <QDesktopServices>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace vesk {

namespace {

// The placeholder's line; the same in both languages.
const char* const kNoSameFiles = "同じファイルはありません";

// Side of the square row images in pixels; the tree's icon size is set from it, and onImage's hit
// band takes that icon width.
constexpr int kImageSize = 16;

// The row images: two overlapping sheets for a mirror pair (either copy may go), one sheet with
// a cross for a plain pair.
QIcon rowImage(bool mirror)
{
    QPixmap pixmap(kImageSize, kImageSize);
    // The transparent fill lets the row's own background show around the drawn sheets.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // Aliased drawing keeps the one-pixel outlines sharp at this small size.
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QColor edge(60, 60, 60);
    painter.setPen(edge);
    if (mirror) {
        painter.setBrush(QColor(170, 200, 240));
        painter.drawRect(1, 1, 9, 11);
        painter.setBrush(QColor(240, 240, 200));
        // With a one-pixel pen, the outlined front sheet spans x 5..14 and y 4..15, inside the
        // 16-pixel image, and it covers the back sheet's lower right.
        painter.drawRect(5, 4, 9, 11);
    } else {
        painter.setBrush(QColor(250, 250, 250));
        painter.drawRect(3, 1, 10, 13);
        // A two-pixel red pen draws the cross over the sheet, from (6,5) to (10,10) and from
        // (10,5) to (6,10).
        painter.setPen(QPen(QColor(200, 40, 40), 2));
        painter.drawLine(6, 5, 10, 10);
        painter.drawLine(10, 5, 6, 10);
    }
    // The painter must be ended before the pixmap is handed to QIcon.
    painter.end();
    return QIcon(pixmap);
}

} // namespace

// ---- The table model over the presenter's rows ----

class SameFilesView::RowsModel : public QAbstractTableModel
{
public:
    // Holds the presenter by reference and builds both images once, not on each data() call.
    explicit RowsModel(SameFilesList& list, QObject* parent)
        : QAbstractTableModel(parent)
        , m_list(list)
        , m_mirrorImage(rowImage(true))
        , m_plainImage(rowImage(false))
    {}

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // Only the invisible root has rows, so the tree shows a flat list with nothing to expand.
        return parent.isValid() ? 0 : static_cast<int>(m_list.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : kSameColumnCount;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        // Rows at or beyond the presenter's size yield an empty value instead of reading past the
        // list.
        if (!index.isValid() || static_cast<size_t>(index.row()) >= m_list.size()) {
            return {};
        }
        const size_t row = static_cast<size_t>(index.row());
        switch (role) {
        case Qt::DisplayRole:
            return displayText(m_list.text(row, index.column()));
        case Qt::DecorationRole:
            if (index.column() == kSameDeleteName) {
                // Only the delete-name column carries an image: the two sheets when the row is
                // swappable, the crossed sheet otherwise.
                return m_list.swappable(row) ? m_mirrorImage : m_plainImage;
            }
            return {};
        case Qt::TextAlignmentRole:
            // Sizes are right-aligned so their digits line up.
            if (index.column() == kSameSize) {
                return static_cast<int>(Qt::AlignRight | Qt::AlignVCenter);
            }
            return {};
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal) {
            return {};
        }
        // The size caption is aligned like its cells; this role is checked before the DisplayRole
        // filter below, which would drop it.
        if (role == Qt::TextAlignmentRole && section == kSameSize) {
            return static_cast<int>(Qt::AlignRight | Qt::AlignVCenter);
        }
        if (role != Qt::DisplayRole) {
            return {};
        }
        // One caption per column in column order; the folder and modified captions appear twice,
        // once for each side.
        static constexpr MessageId kCaptions[kSameColumnCount] = {MessageId::kDestinationColumn,
                                                                  MessageId::kFolderColumn,
                                                                  MessageId::kModifiedColumn,
                                                                  MessageId::kSizeColumn,
                                                                  MessageId::kSourceColumn,
                                                                  MessageId::kFolderColumn,
                                                                  MessageId::kModifiedColumn};
        // Sections outside the seven columns get no caption.
        return section >= 0 && section < kSameColumnCount ? uiMessage(kCaptions[section])
                                                          : QVariant();
    }

    // The presenter appends rows itself; the model announces them in one batch.
    void beginAppend(size_t count)
    {
        // Must be called before the presenter appends, since the first new row is the current
        // size: with 5 rows and a count of 3, rows 5 to 7 are announced. The count must equal what
        // the presenter then adds.
        const int first = static_cast<int>(m_list.size());
        beginInsertRows({}, first, first + static_cast<int>(count) - 1);
    }
    void endAppend() { endInsertRows(); }
    void beginRemove(size_t first, size_t last)
    {
        beginRemoveRows({}, static_cast<int>(first), static_cast<int>(last));
    }
    void endRemove() { endRemoveRows(); }
    // Wraps a change that may alter every row, so the views drop all their indices and read the
    // rows again.
    void reset(const std::function<void()>& change)
    {
        beginResetModel();
        change();
        endResetModel();
    }
    // Announced before the presenter reorders its rows, so the views hold off until endSort.
    void beginSort() { emit layoutAboutToBeChanged(); }
    void endSort()
    {
        // Sorting moves rows without saying where: the selection and the current row are not
        // carried along, and the view starts from no selection.
        const QModelIndexList persistent = persistentIndexList();
        // Each persistent index is mapped to an invalid one, so no index is left pointing at a row
        // that moved.
        changePersistentIndexList(persistent, QModelIndexList(persistent.size()));
        emit layoutChanged();
    }
    void rowsChanged(size_t row)
    {
        // Refreshes every column of one row, image included, as swapping sides changes both the
        // texts and the image.
        emit dataChanged(index(static_cast<int>(row), 0),
                         index(static_cast<int>(row), kSameColumnCount - 1));
    }
    // Makes the header fetch its captions again in the language now in force.
    void captionsChanged() { emit headerDataChanged(Qt::Horizontal, 0, kSameColumnCount - 1); }

private:
    // The presenter is the view's member; the view's destructor detaches the hooks and the tree
    // before it goes.
    SameFilesList& m_list;
    QIcon m_mirrorImage;
    QIcon m_plainImage;
};

// ---- Services ----

SameFilesView::Services SameFilesView::Services::system(QWidget& view)
{
    // Each lambda parents its dialog to the view it was built for.
    Services services;
    QWidget* parent = &view;
    services.askYesNoCancel = [parent](const QString& question) {
        const auto button =
            QMessageBox::question(parent,
                                  displayText(kProgramTitle),
                                  question,
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                  QMessageBox::Yes);
        // Yes is the default button; any result other than Yes or No, such as closing the box,
        // counts as Cancel.
        return button == QMessageBox::Yes  ? Answer::Yes
               : button == QMessageBox::No ? Answer::No
                                           : Answer::Cancel;
    };
    // Anything other than Yes, closing the box included, returns false.
    services.askYesNo = [parent](const QString& question) {
        return QMessageBox::question(parent,
                                     displayText(kProgramTitle),
                                     question,
                                     QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::Yes)
               == QMessageBox::Yes;
    };
    services.showError = [parent](const QString& text) {
        QMessageBox::critical(parent, displayText(kProgramTitle), text);
    };
    // The dialog does not ask before an existing file is chosen; a cancelled dialog returns an
    // empty name, and so an empty path.
    services.chooseCsvPath = [parent] {
        // The filter's text is the same in both languages.
        const QString chosen =
            QFileDialog::getSaveFileName(parent,
                                         QString(),
                                         QString(),
                                         QStringLiteral("ｶﾝﾏ区切りファイル (*.csv)"),
                                         nullptr,
                                         QFileDialog::DontConfirmOverwrite);
        // A name typed into the dialog is text; it is written as UTF-8 bytes.
        const QByteArray bytes = chosen.toUtf8();
        // The explicit byte count builds the string from exactly the UTF-8 bytes.
        return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
    };
    return services;
}

// ---- The view ----

SameFilesView::SameFilesView(QWidget* parent)
    : SameFilesView(Services{}, parent)
{}

// Each service left empty is filled from the system defaults on its own, so a test may replace
// just one of them.
SameFilesView::SameFilesView(Services services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
{
    // The defaults are built once here and only their members still missing are copied.
    const Services system = Services::system(*this);
    if (!m_services.askYesNoCancel) {
        m_services.askYesNoCancel = system.askYesNoCancel;
    }
    if (!m_services.askYesNo) {
        m_services.askYesNo = system.askYesNo;
    }
    if (!m_services.showError) {
        m_services.showError = system.showError;
    }
    if (!m_services.chooseCsvPath) {
        m_services.chooseCsvPath = system.chooseCsvPath;
    }

    // No margins and no spacing, so the tool bar and the list fill the page.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("ToolBar1"));
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Creates, names, connects and adds one text-only tool button; the texts come later from
    // retranslate and updateCommands.
    const auto toolButton = [&](const char* name, auto slot) {
        auto* button = new QToolButton(toolBar);
        button->setObjectName(QString::fromLatin1(name));
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        connect(button, &QToolButton::clicked, this, slot);
        toolBar->addWidget(button);
        return button;
    };
    m_openButton = toolButton("opnBtn", &SameFilesView::openSelectedRow);
    toolBar->addSeparator();
    // The delete button has no fixed text: updateCommands sets its caption from the presenter's
    // answer.
    m_deleteButton = toolButton("delBtn", &SameFilesView::deleteSelectedRows);
    m_deleteAllButton = toolButton("alldelBtn", &SameFilesView::deleteAllSelectedRows);
    toolBar->addSeparator();
    m_saveButton = toolButton("saveBtn", &SameFilesView::saveToChosenFile);
    toolBar->addSeparator();
    m_fontButton = toolButton("fontBtn", &SameFilesView::fontChangeRequested);
    layout->addWidget(toolBar);

    m_pages = new QStackedWidget(this);
    m_tree = new QTreeView(m_pages);
    m_tree->setObjectName(QStringLiteral("MatchList"));
    m_tree->setRootIsDecorated(false);
    m_tree->setUniformRowHeights(true);
    m_tree->setItemsExpandable(false);
    // Several whole rows can be selected; the presenter's commands act on all selected rows.
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setAllColumnsShowFocus(true);
    m_tree->setIconSize(QSize(kImageSize, kImageSize));
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // Header clicks go to sortByColumn, so sorting runs through the presenter and not through the
    // tree's own sorting.
    m_tree->header()->setSectionsClickable(true);
    m_tree->header()->setStretchLastSection(false);
    // The model is made only after m_list exists, since it reads the presenter from its first
    // call.
    m_model = new RowsModel(m_list, this);
    m_tree->setModel(m_model);
    // The viewport's filter records mouse presses for the image test; the tree's filter takes the
    // Delete and Enter keys.
    m_tree->viewport()->installEventFilter(this);
    m_tree->installEventFilter(this);
    m_pages->addWidget(m_tree);

    m_placeholder = new QListWidget(m_pages);
    m_placeholder->setObjectName(QStringLiteral("NoList"));
    m_placeholder->addItem(QString::fromUtf8(kNoSameFiles));
    // Disabled so its one line cannot be selected or acted on; retranslate leaves its text alone.
    m_placeholder->setEnabled(false);
    m_pages->addWidget(m_placeholder);
    layout->addWidget(m_pages, 1);

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("PopupMenu1"));
    // Adds one named menu action with empty text and connects it; retranslate and updateCommands
    // give the captions.
    const auto menuAction = [&](const char* name, auto slot) {
        QAction* action = m_menu->addAction(QString());
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    m_openAction = menuAction("Open1", &SameFilesView::openSelectedRow);
    m_deleteAction = menuAction("Delete1", &SameFilesView::deleteSelectedRows);
    m_deleteAllAction = menuAction("AllDel", &SameFilesView::deleteAllSelectedRows);
    m_swapAction = menuAction("DelChg", &SameFilesView::swapSelectedRows);
    m_selectAllAction = menuAction("AllSel", &SameFilesView::selectAllRows);

    // The hooks call m_model, so they are connected only after the model exists.
    connectListHooks();

    connect(m_tree->header(), &QHeaderView::sectionClicked, this, &SameFilesView::sortByColumn);
    // Every change of the selection sets the commands and the delete captions again.
    connect(m_tree->selectionModel(),
            &QItemSelectionModel::selectionChanged,
            this,
            &SameFilesView::updateCommands);
    connect(m_tree, &QWidget::customContextMenuRequested, this, &SameFilesView::showContextMenu);
    // m_pressPoint was stored by the event filter at the press, before the click arrives; a click
    // on the image swaps the selected rows.
    connect(m_tree, &QAbstractItemView::clicked, this, [this](const QModelIndex&) {
        if (onImage(m_pressPoint)) {
            swapSelectedRows();
        }
    });
    // A double-click opens only when it is not on the image, where clicks swap.
    connect(m_tree, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex&) {
        if (!onImage(m_pressPoint)) {
            openSelectedRow();
        }
    });

    // Default widths in pixels of the seven columns, in column order.
    setColumnWidths({104, 180, 130, 60, 90, 180, 130});
    retranslate();
    // The list is empty at first, so the placeholder shows.
    updatePlaceholder();
    updateCommands();
}

SameFilesView::~SameFilesView()
{
    // The presenter goes before the child widgets: the list must stop reading it first.
    m_list.setHooks({});
    // The tree is detached so it reads no rows from the model while the children are destroyed.
    m_tree->setModel(nullptr);
}

void SameFilesView::connectListHooks()
{
    // The presenter reports each removal as an inclusive row range before and after it happens;
    // the model turns these into beginRemoveRows and endRemoveRows. Appends, resets and sorts are
    // announced by the view itself.
    m_list.setHooks(SameFilesList::Hooks{
        .beforeRemove = [this](size_t first, size_t last) { m_model->beginRemove(first, last); },
        .afterRemove = [this] { m_model->endRemove(); }});
}

ScanRecord& SameFilesView::record()
{
    // A shared record set by setScanRecord takes precedence over the view's own.
    if (m_sharedRecord) {
        return *m_sharedRecord;
    }
    // Without a run yet, an own record is made on first use.
    if (!m_ownRecord) {
        m_ownRecord = std::make_unique<ScanRecord>();
    }
    return *m_ownRecord;
}

void SameFilesView::beginRun(int limit, bool realFilesListed, const CompareJob* job)
{
    m_running = true;
    // A null job means deletions do not use the trash.
    m_useTrash = job && job->useTrash;
    // A record of the view's own checks with the local time offset in force as the run starts,
    // the offset the engine fixes for its scans.
    m_ownRecord = std::make_unique<ScanRecord>();
    // Each run replaces any earlier own record with a fresh one.
    m_ownRecord->setLocalOffset(localUtcOffset(LocalClock::now()));
    // The hooks are removed while the list is cleared: removals announced inside a model reset
    // would be nested begin calls. They are connected again afterwards.
    m_model->reset([&] {
        m_list.setHooks({});
        m_list.clear(limit, realFilesListed);
        connectListHooks();
    });
    // New rows arrive unsorted, so no sort indicator shows.
    m_tree->header()->setSortIndicatorShown(false);
    updatePlaceholder();
    updateCommands();
    emit rowCountChanged(0);
}

size_t SameFilesView::appendPairs(const std::deque<PairRecord>& records)
{
    // Only the records that fit are announced: if, say, 2 rows fit and 5 records come, the model
    // announces 2 rows and append must add those 2.
    const size_t count = m_list.room(records.size());
    // Nothing fits: no insertion is announced, as an empty row range is not valid for
    // beginInsertRows.
    if (count == 0) {
        return 0;
    }
    m_model->beginAppend(count);
    const size_t added = m_list.append(records);
    m_model->endAppend();
    emit rowCountChanged(rowCount());
    return added;
}

void SameFilesView::removeRowsOfArchive(const std::string& archivePath)
{
    // The removed rows are announced through the hooks; the count is emitted only when some were
    // removed.
    if (m_list.removeRowsOfArchive(archivePath) != 0) {
        emit rowCountChanged(rowCount());
    }
    // The removal may have emptied the list, which brings back the placeholder once the run is
    // over.
    updatePlaceholder();
}

void SameFilesView::endRun()
{
    m_running = false;
    updatePlaceholder();
    updateCommands();
}

int SameFilesView::rowCount() const
{
    return static_cast<int>(m_list.size());
}

void SameFilesView::setListFont(const QFont& font)
{
    m_tree->setFont(font);
    m_placeholder->setFont(font);
}

QFont SameFilesView::listFont() const
{
    return m_tree->font();
}

std::array<int, kSameColumnCount> SameFilesView::columnWidths() const
{
    return headerWidths<kSameColumnCount>(*m_tree->header());
}

void SameFilesView::setColumnWidths(const std::array<int, kSameColumnCount>& widths)
{
    setHeaderWidths(*m_tree->header(), widths);
}

void SameFilesView::retranslate()
{
    // The delete button and delete action are not set here: their captions depend on the selection
    // and updateCommands sets them.
    m_model->captionsChanged();
    m_openButton->setText(uiMessage(MessageId::kOpenToolButton));
    m_deleteAllButton->setText(uiMessage(MessageId::kDeleteAllToolButton));
    m_saveButton->setText(uiMessage(MessageId::kSaveToFileToolButton));
    m_fontButton->setText(uiMessage(MessageId::kChangeFontToolButton));
    m_openAction->setText(uiMessage(MessageId::kOpenMenuItem));
    m_deleteAllAction->setText(uiMessage(MessageId::kDeleteAllMenuItem));
    m_swapAction->setText(uiMessage(MessageId::kSwapSidesMenuItem));
    m_selectAllAction->setText(uiMessage(MessageId::kSelectAllMenuItem));
    updateCommands(); // the delete captions
}

std::vector<size_t> SameFilesView::selectedRows() const
{
    std::vector<size_t> rows;
    for (const QModelIndex& index : m_tree->selectionModel()->selectedRows()) {
        rows.push_back(static_cast<size_t>(index.row()));
    }
    // The selection model lists rows in selection order; sorting gives the presenter ascending
    // rows, and front() is the lowest.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void SameFilesView::updateCommands()
{
    SameListCommands commands = m_list.commands(selectedRows());
    // During a run the presenter's answer is replaced by a default-constructed SameListCommands,
    // caption ids included.
    if (m_running) {
        commands = SameListCommands{};
    }
    m_openButton->setEnabled(commands.open);
    m_openAction->setEnabled(commands.open);
    m_deleteButton->setEnabled(commands.remove);
    m_deleteAction->setEnabled(commands.remove);
    m_deleteButton->setText(uiMessage(commands.removeToolCaption));
    m_deleteAction->setText(uiMessage(commands.removeMenuCaption));
    m_deleteAllButton->setEnabled(commands.removeAll);
    // The delete-all menu item is hidden when unavailable; its tool button is only disabled.
    m_deleteAllAction->setVisible(commands.removeAll);
    m_deleteAllAction->setEnabled(commands.removeAll);
    m_swapAction->setEnabled(commands.swap);
    m_saveButton->setEnabled(commands.save);
    m_selectAllAction->setEnabled(commands.selectAll);
}

void SameFilesView::updatePlaceholder()
{
    // The placeholder lies over the list from the start of a run until the run ends with rows,
    // and again when deleting empties the list.
    const bool empty = m_running || m_list.empty();
    // The cast gives both operands of the conditional the same pointer type.
    m_pages->setCurrentWidget(empty ? static_cast<QWidget*>(m_placeholder) : m_tree);
}

QUrl SameFilesView::fileUrl(const std::string& path)
{
    // Percent-encoding the bytes keeps every path, valid UTF-8 or not.
    const QByteArray bytes(path.data(), static_cast<qsizetype>(path.size()));
    return QUrl::fromEncoded(QByteArrayLiteral("file://") + bytes.toPercentEncoding("/"),
                             QUrl::StrictMode);
}

void SameFilesView::openSelectedRow()
{
    const std::vector<size_t> rows = selectedRows();
    // Nothing opens during a run, without a selection, or when the rows are not plain files.
    if (rows.empty() || m_running || !m_list.realFilesListed()) {
        return;
    }
    // Only the lowest selected row is opened, and only its victim copy.
    const ScannedCopy& copy = m_list.row(rows.front()).victim;
    // Copies for which isMember() is true are not opened.
    if (copy.isMember()) {
        return;
    }
    // Errors of the desktop's handler are not reported.
    QDesktopServices::openUrl(fileUrl(copy.path));
}

DeletePrompts SameFilesView::prompts()
{
    DeletePrompts prompts;
    // Adapts the presenter's std::string questions to the services and its log lines to the
    // logLine signal; the lambdas capture the view and are used only during one delete call.
    prompts.askEach = [this](const std::string& question) {
        return m_services.askYesNoCancel(displayText(question));
    };
    prompts.askAll = [this](const std::string& question) {
        return m_services.askYesNo(displayText(question));
    };
    prompts.log = [this](const std::string& line) { emit logLine(line); };
    return prompts;
}

void SameFilesView::deleteSelectedRows()
{
    if (m_running) {
        return;
    }
    // A persistent index follows the current row through the removals; it becomes invalid if that
    // row itself was removed.
    const QPersistentModelIndex current = m_tree->currentIndex();
    // Each deletion checks against record() and uses the trash flag of the last beginRun.
    CoreSameFilesDeleter deleter(record(), m_useTrash);
    const int before = rowCount();
    m_list.deleteSelected(selectedRows(), deleter, prompts());
    if (current.isValid()) {
        m_tree->setCurrentIndex(current);
    }
    // The count is emitted only when rows were actually removed.
    if (rowCount() != before) {
        emit rowCountChanged(rowCount());
    }
    updatePlaceholder();
    updateCommands();
}

void SameFilesView::deleteAllSelectedRows()
{
    if (m_running) {
        return;
    }
    // Unlike deleteSelectedRows, the current row is not restored here.
    CoreSameFilesDeleter deleter(record(), m_useTrash);
    const int before = rowCount();
    m_list.deleteAllSelected(selectedRows(), deleter, prompts());
    if (rowCount() != before) {
        emit rowCountChanged(rowCount());
    }
    updatePlaceholder();
    updateCommands();
}

void SameFilesView::swapSelectedRows()
{
    if (m_running) {
        return;
    }
    // swapRows returns the rows it changed; each is refreshed in every column.
    for (size_t row : m_list.swapRows(selectedRows())) {
        m_model->rowsChanged(row);
    }
}

void SameFilesView::selectAllRows()
{
    m_tree->selectAll();
    // Refreshes the commands at once for the new selection.
    updateCommands();
}

void SameFilesView::sortByColumn(int column)
{
    // Columns outside the seven and clicks during a run are ignored.
    if (column < 0 || column >= kSameColumnCount || m_running) {
        return;
    }
    m_model->beginSort();
    // The presenter reorders between beginSort and endSort and returns the direction; a positive
    // value is ascending.
    const int direction = m_list.sortBy(column);
    m_model->endSort();
    // endSort left no valid selection, so it is cleared here before the commands are set again.
    m_tree->selectionModel()->clearSelection();
    m_tree->header()->setSortIndicatorShown(true);
    m_tree->header()->setSortIndicator(column,
                                       direction > 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
    updateCommands();
}

bool SameFilesView::saveCsv(const std::string& path)
{
    // csvPathFor may add ".csv" to the path before writing.
    const Status saved = saveSameFilesCsv(m_list, csvPathFor(path));
    if (!saved) {
        // The failure shows the write-failed message, then the error's text on a second line.
        m_services.showError(uiMessage(MessageId::kFileWriteFailed) + QStringLiteral("\n")
                             + displayText(saved.error().message()));
        return false;
    }
    return true;
}

void SameFilesView::saveToChosenFile()
{
    // An empty list offers no dialog.
    if (m_list.empty()) {
        return;
    }
    const std::string chosen = m_services.chooseCsvPath();
    // An empty path means the dialog was cancelled; saveCsv's result is not needed here, as it
    // already showed any error.
    if (!chosen.empty()) {
        saveCsv(chosen);
    }
}

void SameFilesView::showContextMenu(const QPoint& pos)
{
    // The commands are refreshed before the menu opens, as a right-click may have changed the
    // selection.
    updateCommands();
    m_menu->popup(m_tree->viewport()->mapToGlobal(pos));
}

bool SameFilesView::onImage(const QPoint& viewportPos) const
{
    // Before any press m_pressPoint is (-1,-1), so nothing counts as on the image.
    if (viewportPos.x() < 0) {
        return false;
    }
    // The image is drawn at the left of column 0, after the style's small margin.
    const int left = m_tree->header()->sectionViewportPosition(kSameDeleteName);
    // The section's viewport position includes horizontal scrolling: with the section scrolled 30
    // pixels left, a press at x 5 gives x 35.
    const int x = viewportPos.x() - left;
    // The hit band is the icon width plus 4 pixels: with 16-pixel icons, x from 0 to 19 counts.
    return x >= 0 && x < m_tree->iconSize().width() + 4;
}

bool SameFilesView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_tree->viewport() && event->type() == QEvent::MouseButtonPress) {
        // The press is recorded but not consumed, so the tree still selects the row.
        m_pressPoint = static_cast<QMouseEvent*>(event)->position().toPoint();
    } else if (watched == m_tree && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Delete) {
            deleteSelectedRows();
            // Delete and Enter are consumed so the tree does not handle these keys itself.
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            openSelectedRow();
            return true;
        }
    }
    // All other events go on to the default handling.
    return QWidget::eventFilter(watched, event);
}

} // namespace vesk
