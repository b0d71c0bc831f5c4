#pragma once

#include "ui/model/PriorityEditor.h"

#include <QListWidget>

#include <cstdint>
#include <vector>

namespace vesk {

// The delete-priority list of the Filters page: seven rules, the first applied at the top, each
// entry showing its rule's caption with the rule number in Qt::UserRole. The user drags an
// entry with the left button (it follows the mouse one position at a time, the others closing
// up behind it, until any button goes up) and inverts the selected entry with a double click.
// Qt's own drag and drop is off: it would move the entry only on release.
class PriorityList : public QListWidget
{
    Q_OBJECT

public:
    explicit PriorityList(QWidget* parent = nullptr);

    // The rule numbers from top to bottom.
    std::vector<int32_t> rules() const { return m_editor.rules(); }
    // Shows the rules as given (from a settings file); no entry is selected afterwards.
    void setRules(std::vector<int32_t> rules);
    // Sets every entry's caption again in the language in force; order and rules stay.
    void retranslate();

signals:
    // The user moved or inverted an entry (not emitted by setRules or retranslate).
    void rulesChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // The entry under a point of the viewport, or -1.
    int entryAt(const QPoint& point) const;
    // Lets the editor know the entry the user sees selected (the keyboard moves it too).
    void takeSelection();
    // Shows the editor's rules, captions and selection.
    void showRules();

    PriorityEditor m_editor;
};

} // namespace vesk
