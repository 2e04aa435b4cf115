#pragma once

#include <QBasicTimer>
#include <QDialog>

#include <chrono>

class QProgressBar;

// The wait after a failed reopen (dialog 162): a progress bar that fills in
// 100 ticks of 100 ms, about ten seconds. Only the timer ends it with OK; the
// Cancel button and Esc end it at once with Cancel. The device is not polled
// while it runs: the caller retries once afterwards.
//
// Its modal loop keeps dispatching posted events, so task signals already
// queued are still served.
class ReConnectDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 162;
    static constexpr int kProgressId = 1033;
    static constexpr int kTicks = 100;
    enum Result { IDOK = 1, IDCANCEL = 2 };

    explicit ReConnectDialog(QWidget* parent = nullptr);
    ~ReConnectDialog() override;

    // Runs the dialog modally: IDOK when the wait ran out, IDCANCEL when the
    // user cancelled.
    int DoModal();

    int TickCount() const { return m_nCount; }
    QProgressBar* ProgressBar() const { return m_progress; }

    // The period of one tick, 100 ms. Tests shorten it so that the full wait
    // of 100 ticks takes milliseconds; GUI thread only.
    static std::chrono::milliseconds TickInterval();
    static void SetTickInterval(std::chrono::milliseconds interval);

public slots:
    void reject() override;

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void OnInitDialog();

    QProgressBar* m_progress = nullptr; // child of the dialog
    QBasicTimer m_timer;
    int m_nCount = 0;
};
