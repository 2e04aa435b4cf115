/*
 * Records each posted task signal and, when it has a view, dispatches the signal as the view
 * would. A post counts as handled only after the dispatch returns. ProcessEventsUntil spins the
 * GUI event loop until a condition holds or the time runs out.
 */
#include "TaskSignalSink.h"

#include "signal/SignalDispatch.h"

#include <QCoreApplication>
#include <QElapsedTimer>

bool TaskSignalSink::event(QEvent* event)
{
    if (event->type() != TaskSignalMessage::EventType())
        return QObject::event(event);
    const auto& message = static_cast<const TaskSignalMessage&>(*event);
    // The post is kept before dispatch, so Posts already shows it while the dispatch is still
    // inside a modal loop.
    m_posts.push_back({ message.record(), message.lParam() });
    if (m_view)
        DispatchTaskSignal(*m_view, message.wParam(), message.lParam());
    // Counted only after the dispatch returns, so Handled lags behind Posts while a modal loop
    // runs.
    ++m_handled;
    return true;
}

bool ProcessEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        // The condition is checked before the time. Each pass processes events for up to 10 ms, so
        // a time-out can overrun by about that much.
        if (clock.elapsed() > timeout.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}
