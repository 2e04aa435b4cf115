/*
 * Plays the user's part in the reconnect dialog from within whatever event loop is running. A
 * zero-interval timer calls Look on each pass of the loop. Look finds the visible ReConnectDialog
 * and, on first sight, connects to its finished signal to record the tick count, bar value and
 * result. It then clicks Cancel or sends Esc if the action asks for it. On later passes Look only
 * reports the current tick count to onTick.
 */
#include "ReconnectDialogWatcher.h"

#include "res/DialogTemplate.h"
#include "signal/ReConnectDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QProgressBar>

ReconnectDialogWatcher::ReconnectDialogWatcher(Action action, std::function<void(int)> onTick)
    : m_action(action)
    , m_onTick(std::move(onTick))
{
    connect(&m_timer, &QTimer::timeout, this, &ReconnectDialogWatcher::Look);
    // An interval of 0 makes the timer fire on every pass of the running event loop, including a
    // modal one.
    m_timer.start(0);
}

void ReconnectDialogWatcher::Look()
{
    ReConnectDialog* dialog = nullptr;
    // If more than one visible dialog matches, the last one in the list is used.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* candidate = qobject_cast<ReConnectDialog*>(widget);
        if (candidate && candidate->isVisible())
            dialog = candidate;
    }
    if (!dialog)
        return;
    if (!m_seen) {
        m_seen = true;
        // The values are read inside the finished signal, while the dialog still exists.
        connect(dialog, &QDialog::finished, this, [this, dialog](int result) {
            m_ticksAtEnd = dialog->TickCount();
            m_progressAtEnd = dialog->ProgressBar() ? dialog->ProgressBar()->value() : -1;
            m_resultAtEnd = result;
        });
        if (m_action == Action::ClickCancel) {
            // The dialog item with id 2 is taken as the Cancel button; if it is not a button,
            // nothing is clicked and the wait runs on.
            if (auto* cancel = qobject_cast<QAbstractButton*>(res::DialogItem(*dialog, 2)))
                cancel->click();
            // After Cancel or Esc the first pass returns early, so onTick is not called on that
            // pass.
            return;
        }
        if (m_action == Action::PressEsc) {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(dialog, &esc);
            return;
        }
    }
    if (m_onTick)
        m_onTick(dialog->TickCount());
}
