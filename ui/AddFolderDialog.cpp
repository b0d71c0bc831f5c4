/*
 * Wraps a DirListBox folder picker and Add and Back buttons in a dialog that scales with a zoom
 * percentage. The constructor builds the widgets and layouts, stores the unscaled font, applies
 * the 100 % design through scaleDialog, and then wires the signals. A left press on a row records
 * the picker's folder in m_pressedFolder, and a later double click is compared against it before
 * it acts as Add. onAdd stores the folder in m_chosen and accepts; showEvent clears m_chosen, so a
 * choice from an earlier showing never survives a new one.
 */
#include "ui/AddFolderDialog.h"

#include "settings/SettingsFile.h"
#include "text/Messages.h"
#include "ui/DirListBox.h"
#include "ui/DisplayText.h"
#include "ui/model/Zoom.h"

#include <QBoxLayout>
#include <QMessageBox>
#include <QPushButton>

namespace vesk {

namespace {

// The design at 100 %: the client area, the picker filling it but for a margin, and the two
// buttons below it at the right.
constexpr int kClientWidth = 221;
constexpr int kClientHeight = 233;
constexpr int kMargin = 4;
constexpr int kListToButtons = 7;
constexpr int kButtonGap = 5;
constexpr int kButtonsRightInset = 2;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;

} // namespace

AddFolderDialog::AddFolderDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TDir_F"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    m_list = new DirListBox(this);
    m_list->setObjectName(QStringLiteral("DirListBox1"));
    m_ok = new QPushButton(this);
    m_ok->setObjectName(QStringLiteral("OkBtn"));
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("CancelBtn"));

    m_layout = new QVBoxLayout(this);
    m_layout->addWidget(m_list, 1);
    m_buttons = new QHBoxLayout;
    m_buttons->addStretch(1);
    m_buttons->addWidget(m_ok);
    m_buttons->addWidget(m_cancel);
    m_layout->addLayout(m_buttons);

    m_baseFont = font();
    // m_zoom starts at 0, so the early return never skips this call, and it sets every margin,
    // button size and the fixed size.
    scaleDialog(100);

    connect(m_ok, &QPushButton::clicked, this, &AddFolderDialog::onAdd);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(
        m_list, &DirListBox::rowPressed, this, [this] { m_pressedFolder = m_list->directory(); });
    connect(m_list, &DirListBox::rowDoubleClicked, this, &AddFolderDialog::onDoubleClick);
    retranslate();
}

void AddFolderDialog::setFolderAttributes(int mask)
{
    m_list->setFolderAttributes(mask);
}

void AddFolderDialog::setStartFolder(const std::string& path)
{
    m_list->setDirectory(path);
}

void AddFolderDialog::scaleDialog(int percent)
{
    // Requests are clamped first, so two different requests that clamp to the same zoom leave the
    // second call with nothing to do.
    const int zoom = clampZoom(percent);
    if (zoom == m_zoom) {
        return;
    }
    // At exactly 100 the stored font is restored untouched, so zooming in and back out leaves no
    // rounding drift.
    if (zoom == 100) {
        setFont(m_baseFont);
    } else {
        QFont scaledFont = m_baseFont;
        // A font given in pixels is scaled in pixels, one given in points by its point size: 9 pt
        // at 150 % becomes 13.5 pt.
        if (m_baseFont.pixelSize() > 0) {
            scaledFont.setPixelSize(scaled(m_baseFont.pixelSize(), zoom));
        } else {
            scaledFont.setPointSizeF(m_baseFont.pointSizeF() * zoom / 100.0);
        }
        setFont(scaledFont);
    }
    m_list->setZoom(zoom);

    const int margin = scaled(kMargin, zoom);
    m_layout->setContentsMargins(margin, margin, margin, margin);
    m_layout->setSpacing(scaled(kListToButtons, zoom));
    m_buttons->setContentsMargins(0, 0, scaled(kButtonsRightInset, zoom), 0);
    m_buttons->setSpacing(scaled(kButtonGap, zoom));
    const QSize button(scaled(kButtonWidth, zoom), scaled(kButtonHeight, zoom));
    m_ok->setFixedSize(button);
    m_cancel->setFixedSize(button);

    // The design size, unless a font needs more room than the design gave it.
    m_layout->invalidate();
    const QSize client(scaled(kClientWidth, zoom), scaled(kClientHeight, zoom));
    setFixedSize(client.expandedTo(m_layout->totalMinimumSize()));
    // Recorded only after everything above has been applied for this zoom.
    m_zoom = zoom;
}

void AddFolderDialog::retranslate()
{
    setWindowTitle(uiMessage(MessageId::kAddFolderTitle));
    m_ok->setText(uiMessage(MessageId::kAddButton));
    m_cancel->setText(uiMessage(MessageId::kBackButton));
    m_list->setMyComputerCaption(uiMessage(MessageId::kMyComputer));
}

void AddFolderDialog::showEvent(QShowEvent* event)
{
    m_chosen.clear();
    QDialog::showEvent(event);
}

void AddFolderDialog::onAdd()
{
    // An empty directory is the Computer level of the picker; it cannot be added, so the dialog
    // stays open after the message.
    if (m_list->directory().empty()) {
        QMessageBox box(
            QMessageBox::Information,
            QString::fromUtf8(kProgramTitle.data(), static_cast<qsizetype>(kProgramTitle.size())),
            uiMessage(MessageId::kCannotAddMyComputer),
            QMessageBox::Ok,
            this);
        box.exec();
        return;
    }
    m_chosen = m_list->directory();
    accept();
}

void AddFolderDialog::onDoubleClick()
{
    // Only a double click that stayed on the folder current at its first press chooses it.
    if (m_list->directory() == m_pressedFolder) {
        onAdd();
    }
}

} // namespace vesk
