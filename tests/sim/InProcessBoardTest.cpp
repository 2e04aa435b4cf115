/*
 * Drives the in-process board through Device(), the same calls a client library makes, then checks
 * the board's call log (Calls, CallsOf, CountOf, IndexOf) and its scripted outcomes. Each blocking
 * ReciveTaskSignal runs on a std::async thread. WaitForReceivers holds the test until the board
 * holds that wait, so a raise, cancel or SetDown meets a waiting receiver instead of racing the
 * thread's start. Images enter through AddImage and are read back through the device calls or
 * straight from board memory.
 */
#include "inprocess/InProcessBoard.h"

#include "board/BmpImgObject.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include <unistd.h>

using kmsim::Op;
using namespace std::chrono_literals;

namespace {

// Shared by every receive here; it names KM_SIGNAL_CHANNEL, the channel the cancels below also
// use.
constexpr TaskSignalRequest kRequest { 0, 1, 0, 0, KM_SIGNAL_CHANNEL };

// Each channel is its own function of x and y, so a swapped row or channel breaks the memcmp
// checks; pixel (2, 1) gets 14, 13 and 3.
kmsim::ImagePixels Pattern(int32_t width, int32_t height)
{
    kmsim::ImagePixels pixels = kmsim::ImagePixels::Colour(width, height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x)
            pixels.SetRgb(x, y, uint8_t(x * 7), uint8_t(y * 13), uint8_t(x ^ y));
    }
    return pixels;
}

// Members are built in order and destroyed in reverse, so guard is made after board and gone
// before it, and Device() never refers to a destroyed board.
class InProcessBoardTest : public ::testing::Test {
protected:
    InProcessBoard board;
    ScopedDevice guard { board };
};

TEST_F(InProcessBoardTest, SignalIsReceivedAnsweredAndLogged)
{
    const int32_t main = Device().OpenIPDev(0, KM_OPEN_MAIN);
    const int32_t thread = Device().OpenIPDev(0, KM_OPEN_SIGNAL);
    ASSERT_GT(main, 0);
    ASSERT_GT(thread, 0);

    // The receive blocks until a signal comes, so it runs on its own thread and hands back both
    // the return value and the filled record.
    auto received = std::async(std::launch::async, [&] {
        TaskSignalRecord record {};
        const int32_t result = Device().ReciveTaskSignal(thread, &kRequest, &record);
        return std::make_pair(result, record);
    });
    // Raising before the wait is held would make this test depend on thread timing; this waits up
    // to five seconds for one held receive.
    ASSERT_TRUE(board.WaitForReceivers(1, 5s));
    // Raise returns the signal number, which the receiver's record and the answer must both carry.
    const int32_t signalNo = board.Raise(0, 42);
    const auto [result, record] = received.get();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(record.nCount, 1);
    EXPECT_EQ(record.nSignalNo, signalNo);
    EXPECT_EQ(record.nCommand, 0);
    EXPECT_EQ(record.nParam, 42);

    const int32_t code = -7;
    // The answer goes through the main handle, not the signal handle that received the signal.
    ASSERT_EQ(Device().SignalRespons(main, signalNo, -1, &code, 1), 0);
    // Empty if no answer comes within a second.
    const auto answer = board.WaitAnswer(signalNo, 1s);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->result, -1);
    EXPECT_EQ(answer->code, -7);

    const auto responses = board.CallsOf(Op::SignalRespons);
    ASSERT_EQ(responses.size(), 1u);
    // The log keeps the code's value, -7, not the pointer it was passed through.
    EXPECT_EQ(responses[0].args, (std::vector<int64_t> { main, signalNo, -1, -7, 1 }));
    EXPECT_EQ(board.CountOf(Op::CloseIPDev), 0);
    // IndexOf gives positions in the call log, so the open must be logged before the response.
    EXPECT_LT(board.IndexOf(Op::OpenIPDev), board.IndexOf(Op::SignalRespons));
}

TEST_F(InProcessBoardTest, CancelAndDownEndPendingWaits)
{
    const int32_t thread = Device().OpenIPDev(0, KM_OPEN_SIGNAL);
    const auto wait = [&] {
        return std::async(std::launch::async, [&] {
            TaskSignalRecord record {};
            Device().ReciveTaskSignal(thread, &kRequest, &record);
            return record;
        });
    };
    auto cancelled = wait();
    ASSERT_TRUE(board.WaitForReceivers(1, 5s));
    // The wait is already held here, so the cancel ends a live wait.
    ASSERT_EQ(Device().CancelTaskSignal(thread, KM_SIGNAL_CHANNEL, 0), 0);
    EXPECT_EQ(cancelled.get().nCancel, 1);

    // A cancel that comes before the wait still ends it.
    ASSERT_EQ(Device().CancelTaskSignal(thread, KM_SIGNAL_CHANNEL, 0), 0);
    EXPECT_EQ(wait().get().nCancel, 1);

    auto down = wait();
    ASSERT_TRUE(board.WaitForReceivers(1, 5s));
    // Going down ends the held wait with nDown set and no signal, and refuses opens with
    // KMERR_SYSTEM_START until the board is up again.
    board.SetDown(true);
    const TaskSignalRecord record = down.get();
    EXPECT_EQ(record.nDown, 1);
    EXPECT_EQ(record.nCount, 0);
    EXPECT_EQ(Device().OpenIPDev(0, KM_OPEN_MAIN), 0);
    EXPECT_EQ(Device().GetIPLastError(), KMERR_SYSTEM_START);
    board.SetDown(false);
    EXPECT_GT(Device().OpenIPDev(0, KM_OPEN_MAIN), 0);
}

TEST_F(InProcessBoardTest, ScriptedResultsAndFailures)
{
    // The next two OpenIPDev calls fail with KMERR_NO_DRIVER and the third works; the next
    // enumeration reports 3, and the one after reports the board's own count, 1.
    board.FailNext(Op::OpenIPDev, KMERR_NO_DRIVER, 2);
    board.ReturnNext(Op::EnumAttachIPDev, 3);
    EXPECT_EQ(Device().OpenIPDev(0, KM_OPEN_MAIN), 0);
    EXPECT_EQ(Device().GetIPLastError(), KMERR_NO_DRIVER);
    EXPECT_EQ(Device().OpenIPDev(0, KM_OPEN_MAIN), 0);
    EXPECT_GT(Device().OpenIPDev(0, KM_OPEN_MAIN), 0);
    int32_t boards[KM_MAX_BOARDS] {};
    EXPECT_EQ(Device().EnumAttachIPDev(boards), 3);
    EXPECT_EQ(Device().EnumAttachIPDev(boards), 1);

    // The error is kept per thread.
    std::thread([&] { EXPECT_EQ(Device().GetIPLastError(), KMERR_NONE); }).join();
    // Clears only this thread's error.
    Device().ClearIPError();
    EXPECT_EQ(Device().GetIPLastError(), KMERR_NONE);
    // The first call was failed by the script, yet it still heads the log, written as the call's
    // name and its arguments in decimal.
    EXPECT_EQ(board.Calls().front().Text(), "OpenIPDev(0,256)");
}

TEST(InProcessBoardBoards, AttachesTheGivenBoards)
{
    // Only boards 2 and 5 are attached, so opening board 0 fails with KMERR_PARAMETER while board
    // 5 opens.
    InProcessBoard board({ 2, 5 });
    int32_t boards[KM_MAX_BOARDS] {};
    ASSERT_EQ(board.EnumAttachIPDev(boards), 2);
    EXPECT_EQ(boards[0], 2);
    EXPECT_EQ(boards[1], 5);
    EXPECT_EQ(board.OpenIPDev(0, KM_OPEN_MAIN), 0);
    EXPECT_EQ(board.GetIPLastError(), KMERR_PARAMETER);
    EXPECT_GT(board.OpenIPDev(5, KM_OPEN_MAIN), 0);
}

TEST_F(InProcessBoardTest, ImageReadsBackPixelExactAndSurvivesSaveAndLoad)
{
    const int32_t main = Device().OpenIPDev(0, KM_OPEN_MAIN);
    const kmsim::ImagePixels pixels = Pattern(5, 3);
    // AddImage returns the image number used by the device calls below.
    const int32_t image = board.AddImage(pixels);
    ASSERT_GT(image, 0);

    ImgTableEntry entry {};
    ASSERT_EQ(Device().ReadImgTable(main, image, &entry), 0);
    EXPECT_EQ(entry.nWidth, 5);
    EXPECT_EQ(entry.nHeight, 3);

    KmBmpImgObject* object = nullptr;
    const KmRect rect { 0, 0, 5, 3 };
    // Here the rectangle's right and bottom equal the width and height, 5 and 3.
    ASSERT_EQ(Device().CreateBMPImgObject(main, &object, image, &rect, 1), 0);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(Device().GetBMPImgInfoEntry(object)->bmiHeader.biBitCount, 24);
    // The object's bits match the ImagePixels layout byte for byte.
    EXPECT_EQ(
        std::memcmp(Device().GetBMPImgBitsEntry(object), pixels.bits.data(), pixels.bits.size()),
        0);
    EXPECT_EQ(Device().DeleteBMPImgObject(object), 0);
    EXPECT_NE(Device().DeleteBMPImgObject(object), 0); // a second delete is refused

    // A directory named after the process id keeps test processes that run side by side apart.
    const auto dir = std::filesystem::temp_directory_path()
        / ("kmsim-inprocess-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "saved.bmp").string();
    // SaveBMPFileEX takes inclusive corners, so 0..4 by 0..2 covers all 5 x 3 pixels.
    const KmRect all { 0, 0, 4, 2 };
    ASSERT_EQ(Device().SaveBMPFileEX(main, image, path.c_str(), &all, 0), 0);

    // A newly allocated colour image is 1600 x 1024; loading the file resizes it to the file's 5 x
    // 3.
    const int32_t loaded = Device().AllocCYUVImg(main, KM_ALLOC_COLOR_IMAGE);
    ASSERT_GT(loaded, 0);
    ASSERT_EQ(Device().ReadImgTable(main, loaded, &entry), 0);
    EXPECT_EQ(entry.nWidth, 1600);
    EXPECT_EQ(entry.nHeight, 1024);
    ASSERT_EQ(Device().LoadBMPFile(main, loaded, path.c_str()), 0);
    ASSERT_EQ(Device().ReadImgTable(main, loaded, &entry), 0);
    EXPECT_EQ(entry.nWidth, 5);
    EXPECT_EQ(entry.nHeight, 3);
    // Reads board memory directly, so the check does not go through the device calls.
    const auto memory = board.BoardAt(0).ImageMemory(loaded);
    EXPECT_EQ(std::memcmp(memory->bits(), pixels.bits.data(), pixels.bits.size()), 0);
    // The log records the path that LoadBMPFile was given.
    EXPECT_EQ(board.CallsOf(Op::LoadBMPFile).at(0).path, path);
    std::filesystem::remove_all(dir);
}

} // namespace
