/*
 * Implements the worker's user interface on the GUI side. callOnUiThread either runs the call
 * directly or sends it across as a blocking queued call, and the box methods run inside such
 * calls. Every entry point checks m_dying first, so after setDying no window is shown and each
 * answer is Cancel or CancelRun.
 */
#include "ui/DesktopUi.h"

#include "settings/SettingsFile.h"

#include <QMessageBox>
#include <QThread>
#include <QWidget>

namespace vesk {

DesktopUi::DesktopUi(QWidget* parent)
    : QObject(parent)
    , m_parent(parent)
{}

void DesktopUi::callOnUiThread(const std::function<void()>& fn)
{
    if (m_dying) {
        return; // the caller's answer stays Cancel
    }
    // thread() is the thread this object lives in; calling directly here avoids the deadlock that
    // a blocking queued call to one's own thread would cause.
    if (QThread::currentThread() == thread()) {
        fn();
        return;
    }
    // If the call never runs (this object is gone), the caller's answer stays Cancel: the
    // host resets it before every call.
    QMetaObject::invokeMethod(
        this,
        [this, &fn] {
            if (!m_dying) {
                fn();
            }
        },
        Qt::BlockingQueuedConnection);
}

Answer
DesktopUi::showMessageBox(const std::string& text, MessageBoxButtons buttons, MessageBoxIcon icon)
{
    if (m_dying) {
        return Answer::Cancel;
    }
    QMessageBox box(
        icon == MessageBoxIcon::Question ? QMessageBox::Question : QMessageBox::NoIcon,
        QString::fromUtf8(kProgramTitle.data(), static_cast<qsizetype>(kProgramTitle.size())),
        QString::fromStdString(text),
        QMessageBox::NoButton,
        m_parent);
    switch (buttons) {
    case MessageBoxButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case MessageBoxButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case MessageBoxButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Ok:
        return Answer::Ok;
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return Answer::Cancel; // Cancel, Esc or the close button
    }
}

WhichToDelete DesktopUi::showDeleteDialog(const DeleteChoice& choice)
{
    // Without a dialog function the run is cancelled rather than a file deleted.
    if (m_dying || !m_deleteDialog) {
        return WhichToDelete::CancelRun;
    }
    return m_deleteDialog(choice);
}

} // namespace vesk
