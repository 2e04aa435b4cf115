#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

class ReConnectDialog;

// Looks out for the reconnect dialog while a recovery runs its modal loop,
// acts on it as the user would and notes how it ended.
class ReconnectDialogWatcher final : public QObject {
public:
    enum class Action { Wait, ClickCancel, PressEsc };

    // `onTick` is called with the dialog's tick count each time the watcher looks.
    explicit ReconnectDialogWatcher(Action action, std::function<void(int)> onTick = {});

    bool Seen() const { return m_seen; }
    int TicksAtEnd() const { return m_ticksAtEnd; }
    int ProgressAtEnd() const { return m_progressAtEnd; }
    int ResultAtEnd() const { return m_resultAtEnd; }

private:
    void Look();

    Action m_action;
    std::function<void(int)> m_onTick;
    QTimer m_timer;
    bool m_seen = false;
    int m_ticksAtEnd = -1;
    int m_progressAtEnd = -1;
    int m_resultAtEnd = -1;
};
