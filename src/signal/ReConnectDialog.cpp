/*
 * Runs a modal wait: each timer tick advances a counter and the progress bar, and once kTicks
 * ticks have passed the timer stops and the dialog accepts. DoModal resets the count and starts
 * the timer before exec, then maps the outcome to IDOK or IDCANCEL.
 */
#include "signal/ReConnectDialog.h"

#include "res/DialogTemplate.h"

#include <QAbstractButton>
#include <QProgressBar>
#include <QTimerEvent>

namespace {

constexpr int kCancelId = 2;
// Shared by every dialog and read only when a wait starts, so a change applies from the next
// DoModal.
std::chrono::milliseconds g_tickInterval { 100 };

} // namespace

ReConnectDialog::ReConnectDialog(QWidget* parent)
    : QDialog(parent)
{
    res::BuildDialog(*this, kDialogId);
    m_progress = qobject_cast<QProgressBar*>(res::DialogItem(*this, kProgressId));
    if (auto* cancel = qobject_cast<QAbstractButton*>(res::DialogItem(*this, kCancelId)))
        connect(cancel, &QAbstractButton::clicked, this, &ReConnectDialog::reject,
            Qt::UniqueConnection);
}

ReConnectDialog::~ReConnectDialog() = default;

std::chrono::milliseconds ReConnectDialog::TickInterval()
{
    return g_tickInterval;
}

void ReConnectDialog::SetTickInterval(std::chrono::milliseconds interval)
{
    g_tickInterval = interval;
}

int ReConnectDialog::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void ReConnectDialog::OnInitDialog()
{
    m_nCount = 0;
    if (m_progress) {
        m_progress->setRange(0, kTicks);
        m_progress->setValue(0);
    }
    // With 100 ms and kTicks of 100, the bar fills in about ten seconds.
    m_timer.start(static_cast<int>(g_tickInterval.count()), this);
}

void ReConnectDialog::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timer.timerId()) {
        ++m_nCount;
        if (m_progress)
            m_progress->setValue(m_nCount);
    }
    // The isActive test makes the accept happen once, even if another timer event arrives after
    // the stop.
    if (m_nCount >= kTicks && m_timer.isActive()) {
        m_timer.stop();
        accept();
    }
    QDialog::timerEvent(event);
}

void ReConnectDialog::reject()
{
    // Stopping first keeps a late tick from counting on in a dialog that is being cancelled.
    m_timer.stop();
    QDialog::reject();
}
