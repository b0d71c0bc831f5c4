#pragma once

// The add-folder dialog: the user picks one folder in a folder picker and Add hands it back to
// the folder list that asked. Add at the Computer level is refused with a message and the dialog
// stays; Back or closing leaves the choice empty. A double click on the folder that was already
// current when the click began acts as Add; one that opened another folder does not.

#include <QDialog>
#include <QFont>
#include <QSize>

#include <string>

class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace vesk {

class DirListBox;

class AddFolderDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AddFolderDialog(QWidget* parent = nullptr);

    // The folder chosen with Add, raw bytes; empty after Back, close, or while shown.
    std::string chosenFolder() const { return m_chosen; }

    // The search attribute mask of the run, so that hidden folders are listed exactly when the
    // run would search them.
    void setFolderAttributes(int mask);
    void setStartFolder(const std::string& path);

    // Scales fonts and sizes to `percent` (100..200) of the design; 100 restores the design
    // exactly.
    void scaleDialog(int percent);
    int dialogZoom() const { return m_zoom; }

    // Texts from the message table in the current language.
    void retranslate();

    DirListBox* folderList() const { return m_list; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void onAdd();
    void onDoubleClick();

    DirListBox* m_list = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QVBoxLayout* m_layout = nullptr;
    QHBoxLayout* m_buttons = nullptr;
    std::string m_chosen;
    // The picker's folder when the left button last went down on it.
    std::string m_pressedFolder;
    int m_zoom = 0;   // 0 until the constructor applies the design
    QFont m_baseFont; // the dialog's font at 100 %
};

} // namespace vesk
