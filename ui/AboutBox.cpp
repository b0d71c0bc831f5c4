/*
 * Builds a fixed-size About dialog from three bold centred labels over an OK button in a vertical
 * layout. The constructor sets the program title and the settings version once. The caption, the
 * author line and the button text come from retranslate, which the constructor calls last and
 * which can be called again after a change of language. retranslate writes to m_author and m_ok,
 * so it may only run once the constructor has created them.
 */
#include "ui/AboutBox.h"

#include "settings/SettingsFile.h"
#include "text/Messages.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace vesk {

namespace {

// The design's client area at 100 %.
constexpr int kClientWidth = 228;
constexpr int kClientHeight = 85;

// Plain text, so a title or translated line that looks like markup is shown literally; a pixel
// size fixes the text height in pixels rather than in points.
QLabel* boldLabel(QWidget* parent, const char* name, int pixels)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setBold(true);
    font.setPixelSize(pixels);
    label->setFont(font);
    return label;
}

} // namespace

AboutBox::AboutBox(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TVer_Info_F"));
    // A caption without buttons of its own: OK (or Esc) closes the box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    QLabel* name = boldLabel(this, "Label1", 16);
    name->setText(
        QString::fromUtf8(kProgramTitle.data(), static_cast<qsizetype>(kProgramTitle.size())));
    QLabel* version = boldLabel(this, "Label2", 16);
    version->setText(QString::fromUtf8(kSettingsVersion.data(),
                                       static_cast<qsizetype>(kSettingsVersion.size())));
    m_author = boldLabel(this, "Label4", 12);
    m_ok = new QPushButton(this);
    m_ok->setObjectName(QStringLiteral("OkBtn"));
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(name);
    layout->addWidget(version);
    layout->addWidget(m_author);
    layout->addWidget(m_ok, 0, Qt::AlignHCenter);

    retranslate();
}

void AboutBox::retranslate()
{
    setWindowTitle(QString::fromStdString(messageText(MessageId::kAboutTitle)));
    m_author->setText(QString::fromStdString(messageText(MessageId::kAuthorLine)));
    m_ok->setText(QString::fromStdString(messageText(MessageId::kOkButton)));
    // The design size, unless the texts of the language need more room.
    layout()->invalidate();
    // Each dimension takes the larger of design and minimum: a layout minimum of 240×70 gives a
    // box of 240×85.
    setFixedSize(QSize(kClientWidth, kClientHeight).expandedTo(layout()->totalMinimumSize()));
}

} // namespace vesk
