#pragma once

#include <kmimglib.h>

#include <QEvent>

#include <cstdint>

// WM_TASKSIGNAL, posted by the receiver thread to the image view.
inline constexpr uint32_t WM_TASKSIGNAL = 32868; // WM_APP + 100
inline constexpr intptr_t TASKSIGNAL_RECEIVED = 0x200;
inline constexpr intptr_t TASKSIGNAL_SYSTEMDOWN = static_cast<int32_t>(0x80000000u);

// The message as a Qt event. It carries its own copy of the record as the
// receiver saw it when posting: the receiver fills the shared record again
// at once, so reading that one on the GUI thread could answer a signal with
// another signal's number. wParam() is the address of the copy.
//
// Threading: made on the receiver thread, posted with
// QCoreApplication::postEvent, read and destroyed on the GUI thread.
class TaskSignalMessage final : public QEvent {
public:
    static QEvent::Type EventType()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    TaskSignalMessage(const TaskSignalRecord& record, intptr_t lParam)
        : QEvent(EventType())
        , m_record(record)
        , m_lParam(lParam)
    {
    }

    uintptr_t wParam() const { return reinterpret_cast<uintptr_t>(&m_record); }
    intptr_t lParam() const { return m_lParam; }
    const TaskSignalRecord& record() const { return m_record; }

private:
    TaskSignalRecord m_record;
    intptr_t m_lParam;
};
