#pragma once

// The desktop program's side of a run's questions. The worker thread asks through RunThread's
// host, which calls callOnUiThread: from the worker the call crosses to the GUI thread as a
// blocking queued call and the worker waits for the answer; on the GUI thread it runs at once.
// The GUI thread never waits on the worker while a run may still ask.
//
// When the program must end during a run (a log file that cannot be written) the interface is
// put in its dying state: every later question is answered Cancel/No without showing anything,
// so the worker runs to its end without a window to ask.

#include "engine/RunThread.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>

class QWidget;

namespace vesk {

class DesktopUi final : public QObject, public IUserInterface
{
    Q_OBJECT

public:
    // `parent` is the window the boxes belong to (the progress window).
    explicit DesktopUi(QWidget* parent);

    void callOnUiThread(const std::function<void()>& fn) override;
    Answer showMessageBox(const std::string& text,
                          MessageBoxButtons buttons,
                          MessageBoxIcon icon) override;
    WhichToDelete showDeleteDialog(const DeleteChoice& choice) override;

    // Shows the delete confirmation; the window that owns the dialog sets it.
    void setDeleteDialog(std::function<WhichToDelete(const DeleteChoice&)> dialog)
    {
        m_deleteDialog = std::move(dialog);
    }

    void setDying() { m_dying = true; }
    bool dying() const { return m_dying; }

private:
    QPointer<QWidget> m_parent;
    std::function<WhichToDelete(const DeleteChoice&)> m_deleteDialog;
    std::atomic<bool> m_dying{false};
};

} // namespace vesk
