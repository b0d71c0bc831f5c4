/*
 * Shows a PriorityEditor's rules as list entries and turns mouse events into calls on that editor,
 * which alone decides selection, dragging and order. Each mouse handler passes the entry under the
 * pointer (or -1) to the editor. When the editor reports a change, showRules rebuilds the entries
 * from it. The rulesChanged signal is emitted only from mouse moves and double clicks.
 * takeSelection copies the selection the user sees into the editor before a double click inverts
 * it.
 */
#include "ui/PriorityList.h"

#include <QMouseEvent>
#include <QSignalBlocker>

#include <memory>
#include <string>

namespace vesk {

PriorityList::PriorityList(QWidget* parent)
    : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(false);
    setAcceptDrops(false);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setSortingEnabled(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Shows whatever rules the editor holds before setRules is first called.
    showRules();
}

void PriorityList::setRules(std::vector<int32_t> rules)
{
    m_editor.setRules(std::move(rules));
    showRules();
}

void PriorityList::retranslate()
{
    showRules();
}

void PriorityList::mousePressEvent(QMouseEvent* event)
{
    // The base class handler is never called, so Qt's own selection by mouse does not run; the
    // editor decides what gets selected.
    event->accept();
    if (event->button() != Qt::LeftButton) {
        return;
    }
    m_editor.press(PriorityEditor::Button::Left, entryAt(event->position().toPoint()));
    // A press that began a drag changed the editor's selection, so it is shown, but no change is
    // reported because the order has not moved.
    if (m_editor.dragIndex() >= 0) {
        showRules();
    }
}

void PriorityList::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    const bool leftHeld = event->buttons().testFlag(Qt::LeftButton);
    // Entries are rebuilt and the change is reported only when move returns true.
    if (m_editor.move(leftHeld, entryAt(event->position().toPoint()))) {
        showRules();
        emit rulesChanged();
    }
}

void PriorityList::mouseReleaseEvent(QMouseEvent* event)
{
    // Any button, wherever the mouse is: the widget that took the press gets the release.
    event->accept();
    m_editor.release();
}

void PriorityList::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click is a press like the first.
    mousePressEvent(event);
    if (event->button() != Qt::LeftButton) {
        return;
    }
    // The keyboard may have moved the selection since the last press, so the editor is told which
    // entry is selected before it inverts one.
    takeSelection();
    if (m_editor.invertSelected()) {
        showRules();
        emit rulesChanged();
    }
}

int PriorityList::entryAt(const QPoint& point) const
{
    const QModelIndex index = indexAt(point);
    // Empty space below the last entry also gives -1.
    return index.isValid() ? index.row() : -1;
}

void PriorityList::takeSelection()
{
    const QListWidgetItem* current = currentItem();
    // A current item that is not selected counts as no selection.
    const int row = current != nullptr && current->isSelected() ? currentRow() : -1;
    // Nothing to do when the editor already agrees, which also leaves a drag in progress
    // untouched.
    if (row == m_editor.selected()) {
        return;
    }
    if (row < 0) {
        // Setting the same rules again is how the editor forgets its selection.
        m_editor.setRules(m_editor.rules());
        return;
    }
    // Selecting goes through a press. The release is skipped when a drag was already under way, so
    // that drag's state is kept; otherwise the press is closed at once so selecting does not start
    // a drag.
    const int drag = m_editor.dragIndex();
    m_editor.press(PriorityEditor::Button::Left, row);
    if (drag < 0) {
        m_editor.release();
    }
}

void PriorityList::showRules()
{
    // Without the blocker, taking items and setCurrentRow would emit QListWidget's selection and
    // current-row signals to listeners.
    const QSignalBlocker blocker(this);
    const std::vector<int32_t>& rules = m_editor.rules();
    const std::vector<std::string> captions = m_editor.captions();
    const int count = static_cast<int>(rules.size());
    while (this->count() > count) {
        // takeItem hands ownership back, so the unique_ptr deletes each surplus entry.
        const std::unique_ptr<QListWidgetItem> gone(takeItem(this->count() - 1));
    }
    while (this->count() < count) {
        auto* entry = new QListWidgetItem(this);
        // The flags leave out drag and edit, so an entry can only be selected.
        entry->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    }
    // captions is indexed by the same rows, so the editor must give one caption for each rule.
    for (int row = 0; row < count; ++row) {
        QListWidgetItem* entry = item(row);
        const auto at = static_cast<size_t>(row);
        entry->setText(
            QString::fromUtf8(captions[at].data(), static_cast<qsizetype>(captions[at].size())));
        entry->setData(Qt::UserRole, rules[at]);
    }
    const int selected = m_editor.selected();
    // An out-of-range selection, such as -1 after setRules, clears both the selection and the
    // current item.
    if (selected >= 0 && selected < count) {
        setCurrentRow(selected, QItemSelectionModel::ClearAndSelect);
        scrollToItem(item(selected));
    } else {
        clearSelection();
        setCurrentItem(nullptr);
    }
}

} // namespace vesk
