#pragma once

// The delete confirmation: both copies of an identical pair, each with its name, folder,
// modification time and a Delete button of its own, plus Keep both and Cancel. Keep both is the
// only button that takes the focus, so Enter keeps both files; Esc and closing the dialog cancel
// the run. The dialog widens for a long name or folder and keeps its height.

#include "model/IVeskHost.h"
#include "model/Records.h"
#include "ui/model/DeleteDialogRules.h"

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

namespace vesk {

class DeleteDialog : public QDialog
{
    Q_OBJECT

public:
    explicit DeleteDialog(QWidget* parent = nullptr);

    // Shows the pair modally and returns the answer: the upper Delete button deletes the copy the
    // rules chose to keep (KeepCopy), the lower one the other (DeleteCopy), Keep both is
    // Neither, and Cancel or any other way of closing is CancelRun. The dialog may be deleted
    // while it is shown; the answer is then CancelRun.
    WhichToDelete ask(const DeleteChoice& choice);

    // Fills in the pair and lays the dialog out for it, without showing it.
    void setChoice(const DeleteChoice& choice);

    // Texts from the message table in the current language, and the layout for them.
    void retranslate();

private:
    // One copy's part of the dialog, inside its frame.
    struct Side
    {
        QFrame* frame = nullptr;
        QLabel* fileHeading = nullptr;
        QLabel* name = nullptr;
        QLabel* folderHeading = nullptr;
        QLabel* folder = nullptr;
        QLabel* timeHeading = nullptr;
        QLabel* time = nullptr;
        QPushButton* deleteButton = nullptr;
    };

    // `names`: the objectNames of the frame, the three headings and values in turn, and the
    // Delete button; `tops`: their tops at design size, in the same order.
    Side makeSide(const char* const* names, int result);
    void placeSide(const Side& side, const int* tops, const DeleteDialogGeometry& geometry);
    void relayout();

    Side m_upper;
    Side m_lower;
    QLabel* m_comparedEqual = nullptr;
    QLabel* m_question = nullptr;
    QPushButton* m_keepBoth = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace vesk
