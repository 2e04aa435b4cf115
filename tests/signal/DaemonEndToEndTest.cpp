// The signal link through the real unit: kmsimd, the client library and the
// board control, with the application's own view receiving the posts.
#include "ReconnectDialogWatcher.h"
#include "TaskSignalSink.h"

#include "app/CTarvoApp.h"
#include "control/BoardControl.h"
#include "frame/CMainFrame.h"
#include "platform/MessageBox.h"
#include "res/Strings.h"
#include "signal/ReConnectDialog.h"
#include "signal/SignalThread.h"
#include "testing/DaemonProcess.h"
#include "view/CTarvoView.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>
#include <vector>

using kmsim::RaiseResult;
using platform::MessageAnswer;
using platform::MessageRecord;

namespace {

constexpr auto kWait = std::chrono::seconds(30);

bool Ready(const kmsim::BoardControl::Pending& pending)
{
    return pending.answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

class DaemonEndToEndTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(unit.Running()) << unit.Error();
        ASSERT_TRUE(m_settings.isValid() && m_runtime.isValid());
        qputenv("TARVO2_REGISTRY_DIR", m_settings.path().toUtf8());
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toUtf8());
        ReConnectDialog::SetTickInterval(std::chrono::milliseconds(1));
        control = kmsim::BoardControl::Connect();
        ASSERT_TRUE(control);

        const char* argv[] = { "tarvo2" };
        ASSERT_TRUE(app.InitInstance(1, argv));
        ASSERT_NE(app.m_pView, nullptr);
        ASSERT_TRUE(g_SignalThread.hThread) << "the view's first update starts the receiver";
    }

    void TearDown() override
    {
        app.ExitInstance();
        ReConnectDialog::SetTickInterval(std::chrono::milliseconds(100));
    }

    // Raises and runs the program until the board has its answer.
    RaiseResult RaiseAndServe(int32_t command, int32_t param)
    {
        kmsim::BoardControl::Pending pending;
        EXPECT_EQ(control->RaiseAsync(0, command, param, pending), 0u);
        if (!pending.answer.valid())
            return {};
        EXPECT_TRUE(ProcessEventsUntil([&] { return Ready(pending); }, kWait));
        return Ready(pending) ? pending.answer.get() : RaiseResult {};
    }

    kmsim::DaemonProcess unit { { 0 } };
    QTemporaryDir m_settings;
    QTemporaryDir m_runtime;
    std::unique_ptr<kmsim::BoardControl> control;
    CTarvoApp app;
};

TEST_F(DaemonEndToEndTest, StormOfSignalsIsAnsweredOnceEachWithItsOwnNumberAndResult)
{
    constexpr int kSignals = 10000;
    int32_t image = 0;
    ASSERT_EQ(control->AddImage(0, kmsim::ImagePixels::Colour(64, 48), image), 0u);

    // Mostly checks whose result depends on the signal, with an image to
    // show now and then and one the board does not hold.
    struct Raised {
        int32_t command, param, result;
        kmsim::BoardControl::Pending pending;
    };
    std::vector<Raised> raised(kSignals);
    for (int i = 0; i < kSignals; ++i) {
        Raised& r = raised[size_t(i)];
        if (i % 1000 == 0)
            r = { 0, image, 0, {} };
        else if (i % 1000 == 500)
            r = { 0, image + 1000, -1, {} };
        else
            r = { 2, i % 3 == 0 ? 1 : 0, i % 3 == 0 ? 0 : -1, {} };
        ASSERT_EQ(control->RaiseAsync(0, r.command, r.param, r.pending), 0u);
    }
    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return Ready(raised.back().pending); }, std::chrono::seconds(120)));
    ASSERT_TRUE(ProcessEventsUntil(
        [&] {
            return std::all_of(
                raised.begin(), raised.end(), [](const Raised& r) { return Ready(r.pending); });
        },
        kWait));

    for (int i = 0; i < kSignals; ++i) {
        const Raised& r = raised[size_t(i)];
        const RaiseResult answer = r.pending.answer.get();
        ASSERT_EQ(answer.outcome, RaiseResult::Outcome::Answered) << i;
        ASSERT_EQ(answer.signalNo, r.pending.signalNo) << i;
        ASSERT_EQ(answer.result, r.result) << "signal " << answer.signalNo;
        // A failed display sends the library's error as it stands after the
        // fetch has cleared it, so only a success fixes the code.
        if (r.result == 0) {
            ASSERT_EQ(answer.code, 0) << i;
        }
    }
    std::vector<kmsim::BoardStatus> status;
    ASSERT_EQ(control->Status(status), 0u);
    ASSERT_FALSE(status.empty());
    EXPECT_EQ(status[0].unanswered, 0);
    EXPECT_EQ(status[0].queuedSignals, 0);
    EXPECT_EQ(app.m_pView->m_nShownImage, image);
}

// Down, the user agrees, the first open fails, the board comes back during
// the wait, the retry opens it, and the next image is shown and answered.
TEST_F(DaemonEndToEndTest, RecoversFromSystemDownAndShowsTheNextImage)
{
    int32_t image = 0;
    ASSERT_EQ(control->AddImage(0, kmsim::ImagePixels::Colour(320, 240), image), 0u);
    const int32_t oldMain = app.m_hDevice;

    std::vector<MessageRecord> boxes;
    platform::ScopedMessageResponder responder([&](const MessageRecord& box) {
        boxes.push_back(box);
        return box.text == res::LoadString(156) ? MessageAnswer::Yes : MessageAnswer::Ok;
    });
    bool upAgain = false;
    ReconnectDialogWatcher watcher(ReconnectDialogWatcher::Action::Wait, [&](int tick) {
        if (tick >= 20 && !upAgain) {
            upAgain = true;
            EXPECT_EQ(control->SetDown(0, false), 0u);
        }
    });

    ASSERT_EQ(control->SetDown(0, true), 0u);
    ASSERT_TRUE(ProcessEventsUntil([&] { return watcher.TicksAtEnd() >= 0; }, kWait));
    ASSERT_TRUE(ProcessEventsUntil([&] { return app.m_bBoardDown == 0; }, kWait));

    ASSERT_EQ(boxes.size(), 1u) << "only the question";
    EXPECT_EQ(watcher.TicksAtEnd(), 100);
    EXPECT_GT(app.m_hDevice, 0);
    EXPECT_NE(app.m_hDevice, oldMain);
    EXPECT_TRUE(g_SignalThread.hThread);

    // The image was put into memory before the board went down: the board
    // keeps it across a system-down or not; either way the answer follows
    // the display.
    std::vector<kmsim::ImageInfo> images;
    ASSERT_EQ(control->ListImages(0, images), 0u);
    if (images.empty())
        ASSERT_EQ(control->AddImage(0, kmsim::ImagePixels::Colour(320, 240), image), 0u);
    else
        image = images.front().number;

    const RaiseResult answer = RaiseAndServe(0, image);
    ASSERT_EQ(answer.outcome, RaiseResult::Outcome::Answered);
    EXPECT_EQ(answer.result, 0);
    EXPECT_EQ(answer.code, 0);
    EXPECT_EQ(app.m_pView->m_nShownImage, image);
    EXPECT_EQ(app.m_pView->m_bImageShown, 1);
    EXPECT_TRUE(app.MainFrame()->isVisible());
}

} // namespace
