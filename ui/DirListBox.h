#pragma once

// The folder picker: a list of the chain from "Computer" down to the current folder, followed
// by the current folder's subfolders (ui/model/DirectoryChain.h). A left-button release on a
// row or Enter moves to the row's folder; the arrow keys move the selection only.
//
// Paths stay raw bytes; the rows show QString::fromUtf8 of them for display only.

#include "ui/model/DirectoryChain.h"

#include <QIcon>
#include <QListView>
#include <QPointer>

#include <array>
#include <string>

class QLabel;

namespace vesk {

class DirListBox : public QListView
{
    Q_OBJECT

public:
    // Starts at "/" (the process's current folder is neither read nor changed).
    explicit DirListBox(QWidget* parent = nullptr);

    // The current folder, raw bytes; empty at the Computer level.
    const std::string& directory() const;
    // Moves to `path` (relative paths against the current folder; a folder that cannot be entered
    // leaves the current one), rebuilds the rows, selects the current row and emits
    // directoryChanged().
    void setDirectory(const std::string& path);

    // Rebuilds with or without hidden folders (kAttrHidden) and emits directoryChanged().
    void setFolderAttributes(int mask);
    int folderAttributes() const;

    // The text of row 0; empty gives a default.
    void setMyComputerCaption(const QString& text);

    // 100..200 (clamped): icon size, indent and item height grow with it. The font is the
    // caller's to set.
    void setZoom(int percent);
    int zoom() const { return m_zoom; }

    // The folder the row stands for; empty for row 0 and beyond the end.
    std::string itemPath(int row) const;

    // A label that shows directory() shortened to its width; null for none. The box does not
    // own the label and forgets it when it is destroyed.
    void setDirLabel(QLabel* label);

    // Pixels of the row's text: where it starts and how wide it may be in the item rectangle.
    QRect textRect(const QRect& itemRect, int level) const;
    int iconExtent() const;
    int itemHeight() const { return m_itemHeight; }
    QIcon iconFor(DirRowKind kind) const;

signals:
    // After every change of folder.
    void directoryChanged();
    // The left button went down on a row; the folder has not changed yet. The second press of
    // a double click does not count.
    void rowPressed();
    // A double click on a row (after the move of its first click).
    void rowDoubleClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class RowsModel;
    class RowDelegate;

    // Runs `change` on the chain with the model reset around it, then selects the current row.
    template <typename Change> void rebuild(Change change);
    void updateItemHeight();
    void showCurrentRow();
    void updateDirLabel();
    void loadIcons();
    bool isSecondPressOfDoubleClick(const QMouseEvent& event);

    DirectoryChain m_chain;
    RowsModel* m_model = nullptr;
    int m_zoom = 100;
    int m_itemHeight = 0;
    bool m_inDoubleClick = false;
    Qt::MouseButton m_lastPressButton = Qt::NoButton;
    quint64 m_lastPressTime = 0;
    QPoint m_lastPressPos;
    QPointer<QLabel> m_dirLabel;
    std::array<QIcon, 9> m_icons;
};

} // namespace vesk
