#pragma once

#include "signal/TaskSignalMessage.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <vector>

class CTarvoView;

// Stands where the view receives WM_TASKSIGNAL: keeps what each post carried
// and, given a view, hands it to the dispatch as the view does.
class TaskSignalSink final : public QObject {
public:
    struct Post {
        TaskSignalRecord record;
        intptr_t lParam;
    };

    explicit TaskSignalSink(CTarvoView* dispatchTo = nullptr)
        : m_view(dispatchTo)
    {
    }

    const std::vector<Post>& Posts() const { return m_posts; }
    // Posts whose dispatch has returned (it may run modal loops meanwhile).
    size_t Handled() const { return m_handled; }

protected:
    bool event(QEvent* event) override;

private:
    CTarvoView* m_view;
    std::vector<Post> m_posts;
    size_t m_handled = 0;
};

// Runs the GUI thread's event loop until `done` holds; false on time-out.
bool ProcessEventsUntil(const std::function<bool()>& done,
    std::chrono::milliseconds timeout = std::chrono::seconds(10));
