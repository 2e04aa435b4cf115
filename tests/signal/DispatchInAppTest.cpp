/*
 * Runs task signals through the running application from RunningAppTest and checks the order of
 * board calls. For command 0, the image fetch comes first, then the BMP save when auto-save is on,
 * then the answer on the main handle. For command 1, the answer comes before the frame's close
 * cancels the receiver.
 */
#include "RunningAppTest.h"

#include <QDir>
#include <QFileInfo>

#include <cstring>

using kmsim::Op;

namespace {

using DispatchInAppTest = RunningAppTest;

// Command 0: the image is shown, then auto-saved when that is on, then the
// board is answered.
TEST_F(DispatchInAppTest, ShowsThenAutoSavesThenAnswers)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    std::strncpy(app.m_szBmpDir, folder.path().toUtf8().constData(), sizeof app.m_szBmpDir - 1);
    std::strcpy(app.m_szBmpFile, "sig");
    app.m_nBmpMNum = 99;
    app.m_nBmpCNum = 0;

    const int32_t image = board.AddImage(kmsim::ImagePixels::Colour(64, 48));
    ASSERT_GT(image, 0);
    // An m_nBmpSave of 0 means auto-save is on and 1 means off, as the trace text shows.
    for (int32_t bmpSave : { 1, 0 }) {
        SCOPED_TRACE(bmpSave == 0 ? "auto-save on" : "auto-save off");
        app.m_nBmpSave = bmpSave;
        board.ClearCalls();
        // The handled count is taken first so the wait below stops after exactly one more signal.
        const size_t handled = sink->Handled();

        const int32_t signalNo = board.Raise(0, image);
        ASSERT_GT(signalNo, 0);
        ASSERT_TRUE(ProcessEventsUntil([&] { return sink->Handled() == handled + 1; }, kWait));
        const auto answer = board.WaitAnswer(signalNo, kWait);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->result, 0);
        EXPECT_EQ(answer->code, 0);
        EXPECT_EQ(app.m_pView->m_nShownImage, image);

        // IndexOf gives the position of a call in the board's log, or -1 when it is absent.
        const int fetch = board.IndexOf(Op::CreateBMPImgObject);
        const int save = board.IndexOf(Op::SaveBMPFileEX);
        const int respond = board.IndexOf(Op::SignalRespons);
        ASSERT_GE(fetch, 0);
        ASSERT_GT(respond, fetch);
        if (bmpSave == 0) {
            EXPECT_GT(save, fetch);
            EXPECT_LT(save, respond);
            // The saved file must appear in the folder set above, named from m_szBmpFile.
            EXPECT_TRUE(QFileInfo::exists(QDir(folder.path()).filePath("sig0000.bmp")));
        } else {
            EXPECT_EQ(save, -1);
        }
        // The first argument of the respond call is the handle that answered.
        EXPECT_EQ(board.Calls()[size_t(respond)].args.at(0), app.m_hDevice)
            << "answered on the main handle";
    }
}

TEST_F(DispatchInAppTest, CloseCommandIsAnsweredBeforeTheWindowCloses)
{
    const int32_t signalNo = board.Raise(1, 0);
    ASSERT_GT(signalNo, 0);
    ASSERT_TRUE(ProcessEventsUntil([&] { return sink->Handled() == 1; }, kWait));
    const auto answer = board.WaitAnswer(signalNo, kWait);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->result, 0);
    EXPECT_EQ(answer->code, 0);

    ASSERT_TRUE(ProcessEventsUntil([&] { return Closed(); }, kWait));
    // The frame's close stops the receiver: its cancel comes after the answer.
    EXPECT_GT(board.IndexOf(Op::CancelTaskSignal), board.IndexOf(Op::SignalRespons));
    EXPECT_FALSE(g_SignalThread.hThread);
}

} // namespace
