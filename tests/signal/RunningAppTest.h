#pragma once

#include "TaskSignalSink.h"

#include "app/CTarvoApp.h"
#include "frame/CMainFrame.h"
#include "inprocess/InProcessBoard.h"
#include "platform/MessageBox.h"
#include "res/Strings.h"
#include "signal/ReConnectDialog.h"
#include "signal/SignalThread.h"
#include "view/CTarvoView.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>
#include <vector>

inline constexpr auto kWait = std::chrono::seconds(10);

// The application as it runs, on the in-process board: started by hand, its
// window shown, its receiver waiting. The receiver posts to a sink that
// dispatches to the view, as the view itself does, so that the recovery runs
// exactly as it does in the program, and the tests learn when a dispatch
// (with its modal loops) has returned.
class RunningAppTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_settings.isValid() && m_runtime.isValid());
        qputenv("TARVO2_REGISTRY_DIR", m_settings.path().toUtf8());
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toUtf8());
        ReConnectDialog::SetTickInterval(std::chrono::milliseconds(1));

        const char* argv[] = { "tarvo2" };
        ASSERT_TRUE(app.InitInstance(1, argv));
        ASSERT_NE(app.m_pView, nullptr);
        StopSignalThread();
        g_SignalThread = SignalThreadBlock {};
        sink = std::make_unique<TaskSignalSink>(app.m_pView);
        ASSERT_EQ(StartSignalThread(app.m_nBoardNo, sink.get()), 0);
        ASSERT_TRUE(board.WaitForReceivers(1, kWait));
        oldMain = app.m_hDevice;
        oldSignal = g_SignalThread.hDevice;
        board.ClearCalls();
    }

    void TearDown() override
    {
        app.ExitInstance();
        ReConnectDialog::SetTickInterval(std::chrono::milliseconds(100));
    }

    // Takes the board down and lets the program handle it to the end,
    // including a close it requested.
    void GoDownAndRecover(
        std::function<platform::MessageAnswer(const platform::MessageRecord&)> answer)
    {
        platform::ScopedMessageResponder responder([&](const platform::MessageRecord& box) {
            boxes.push_back(box);
            return answer(box);
        });
        board.SetDown(true);
        ASSERT_TRUE(ProcessEventsUntil([&] { return sink->Handled() == 1; }, kWait));
        QCoreApplication::processEvents();
        EXPECT_EQ(sink->Posts().at(0).lParam, TASKSIGNAL_SYSTEMDOWN);
    }

    static bool IsAskReconnect(const platform::MessageRecord& box)
    {
        return box.text == res::LoadString(156) && box.icon == platform::MessageIcon::Question
            && box.buttons == platform::MessageButtons::YesNo;
    }
    bool Closed() const { return app.MainFrame() == nullptr || !app.MainFrame()->isVisible(); }
    int MainOpens() const
    {
        int opens = 0;
        for (const auto& call : board.CallsOf(kmsim::Op::OpenIPDev))
            opens += call.args.at(1) == KM_OPEN_MAIN ? 1 : 0;
        return opens;
    }
    bool Logged(const std::string& text) const
    {
        for (const auto& call : board.Calls()) {
            if (call.Text() == text)
                return true;
        }
        return false;
    }
    // The receiver was started again on its own handle and posts to the view.
    void ExpectReceiverRestarted()
    {
        EXPECT_TRUE(g_SignalThread.hThread);
        EXPECT_EQ(g_SignalThread.hWnd, app.m_pView);
        EXPECT_GT(g_SignalThread.hDevice, 0);
        EXPECT_NE(g_SignalThread.hDevice, oldSignal);
        EXPECT_TRUE(board.WaitForReceivers(1, kWait));
    }

    QTemporaryDir m_settings;
    QTemporaryDir m_runtime;
    InProcessBoard board;
    ScopedDevice device { board };
    CTarvoApp app;
    std::unique_ptr<TaskSignalSink> sink;
    int32_t oldMain = 0;
    int32_t oldSignal = 0;
    std::vector<platform::MessageRecord> boxes;
};
