/*
 * Lays out the delete confirmation by absolute geometry rather than by layouts. Each side's frame,
 * labels and Delete button sit at fixed tops taken from the tables. Horizontal positions and the
 * client width come from deleteDialogGeometry, which is fed the widest name or folder text.
 * setChoice and retranslate both end in relayout, because either can change a label's width. Each
 * button ends the modal loop through done() with its own result code, which ask turns into a
 * WhichToDelete.
 */
#include "ui/DeleteDialog.h"

#include "model/TimeText.h"
#include "text/Messages.h"
#include "ui/DisplayText.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <initializer_list>

namespace vesk {

namespace {

// Every side's frame has this height, whatever its texts.
constexpr int kFrameHeight = 137;
constexpr QSize kDeleteButtonSize(65, 25);
constexpr QSize kBottomButtonSize(75, 25);
constexpr int kBottomButtonTop = 324;
constexpr int kComparedEqualTop = 4;
constexpr int kQuestionTop = 20;

// The copy the rules keep above, the copy they delete below.
// The frame, the three headings and values in turn, and the Delete button of each side.
constexpr const char* kUpperNames[] = {
    "Bevel1", "Label3", "Fname1", "Label1", "Dname1", "Label7", "Date1", "DelBtn1"};
// Same order as kUpperNames: placeSide reads index 0 for the frame, 1 to 6 for the labels and 7
// for the button, so each table needs exactly eight entries.
constexpr int kUpperTops[] = {36, 40, 56, 76, 92, 112, 128, 144};
constexpr const char* kLowerNames[] = {
    "Bevel2", "Label4", "Fname2", "Label2", "Dname2", "Label8", "Date2", "DelBtn2"};
// Tops of the lower side, in the same order as kLowerNames.
constexpr int kLowerTops[] = {180, 188, 204, 224, 240, 256, 272, 288};

QLabel* makeLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A fixed size, so the button never grows with a longer translation; relayout only moves it.
QPushButton* makeButton(QWidget* parent, const char* name, QSize size)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFixedSize(size);
    // Only Keep both takes the focus, so Enter can never delete a file.
    button->setFocusPolicy(Qt::NoFocus);
    // With autoDefault off, the button cannot turn into the default button and so take Enter.
    button->setAutoDefault(false);
    return button;
}

// A label as wide as its text, its left edge where the geometry centres it.
void placeCentred(QLabel* label, const DeleteDialogGeometry& geometry, int top)
{
    // Measured from the label's current text, so the label has to be filled in before it is
    // placed.
    const QSize size = label->sizeHint();
    label->setGeometry(geometry.centredLeft(size.width()), top, size.width(), size.height());
}

} // namespace

DeleteDialog::DeleteDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TDel_F"));
    // A caption without buttons of its own; the window is closed with the four buttons, Esc,
    // or by the system (which cancels).
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    m_comparedEqual = makeLabel(this, "Label5");
    m_question = makeLabel(this, "Label6");
    m_upper = makeSide(kUpperNames, kDeleteUpperCopy);
    m_lower = makeSide(kLowerNames, kDeleteLowerCopy);

    m_keepBoth = makeButton(this, "NoBtn", kBottomButtonSize);
    // makeButton turned the focus off; Keep both alone turns it back on and is the default, so
    // both the first focus and Enter land on it.
    m_keepBoth->setFocusPolicy(Qt::StrongFocus);
    m_keepBoth->setDefault(true);
    // done() ends exec() in ask with this code, and whichToDeleteOf turns the code back into an
    // answer.
    connect(m_keepBoth, &QPushButton::clicked, this, [this] { done(kKeepBothResult); });
    m_cancel = makeButton(this, "CancelBtn", kBottomButtonSize);
    connect(m_cancel, &QPushButton::clicked, this, [this] { done(kCancelRunResult); });

    retranslate();
}

// All eight widgets are children of the dialog, not of the frame, so they are placed in dialog
// coordinates and the frame is only drawn around them. `result` is captured by value, so each
// side's Delete button ends the dialog with its own code.
DeleteDialog::Side DeleteDialog::makeSide(const char* const* names, int result)
{
    Side side;
    side.frame = new QFrame(this);
    side.frame->setObjectName(QString::fromLatin1(names[0]));
    side.frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    side.fileHeading = makeLabel(this, names[1]);
    side.name = makeLabel(this, names[2]);
    side.folderHeading = makeLabel(this, names[3]);
    side.folder = makeLabel(this, names[4]);
    side.timeHeading = makeLabel(this, names[5]);
    side.time = makeLabel(this, names[6]);
    side.deleteButton = makeButton(this, names[7], kDeleteButtonSize);
    connect(side.deleteButton, &QPushButton::clicked, this, [this, result] { done(result); });
    return side;
}

void DeleteDialog::setChoice(const DeleteChoice& choice)
{
    // Names and folders go through displayText and the times through fileTimeText; relayout then
    // sizes the dialog for the new texts.
    m_upper.name->setText(displayText(choice.keepName));
    m_upper.folder->setText(displayText(choice.keepFolder));
    m_upper.time->setText(QString::fromStdString(fileTimeText(choice.keepTime)));
    m_lower.name->setText(displayText(choice.deleteName));
    m_lower.folder->setText(displayText(choice.deleteFolder));
    m_lower.time->setText(QString::fromStdString(fileTimeText(choice.deleteTime)));
    relayout();
}

WhichToDelete DeleteDialog::ask(const DeleteChoice& choice)
{
    setChoice(choice);
    // Each question starts with the focus on Keep both.
    m_keepBoth->setFocus();
    // exec() returns Rejected (cancel) when the dialog is deleted while shown; `this` is not
    // touched after it.
    return whichToDeleteOf(exec());
}

void DeleteDialog::retranslate()
{
    setWindowTitle(uiMessage(MessageId::kConfirmDelete));
    m_comparedEqual->setText(uiMessage(MessageId::kComparedEqual));
    m_question->setText(uiMessage(MessageId::kWhichToDelete));
    // Both sides show the same headings and the same button text.
    for (const Side* side : {&m_upper, &m_lower}) {
        side->fileHeading->setText(uiMessage(MessageId::kFileLabel));
        side->folderHeading->setText(uiMessage(MessageId::kFolderLabel));
        side->timeHeading->setText(uiMessage(MessageId::kModifiedLabel));
        side->deleteButton->setText(uiMessage(MessageId::kDeleteButton));
    }
    m_keepBoth->setText(uiMessage(MessageId::kKeepBoth));
    m_cancel->setText(uiMessage(MessageId::kCancel));
    relayout();
}

void DeleteDialog::placeSide(const Side& side,
                             const int* tops,
                             const DeleteDialogGeometry& geometry)
{
    // Only the frame's width depends on the texts; its left edge and its height are constants.
    side.frame->setGeometry(kDeleteDialogFrameLeft, tops[0], geometry.frameWidth, kFrameHeight);
    QLabel* const labels[] = {
        side.fileHeading, side.name, side.folderHeading, side.folder, side.timeHeading, side.time};
    // labels[i] sits at tops[i + 1], because tops[0] belongs to the frame.
    for (int i = 0; i < 6; ++i) {
        placeCentred(labels[i], geometry, tops[i + 1]);
    }
    // Centred like the labels, but by the button's fixed width rather than by a size hint.
    side.deleteButton->move(geometry.centredLeft(kDeleteButtonSize.width()), tops[7]);
}

void DeleteDialog::relayout()
{
    // The names and folders widen the dialog; the headings and times do not.
    const DeleteDialogGeometry geometry =
        deleteDialogGeometry(std::max({m_upper.name->sizeHint().width(),
                                       m_upper.folder->sizeHint().width(),
                                       m_lower.name->sizeHint().width(),
                                       m_lower.folder->sizeHint().width()}));
    // Only the width follows the texts; the height is the same for any pair.
    setFixedSize(geometry.clientWidth, kDeleteDialogHeight);
    placeCentred(m_comparedEqual, geometry, kComparedEqualTop);
    placeCentred(m_question, geometry, kQuestionTop);
    placeSide(m_upper, kUpperTops, geometry);
    placeSide(m_lower, kLowerTops, geometry);
    // The bottom buttons share one top; their left edges come from the geometry, Keep both's by
    // its own width.
    m_keepBoth->move(geometry.keepBothLeft(kBottomButtonSize.width()), kBottomButtonTop);
    m_cancel->move(geometry.cancelLeft(), kBottomButtonTop);
}

} // namespace vesk
