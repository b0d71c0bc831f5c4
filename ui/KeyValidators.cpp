/*
 * Keeps the size and mask line edits to the characters they accept, by running the text's UTF-8
 * bytes through filterSizeText or filterMaskText. Both validators share validateText, which
 * accepts a text only when filtering leaves it unchanged, and fixup, which replaces a text with
 * what the filter keeps. installFilter gives an edit its validator and an EditFilter, parented to
 * the edit, that catches pastes, input-method commits and the context menu's Paste. Text arriving
 * in one piece then loses only its refused characters, and a size edit keeps only as many digits
 * as still fit.
 */
#include "ui/KeyValidators.h"

#include "ui/model/KeyFilters.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>
#include <string>
#include <string_view>

namespace vesk {
namespace {

enum class EditKind
{
    Size,
    Mask
};

QString filterText(EditKind kind, const QString& text)
{
    // The filters work on bytes, so the text goes out as UTF-8 and what they keep comes back the
    // same way.
    const QByteArray bytes = text.toUtf8();
    const std::string_view view(bytes.constData(), static_cast<size_t>(bytes.size()));
    const std::string kept = kind == EditKind::Size ? filterSizeText(view) : filterMaskText(view);
    return QString::fromUtf8(kept.data(), static_cast<qsizetype>(kept.size()));
}

QValidator::State validateText(EditKind kind, const QString& input)
{
    // Invalid rather than Intermediate, so QLineEdit throws away a keystroke that adds a refused
    // character; for example "12a" filters to "12", which differs, so it is Invalid.
    return filterText(kind, input) == input ? QValidator::Acceptable : QValidator::Invalid;
}

// Filters what arrives in one piece and lets the edit take the rest.
class EditFilter : public QObject
{
public:
    EditFilter(QLineEdit* edit, EditKind kind)
        : QObject(edit)
        , m_edit(edit)
        , m_kind(kind)
    {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Other objects and read-only edits pass through untouched, so the filter never inserts
        // into an edit that cannot be changed.
        if (watched != m_edit || m_edit->isReadOnly()) {
            return false;
        }
        switch (event->type()) {
        case QEvent::KeyPress:
            // The shortcut is consumed so the edit never pastes the raw clipboard; only the
            // filtered part goes in.
            if (static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste)) {
                paste(QClipboard::Clipboard);
                return true;
            }
            return false;
        case QEvent::InputMethod:
            return inputMethod(static_cast<QInputMethodEvent*>(event));
        case QEvent::ContextMenu:
            return contextMenu(static_cast<QContextMenuEvent*>(event));
        case QEvent::MouseButtonRelease:
            // The middle button pastes the X11 selection.
            if (static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton
                && QGuiApplication::clipboard()->supportsSelection()) {
                // Clearing the selection makes insert() add at the cursor instead of replacing the
                // selected text.
                m_edit->deselect();
                paste(QClipboard::Selection);
                return true;
            }
            return false;
        default:
            return false;
        }
    }

private:
    // What of `text` goes in where the selection is.
    QString kept(const QString& text) const
    {
        QString kept = filterText(m_kind, text);
        if (m_kind == EditKind::Size) {
            // left is the length that stays once the selection is replaced; with a 12-digit limit,
            // 10 characters with 3 selected leave 7, so 5 digits of the pasted text are kept.
            const qsizetype left = m_edit->text().size() - m_edit->selectedText().size();
            // The max with 0 keeps the count from going negative when the edit already holds more
            // than the limit.
            kept.truncate(std::max<qsizetype>(0, static_cast<qsizetype>(kMaxSizeDigits) - left));
        }
        return kept;
    }

    void paste(QClipboard::Mode mode)
    {
        const QString text = kept(QGuiApplication::clipboard()->text(mode));
        // When nothing is left the edit is not touched, so a paste of refused characters only
        // keeps the current selection.
        if (!text.isEmpty()) {
            m_edit->insert(text);
        }
    }

    // An input-method commit goes on with its refused characters taken out.
    bool inputMethod(QInputMethodEvent* event)
    {
        const QString commit = event->commitString();
        const QString text = kept(commit);
        // An unchanged commit goes on to the edit as it is.
        if (text == commit) {
            return false;
        }
        // The copy keeps the preedit string and attributes and only its commit differs, so a
        // composition in progress is not lost; sendEvent delivers it through this filter again
        // before the edit.
        QInputMethodEvent filtered(event->preeditString(), event->attributes());
        filtered.setCommitString(text, event->replacementStart(), event->replacementLength());
        QCoreApplication::sendEvent(m_edit, &filtered);
        return true;
    }

    // The edit's own menu, its Paste filtered like the others.
    bool contextMenu(QContextMenuEvent* event)
    {
        // A custom or disabled menu policy is left to whoever set it.
        if (m_edit->contextMenuPolicy() != Qt::DefaultContextMenu) {
            return false;
        }
        // The menu is made fresh for each request; every way out below either deletes it later or
        // deletes it when it closes.
        QMenu* menu = m_edit->createStandardContextMenu();
        // The Paste entry is the one connected to QLineEdit::paste (its text is translated, and
        // Qt 6.4 gives it no objectName): disconnecting tells which it is. Qt 6.4 connects it
        // by name, which only a disconnect by name undoes.
        QAction* pasteAction = nullptr;
        for (QAction* action : menu->actions()) {
            if (disconnect(action, &QAction::triggered, m_edit, &QLineEdit::paste)
                || disconnect(action, SIGNAL(triggered()), m_edit, SLOT(paste()))) {
                pasteAction = action;
                break;
            }
        }
        if (pasteAction == nullptr) {
            // With no Paste entry found, the menu is dropped and returning false lets the edit
            // show its own menu.
            menu->deleteLater();
            return false;
        }
        pasteAction->setObjectName(QStringLiteral("edit-paste"));
        // The entry now pastes through the same filter as the shortcut.
        connect(pasteAction, &QAction::triggered, this, [this] { paste(QClipboard::Clipboard); });
        // popup() returns at once, so the menu frees itself when it closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
        return true;
    }

    QLineEdit* m_edit;
    EditKind m_kind;
};

void installFilter(QLineEdit* edit, EditKind kind)
{
    if (kind == EditKind::Size) {
        // The validator is parented to the edit and goes with it.
        edit->setValidator(new SizeValidator(edit));
    } else {
        edit->setValidator(new MaskValidator(edit));
    }
    // A dropped text would arrive whole and bypass the filter, so drops are refused.
    edit->setAcceptDrops(false);
    // The filter is parented to the edit, so it lives exactly as long as the edit it watches.
    edit->installEventFilter(new EditFilter(edit, kind));
}

} // namespace

// pos is not used: the state depends on the whole text alone.
QValidator::State SizeValidator::validate(QString& input, int& /*pos*/) const
{
    return validateText(EditKind::Size, input);
}

void SizeValidator::fixup(QString& input) const
{
    // QLineEdit calls fixup when editing finishes on a text that is not Acceptable; the text
    // becomes what the filter keeps.
    input = filterText(EditKind::Size, input);
}

QValidator::State MaskValidator::validate(QString& input, int& /*pos*/) const
{
    return validateText(EditKind::Mask, input);
}

void MaskValidator::fixup(QString& input) const
{
    input = filterText(EditKind::Mask, input);
}

void installSizeFilter(QLineEdit* edit)
{
    installFilter(edit, EditKind::Size);
}

void installMaskFilter(QLineEdit* edit)
{
    installFilter(edit, EditKind::Mask);
}

} // namespace vesk
