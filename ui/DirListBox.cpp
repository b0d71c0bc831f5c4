/*
 * A folder picker built on QListView over the rows of a DirectoryChain, each row indented by its
 * level and drawn with an icon chosen by its kind. Every change to the chain goes through rebuild,
 * which resets the model, selects the chain's current row again and scrolls it into view. A left
 * release or Enter on a row makes that row's path the new directory. Presses are filtered so that
 * rowPressed fires only for the first press of a click, and rowDoubleClicked for a double click.
 * An optional outside label shows the directory, elided in the middle, and follows its own resizes
 * through an event filter.
 */
#include "ui/DirListBox.h"

#include "ui/DisplayText.h"
#include "ui/model/Zoom.h"

#include <QAbstractListModel>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleHints>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QToolTip>

#include <algorithm>

namespace vesk {

namespace {

// Custom roles through which the delegate reads a row's indent level and kind.
constexpr int kLevelRole = Qt::UserRole;
constexpr int kKindRole = Qt::UserRole + 1;

// Tooltips take text that looks like markup as rich text; a folder name is shown as it is.
QString plainToolTip(const QString& text)
{
    // Text that cannot be rich text is returned unchanged. Anything else is escaped and wrapped in
    // a paragraph that keeps white space, so the name shows character for character.
    if (!Qt::mightBeRichText(text)) {
        return text;
    }
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped()
           + QStringLiteral("</p>");
}

} // namespace

// The chain's rows as a flat list; the box resets it around every rebuild of the chain.
class DirListBox::RowsModel : public QAbstractListModel
{
public:
    // Created without a parent, and the box adopts it afterwards; it reads the chain by reference
    // on every query and holds no rows of its own.
    RowsModel(const DirListBox& box, const DirectoryChain& chain)
        : QAbstractListModel(nullptr)
        , m_box(box)
        , m_chain(chain)
    {}

    void beginChange() { beginResetModel(); }
    void endChange() { endResetModel(); }

    int rowCount(const QModelIndex& parent) const override
    {
        // A flat list: no index has children.
        return parent.isValid() ? 0 : static_cast<int>(m_chain.rows().size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount({})) {
            return {};
        }
        const DirRow& row = m_chain.rows()[static_cast<size_t>(index.row())];
        switch (role) {
        case Qt::DisplayRole:
            return displayText(row.text);
        case Qt::DecorationRole:
            // iconFor reads the box's current icons, so icons reloaded after a style change show
            // at the next repaint.
            return m_box.iconFor(row.kind);
        case kLevelRole:
            return row.level;
        case kKindRole:
            return static_cast<int>(row.kind);
        default:
            return {};
        }
    }

private:
    const DirListBox& m_box;
    const DirectoryChain& m_chain;
};

// Draws a row: indent by its level, the icon, the text cut with "…" where the row ends.
class DirListBox::RowDelegate : public QStyledItemDelegate
{
public:
    explicit RowDelegate(DirListBox* box)
        : QStyledItemDelegate(box)
        , m_box(box)
    {}

    QSize sizeHint(const QStyleOptionViewItem& /*option*/,
                   const QModelIndex& /*index*/) const override
    {
        // The view stretches every row to its width; only the height is the delegate's.
        return {1, m_box->itemHeight()};
    }

    void paint(QPainter* painter,
               const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : m_box->style();

        // Background and selection as the style draws them, without its own icon and text.
        opt.text.clear();
        opt.icon = QIcon();
        opt.features &= ~QStyleOptionViewItem::HasDecoration;
        opt.features &= ~QStyleOptionViewItem::HasDisplay;
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

        const int level = index.data(kLevelRole).toInt();
        const int extent = m_box->iconExtent();
        // The text rectangle is computed first so that the icon can be placed just to its left.
        const QRect text = m_box->textRect(option.rect, level);
        // The icon sits 4 design pixels left of the text and is centred vertically: a 16-pixel
        // icon on a 20-pixel row starts 2 pixels below the row's top.
        const QRect iconRect(text.left() - extent - scaled(4, m_box->zoom()),
                             option.rect.top() + (option.rect.height() - extent) / 2,
                             extent,
                             extent);
        const bool enabled = option.state & QStyle::State_Enabled;
        const bool selected = option.state & QStyle::State_Selected;
        m_box->iconFor(static_cast<DirRowKind>(index.data(kKindRole).toInt()))
            .paint(painter, iconRect, Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled);

        // Disabled wins; otherwise the group follows whether the window is active.
        const QPalette::ColorGroup group = !enabled ? QPalette::Disabled
                                           : (option.state & QStyle::State_Active)
                                               ? QPalette::Active
                                               : QPalette::Inactive;
        painter->save();
        painter->setFont(option.font);
        painter->setPen(
            option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        const QString full = index.data(Qt::DisplayRole).toString();
        // Elided to the text rectangle, never to a negative width, so at a very deep level the row
        // shows just "…" or nothing.
        const QString shown =
            option.fontMetrics.elidedText(full, Qt::ElideRight, std::max(0, text.width()));
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
        painter->restore();
    }

private:
    DirListBox* m_box;
};

DirListBox::DirListBox(QWidget* parent)
    : QListView(parent)
    , m_chain("/")
{
    m_model = new RowsModel(*this, m_chain);
    m_model->setParent(this);
    // Loaded before the model is set, so the first data() call already finds the icons.
    loadIcons();
    setModel(m_model);
    setItemDelegate(new RowDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setResizeMode(QListView::Adjust);
    // Sets the icon size and the row height for the design size.
    setZoom(100);
}

const std::string& DirListBox::directory() const
{
    return m_chain.directory();
}

// The selection model's signals are blocked across the reset and the new selection, so listeners
// see no selection change from a rebuild. The current row always comes from the chain, not from
// what was selected before.
template <typename Change> void DirListBox::rebuild(Change change)
{
    {
        const QSignalBlocker blockSelection(selectionModel());
        m_model->beginChange();
        change();
        m_model->endChange();
        const QModelIndex current = m_model->index(m_chain.currentRow(), 0);
        selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect);
        showCurrentRow();
    }
    // The blocked selection model sent no change; the rows need drawing again all the same.
    viewport()->update();
}

void DirListBox::showCurrentRow()
{
    // From the top when the current row fits there, so the chain above it shows too.
    scrollToTop();
    // Then scrolls only as far as needed to bring the current row into view.
    scrollTo(m_model->index(m_chain.currentRow(), 0));
}

void DirListBox::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    // A resize can push the current row out of view, so it is brought back.
    showCurrentRow();
}

void DirListBox::setDirectory(const std::string& path)
{
    rebuild([&] { m_chain.changeDirectory(path); });
    // The label update and directoryChanged happen on every call, even when the path stays the
    // same.
    updateDirLabel();
    emit directoryChanged();
}

void DirListBox::setFolderAttributes(int mask)
{
    // A new mask can add or remove hidden folders, so the rows are rebuilt for the same directory.
    rebuild([&] { m_chain.setFolderAttributes(mask); });
    updateDirLabel();
    emit directoryChanged();
}

int DirListBox::folderAttributes() const
{
    return m_chain.folderAttributes();
}

void DirListBox::setMyComputerCaption(const QString& text)
{
    // Only the rows' text changes, not the directory, so neither the label nor directoryChanged is
    // touched.
    rebuild([&] { m_chain.setComputerCaption(text.toUtf8().toStdString()); });
}

void DirListBox::setZoom(int percent)
{
    m_zoom = clampZoom(percent);
    // Grows with the zoom but never falls below 16 pixels.
    const int extent = iconExtent();
    setIconSize(QSize(extent, extent));
    updateItemHeight();
}

std::string DirListBox::itemPath(int row) const
{
    return m_chain.itemPath(row);
}

void DirListBox::setDirLabel(QLabel* label)
{
    // The filter moves from the old label to the new one; a null label just detaches the old one.
    if (m_dirLabel) {
        m_dirLabel->removeEventFilter(this);
    }
    m_dirLabel = label;
    if (label) {
        label->setTextFormat(Qt::PlainText);
        label->installEventFilter(this);
    }
    updateDirLabel();
}

int DirListBox::iconExtent() const
{
    return std::max(16, scaled(16, m_zoom));
}

QRect DirListBox::textRect(const QRect& itemRect, int level) const
{
    // Indent of 4 design pixels per level, a margin of 2, the icon, then a gap of 4: at 100 % and
    // level 2, on a row starting at 0, the text starts at 8 + 2 + 16 + 4 = 30.
    const int left = itemRect.left() + level * scaled(4, m_zoom) + scaled(2, m_zoom) + iconExtent()
                     + scaled(4, m_zoom);
    const int right = itemRect.right() - scaled(2, m_zoom);
    // The right edge is never left of left - 1, so the rectangle is at worst empty, never
    // inverted.
    return QRect(QPoint(left, itemRect.top()),
                 QPoint(std::max(left - 1, right), itemRect.bottom()));
}

QIcon DirListBox::iconFor(DirRowKind kind) const
{
    // Indexed by the kind's value, so every kind has to fit in m_icons.
    return m_icons[static_cast<size_t>(kind)];
}

void DirListBox::loadIcons()
{
    struct Source
    {
        DirRowKind kind;
        const char* themeName;
        QStyle::StandardPixmap fallback;
    };
    // A theme icon, with the style's icon as fallback; RAM shares the hard-disk icons, and both
    // open-folder kinds share one icon.
    const Source sources[] = {
        {DirRowKind::Computer, "computer", QStyle::SP_ComputerIcon},
        {DirRowKind::Disk, "drive-harddisk", QStyle::SP_DriveHDIcon},
        {DirRowKind::Removable, "drive-removable-media", QStyle::SP_DriveFDIcon},
        {DirRowKind::Network, "folder-remote", QStyle::SP_DriveNetIcon},
        {DirRowKind::Optical, "media-optical", QStyle::SP_DriveCDIcon},
        {DirRowKind::Ram, "drive-harddisk", QStyle::SP_DriveHDIcon},
        {DirRowKind::OpenFolder, "folder-open", QStyle::SP_DirOpenIcon},
        {DirRowKind::CurrentFolder, "folder-open", QStyle::SP_DirOpenIcon},
        {DirRowKind::ClosedFolder, "folder", QStyle::SP_DirIcon},
    };
    for (const Source& source : sources) {
        m_icons[static_cast<size_t>(source.kind)] =
            QIcon::fromTheme(QString::fromLatin1(source.themeName),
                             style()->standardIcon(source.fallback, nullptr, this));
    }
}

void DirListBox::updateItemHeight()
{
    // The taller of a text line and the icon plus 2 design pixels.
    const int height = std::max(fontMetrics().height(), iconExtent() + scaled(2, m_zoom));
    if (height == m_itemHeight) {
        // The height is unchanged, so a repaint is enough.
        viewport()->update();
        return;
    }
    m_itemHeight = height;
    // The view keeps the size of its rows until the model is reset.
    rebuild([] {});
}

void DirListBox::updateDirLabel()
{
    if (!m_dirLabel) {
        return;
    }
    // Before the label has been laid out its width is 0, so the box's own width stands in for it.
    const int width = m_dirLabel->width() > 0 ? m_dirLabel->width() : this->width();
    m_dirLabel->setText(
        m_dirLabel->fontMetrics().elidedText(displayText(directory()), Qt::ElideMiddle, width));
}

bool DirListBox::isSecondPressOfDoubleClick(const QMouseEvent& event)
{
    // The system delivers the second press of a double click before the double click itself;
    // it is told apart as Qt tells a double click: same button, soon enough, close enough.
    const QStyleHints* hints = QGuiApplication::styleHints();
    const QPoint global = event.globalPosition().toPoint();
    const bool second =
        (event.flags() & Qt::MouseEventCreatedDoubleClick)
        || (m_lastPressButton == event.button()
            && event.timestamp() - m_lastPressTime
                   < static_cast<quint64>(hints->mouseDoubleClickInterval())
            && (global - m_lastPressPos).manhattanLength() <= hints->mouseDoubleClickDistance());
    if (second) {
        // After a second press the record is cleared, so a third quick press counts as the first
        // of a new pair.
        m_lastPressButton = Qt::NoButton;
    } else {
        m_lastPressButton = event.button();
        m_lastPressTime = event.timestamp();
        m_lastPressPos = global;
    }
    return second;
}

void DirListBox::mousePressEvent(QMouseEvent* event)
{
    // While the base class handles a double click, the press it passes on is skipped entirely and
    // is not recorded as the first press of a new pair.
    const bool second = !m_inDoubleClick && isSecondPressOfDoubleClick(*event);
    if (event->button() == Qt::LeftButton && !m_inDoubleClick && !second
        && indexAt(event->position().toPoint()).isValid()) {
        emit rowPressed();
    }
    QListView::mousePressEvent(event);
}

void DirListBox::mouseReleaseEvent(QMouseEvent* event)
{
    // The base class goes first, so currentIndex is already the row under the release.
    QListView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid()) {
        const QModelIndex current = currentIndex();
        if (current.isValid()) {
            // Moving to the row's path rebuilds the rows, so the second click of a double click
            // lands on the new rows.
            setDirectory(itemPath(current.row()));
        }
    }
}

void DirListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid()) {
        emit rowDoubleClicked();
    }
    // The first click rebuilt the rows, so the view takes the second one as a plain press; it is
    // no new press of a row.
    m_inDoubleClick = true;
    QListView::mouseDoubleClickEvent(event);
    m_inDoubleClick = false;
}

void DirListBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        const QModelIndex current = currentIndex();
        if (current.isValid()) {
            setDirectory(itemPath(current.row()));
        }
        // Accepted here, so Enter opens the row and does not also reach the dialog's default
        // button.
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

bool DirListBox::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip) {
        return QListView::viewportEvent(event);
    }
    // The whole text of a row, only when the row cuts it.
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    if (index.isValid()) {
        const QRect item = visualRect(index);
        const QString text = index.data(Qt::DisplayRole).toString();
        // The full text's advance is compared with the row's text rectangle at the row's own
        // level.
        if (fontMetrics().horizontalAdvance(text)
            > textRect(item, index.data(kLevelRole).toInt()).width()) {
            // The tooltip stays only while the mouse remains inside the row's rectangle.
            QToolTip::showText(help->globalPos(), plainToolTip(text), viewport(), item);
            event->accept();
            return true;
        }
    }
    // Returning true with the event ignored hides any earlier tooltip and stops the base class
    // from showing its own.
    QToolTip::hideText();
    event->ignore();
    return true;
}

void DirListBox::changeEvent(QEvent* event)
{
    QListView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // A new font changes the row height and the label's elision.
        updateItemHeight();
        updateDirLabel();
    } else if (event->type() == QEvent::StyleChange) {
        // The fallback icons come from the style, so a new style needs them loaded again.
        loadIcons();
        viewport()->update();
    }
}

bool DirListBox::eventFilter(QObject* watched, QEvent* event)
{
    // The type first: while the label is being destroyed it is no QLabel any more, and
    // reading the QPointer then would cast it to one.
    if (event->type() == QEvent::Resize && watched == m_dirLabel) {
        updateDirLabel();
    }
    return QListView::eventFilter(watched, event);
}

} // namespace vesk
