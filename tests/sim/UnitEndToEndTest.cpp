// The device library end to end: libkmimglib.so against a real kmsimd
// started in a temporary socket directory.

#include "board/ImagePixels.h"
#include "control/BoardControl.h"
#include "ipc/Socket.h"
#include "testing/DaemonProcess.h"

#include <kmimglib.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>

#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Shared by every receive; it names KM_SIGNAL_CHANNEL, the channel the cancels also use.
constexpr TaskSignalRequest kRequest { 0, 1, 0, 0, KM_SIGNAL_CHANNEL };

// Pairs the receive's return value with the record it filled.
struct Wait {
    int32_t result = -1;
    TaskSignalRecord record {};
};

// The handle is captured by value, so the thread never reads a variable of the caller that may
// already be gone.
std::future<Wait> StartWait(int32_t handle)
{
    return std::async(std::launch::async, [handle] {
        Wait wait;
        wait.result = ReciveTaskSignal(handle, &kRequest, &wait.record);
        return wait;
    });
}

// 24 bits gives a colour image and any other count gives grey; pixel (2, 1) is 11, 11, 6 in colour
// and 13 in grey.
kmsim::ImagePixels Pattern(int32_t width, int32_t height, int32_t bitCount)
{
    kmsim::ImagePixels pixels = bitCount == 24 ? kmsim::ImagePixels::Colour(width, height)
                                               : kmsim::ImagePixels::Grey(width, height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            if (bitCount == 24)
                pixels.SetRgb(x, y, uint8_t(x * 5 + y), uint8_t(y * 11), uint8_t(x ^ (y << 2)));
            else
                pixels.SetGrey(x, y, uint8_t(x * 3 + y * 7));
        }
    }
    return pixels;
}

// The whole file as bytes, for exact comparison; a file that cannot be opened reads as an empty
// string.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test gets its own daemon, a control connection to it, and a main handle on board 0. A
// failed ASSERT in SetUp ends the test before its body runs.
class UnitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(unit.Running()) << unit.Error();
        control = kmsim::BoardControl::Connect();
        ASSERT_TRUE(control);
        main = OpenIPDev(0, KM_OPEN_MAIN);
        ASSERT_GT(main, 0) << std::hex << GetIPLastError();
        // Test files go under the daemon's temporary socket directory.
        dir = fs::path(unit.SocketDir()) / "files";
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        // Closed only if SetUp got as far as opening it.
        if (main > 0)
            CloseIPDev(main);
    }

    // The daemon serves boards 0 and 2; as the first member it is started before SetUp runs.
    kmsim::DaemonProcess unit { { 0, 2 } };
    std::unique_ptr<kmsim::BoardControl> control;
    int32_t main = 0;
    fs::path dir;
};

TEST(UnitWithoutDaemon, EnumerationAndOpenReportTheDriverMissing)
{
    kmsim::DaemonProcess unit;
    ASSERT_TRUE(unit.Running()) << unit.Error();
    // Stopped before any call, so the library finds no daemon to reach.
    unit.Stop();
    int32_t boards[KM_MAX_BOARDS] {};
    EXPECT_EQ(EnumAttachIPDev(boards), 0);
    EXPECT_EQ(GetIPLastError(), KMERR_NO_DRIVER);
    EXPECT_EQ(OpenIPDev(0, KM_OPEN_MAIN), 0);
    EXPECT_EQ(GetIPLastError(), KMERR_NO_DRIVER);
}

TEST_F(UnitTest, EnumeratesOpensAndCloses)
{
    int32_t boards[KM_MAX_BOARDS] {};
    // Exactly the two boards the daemon was started with, in order.
    ASSERT_EQ(EnumAttachIPDev(boards), 2);
    EXPECT_EQ(boards[0], 0);
    EXPECT_EQ(boards[1], 2);

    const int32_t other = OpenIPDev(2, KM_OPEN_SIGNAL);
    EXPECT_GT(other, 0);
    EXPECT_NE(other, main);
    EXPECT_EQ(CloseIPDev(other), 0);
    // A second close of the same handle is refused with KMERR_PARAMETER.
    EXPECT_NE(CloseIPDev(other), 0);
    EXPECT_EQ(GetIPLastError(), KMERR_PARAMETER);

    const struct {
        int32_t board;
        uint32_t flags;
    } refused[] = { { 1, KM_OPEN_MAIN }, { 16, KM_OPEN_MAIN }, { -1, KM_OPEN_MAIN }, { 0, 7 } };
    for (const auto& open : refused) {
        // Without this, a case could pass on the error left by the case before it.
        ClearIPError();
        EXPECT_EQ(OpenIPDev(open.board, open.flags), 0) << open.board;
        EXPECT_EQ(GetIPLastError(), KMERR_PARAMETER) << open.board;
    }
    // Errors are kept per thread.
    std::thread([] { EXPECT_EQ(GetIPLastError(), KMERR_NONE); }).join();

    int32_t out = -5;
    // The tool setting shows up in the daemon's status, read over the control connection.
    EXPECT_EQ(SetConfigType(main, KM_CONFIG_TOOL, KM_TOOL_ON, 0, 0, &out), 0);
    std::vector<kmsim::BoardStatus> status;
    ASSERT_EQ(control->Status(status), 0u);
    EXPECT_EQ(status.at(0).tool, KM_TOOL_ON);
    // Only main is still open, since other was closed above.
    EXPECT_EQ(status.at(0).handles, 1);
}

TEST_F(UnitTest, RaisedSignalIsReceivedAndItsAnswerReturnsToTheRaiser)
{
    const int32_t thread = OpenIPDev(0, KM_OPEN_SIGNAL);
    ASSERT_GT(thread, 0);
    int32_t out = 0;
    ASSERT_EQ(ResetTaskSignal(thread, KM_SIGNAL_CHANNEL, 0, &out), 0);

    auto wait = StartWait(thread);
    kmsim::BoardControl::Pending pending;
    // RaiseAsync returns at once with the signal number filled in; the answer arrives later
    // through pending.answer.
    ASSERT_EQ(control->RaiseAsync(0, 0, 17, pending), 0u);
    const Wait received = wait.get();
    ASSERT_EQ(received.result, 0);
    EXPECT_EQ(received.record.nCount, 1);
    EXPECT_EQ(received.record.nSignalNo, pending.signalNo);
    EXPECT_EQ(received.record.nCommand, 0);
    EXPECT_EQ(received.record.nParam, 17);
    EXPECT_EQ(received.record.nDown, 0);
    EXPECT_EQ(received.record.nCancel, 0);

    const int32_t code = 0x55;
    // The answer goes through the main handle, and the raiser sees its result and code.
    ASSERT_EQ(SignalRespons(main, received.record.nSignalNo, -1, &code, 1), 0);
    ASSERT_EQ(pending.answer.wait_for(5s), std::future_status::ready);
    const kmsim::RaiseResult answer = pending.answer.get();
    EXPECT_EQ(answer.outcome, kmsim::RaiseResult::Outcome::Answered);
    EXPECT_EQ(answer.result, -1);
    EXPECT_EQ(answer.code, 0x55);
    // Every signal is answered once.
    EXPECT_NE(SignalRespons(main, received.record.nSignalNo, 0, &code, 1), 0);

    // Signals raised while nobody waits are queued, in order.
    kmsim::BoardControl::Pending first;
    kmsim::BoardControl::Pending second;
    // Raised while no receive waits, both signals are queued.
    ASSERT_EQ(control->RaiseAsync(0, 2, 1, first), 0u);
    ASSERT_EQ(control->RaiseAsync(0, 1, 2, second), 0u);
    // Signal numbers grow, and each later receive takes the oldest queued signal first.
    EXPECT_GT(second.signalNo, first.signalNo);
    EXPECT_EQ(StartWait(thread).get().record.nSignalNo, first.signalNo);
    EXPECT_EQ(StartWait(thread).get().record.nSignalNo, second.signalNo);
    CloseIPDev(thread);
}

TEST_F(UnitTest, CancelFromAnotherThreadEndsThePendingWait)
{
    const int32_t thread = OpenIPDev(0, KM_OPEN_SIGNAL);
    auto wait = StartWait(thread);
    // The cancel must meet a wait the unit holds, not the one still on its way.
    ASSERT_TRUE(control->WaitForReceivers(0, 1, 30s));
    // Still blocked: nothing has ended the wait yet.
    EXPECT_EQ(wait.wait_for(0ms), std::future_status::timeout);
    ASSERT_EQ(CancelTaskSignal(thread, KM_SIGNAL_CHANNEL, 0), 0);
    ASSERT_EQ(wait.wait_for(5s), std::future_status::ready);
    const Wait cancelled = wait.get();
    EXPECT_EQ(cancelled.result, 0);
    // A cancelled wait returns 0 but carries no signal.
    EXPECT_NE(cancelled.record.nCancel, 0);
    EXPECT_EQ(cancelled.record.nCount, 0);
    EXPECT_EQ(CloseIPDev(thread), 0);
}

TEST_F(UnitTest, BoardDownEndsWaitsAndRefusesOpensUntilUp)
{
    const int32_t thread = OpenIPDev(0, KM_OPEN_SIGNAL);
    auto wait = StartWait(thread);
    kmsim::BoardControl::Pending unanswered;
    ASSERT_EQ(control->RaiseAsync(0, 5, 5, unanswered), 0u);
    const Wait first = wait.get(); // takes the signal, answers nothing
    ASSERT_EQ(first.record.nCount, 1);

    wait = StartWait(thread);
    ASSERT_TRUE(control->WaitForReceivers(0, 1, 30s)); // a pending wait, not a refused one
    ASSERT_EQ(control->SetDown(0, true), 0u);
    const Wait down = wait.get();
    EXPECT_EQ(down.result, 0);
    EXPECT_NE(down.record.nDown, 0);
    EXPECT_EQ(down.record.nCount, 0);
    // Going down also settles the raise that was taken but never answered.
    EXPECT_EQ(unanswered.answer.get().outcome, kmsim::RaiseResult::Outcome::BoardDown);

    EXPECT_EQ(OpenIPDev(0, KM_OPEN_MAIN), 0);
    EXPECT_EQ(GetIPLastError(), KMERR_SYSTEM_START);
    EXPECT_GT(OpenIPDev(2, KM_OPEN_MAIN), 0); // other boards stay up
    kmsim::RaiseResult result;
    // A synchronous raise returns the refusal as its error, while RaiseQuietly reports it in the
    // result's outcome and error fields.
    EXPECT_EQ(control->Raise(0, 0, 1, 1s, result), KMERR_SYSTEM_START);
    const kmsim::RaiseResult quiet = control->RaiseQuietly(0, 0, 1).get();
    EXPECT_EQ(quiet.outcome, kmsim::RaiseResult::Outcome::Refused);
    EXPECT_EQ(quiet.error, KMERR_SYSTEM_START);

    ASSERT_EQ(control->SetDown(0, false), 0u);
    const int32_t again = OpenIPDev(0, KM_OPEN_MAIN);
    EXPECT_GT(again, 0);
    CloseIPDev(again);
    CloseIPDev(thread);
}

TEST_F(UnitTest, InjectedFaultsFailTheNextCallsWithTheirCode)
{
    // The next two allocations fail with KMERR_MEMORY, and the third allocates.
    ASSERT_EQ(control->InjectFault(0, kmsim::Op::AllocCYUVImg, KMERR_MEMORY, 2), 0u);
    EXPECT_EQ(AllocCYUVImg(main, KM_ALLOC_COLOR_IMAGE), 0);
    EXPECT_EQ(GetIPLastError(), KMERR_MEMORY);
    EXPECT_EQ(AllocCYUVImg(main, KM_ALLOC_COLOR_IMAGE), 0);
    const int32_t image = AllocCYUVImg(main, KM_ALLOC_COLOR_IMAGE);
    EXPECT_GT(image, 0);

    // The board tool injects the same way.
    const std::string command = kmsim::DaemonProcess::ToolPath() + " fail OpenIPDev 0x20108";
    // The tool is given the error code as a number on its command line; the next open must fail
    // with KMERR_DRIVER.
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(OpenIPDev(0, KM_OPEN_MAIN), 0);
    EXPECT_EQ(GetIPLastError(), KMERR_DRIVER);

    // A receive that the daemon fails ends with a nonzero result instead of blocking.
    ASSERT_EQ(control->InjectFault(0, kmsim::Op::ReciveTaskSignal, KMERR_DRIVER), 0u);
    const int32_t thread = OpenIPDev(0, KM_OPEN_SIGNAL);
    const Wait failed = StartWait(thread).get();
    EXPECT_NE(failed.result, 0);
    CloseIPDev(thread);
}

TEST_F(UnitTest, ImagesReadBackPixelExact)
{
    for (const int32_t bitCount : { 24, 8 }) {
        SCOPED_TRACE(bitCount);
        const kmsim::ImagePixels pixels = Pattern(7, 5, bitCount);
        int32_t image = 0;
        // The last argument is read back below as nSaveFlag.
        ASSERT_EQ(control->AddImage(0, pixels, image, 1), 0u);

        ImgTableEntry entry {};
        ASSERT_EQ(ReadImgTable(main, image, &entry), 0);
        EXPECT_EQ(entry.nWidth, 7);
        EXPECT_EQ(entry.nHeight, 5);
        EXPECT_EQ(entry.nSaveFlag, 1);

        KmBmpImgObject* object = nullptr;
        // The rectangle's right and bottom equal the image's width and height.
        const KmRect rect { 0, 0, entry.nWidth, entry.nHeight };
        ASSERT_EQ(CreateBMPImgObject(main, &object, image, &rect, 1), 0);
        ASSERT_NE(object, nullptr);
        const DibInfo* info = GetBMPImgInfoEntry(object);
        EXPECT_EQ(info->bmiHeader.biWidth, 7);
        EXPECT_EQ(info->bmiHeader.biHeight, 5);
        EXPECT_EQ(info->bmiHeader.biBitCount, bitCount);
        // An 8-bit image carries a grey palette, so entry 200 is 200 in each channel.
        if (bitCount == 8) {
            EXPECT_EQ(info->bmiColors[200].rgbRed, 200);
            EXPECT_EQ(info->bmiColors[200].rgbBlue, 200);
        }
        // The bits match the ImagePixels layout byte for byte.
        EXPECT_EQ(
            std::memcmp(GetBMPImgBitsEntry(object), pixels.bits.data(), pixels.bits.size()), 0);
        EXPECT_EQ(DeleteBMPImgObject(object), 0);

        // A rectangle outside the image, and a freed image, fail.
        const KmRect tooWide { 0, 0, 8, 5 };
        EXPECT_NE(CreateBMPImgObject(main, &object, image, &tooWide, 1), 0);
        EXPECT_EQ(object, nullptr);
        ASSERT_EQ(FreeImg(main, image), 0);
        EXPECT_NE(CreateBMPImgObject(main, &object, image, &rect, 1), 0);
        EXPECT_EQ(GetIPLastError(), KMERR_PARAMETER);
        EXPECT_NE(ReadImgTable(main, image, &entry), 0);
        // A failed read leaves the entry zeroed.
        EXPECT_EQ(entry.nWidth, 0);
    }
}

TEST_F(UnitTest, SaveAndLoadRoundTrip)
{
    for (const int32_t bitCount : { 24, 8 }) {
        SCOPED_TRACE(bitCount);
        const kmsim::ImagePixels pixels = Pattern(9, 4, bitCount);
        int32_t image = 0;
        ASSERT_EQ(control->AddImage(0, pixels, image), 0u);
        const fs::path path = dir / ("round" + std::to_string(bitCount) + ".bmp");
        // Inclusive corners: 0..8 by 0..3 covers the whole 9 x 4 image.
        const KmRect all { 0, 0, 8, 3 };
        ASSERT_EQ(SaveBMPFileEX(main, image, path.c_str(), &all, 0), 0);

        // A new colour image starts at 1600 x 1024 and 24 bits; loading the file resizes it to 9 x
        // 4.
        const int32_t loaded = AllocCYUVImg(main, KM_ALLOC_COLOR_IMAGE);
        ImgTableEntry entry {};
        ASSERT_EQ(ReadImgTable(main, loaded, &entry), 0);
        EXPECT_EQ(entry.nWidth, 1600);
        EXPECT_EQ(entry.nHeight, 1024);
        EXPECT_EQ(entry.nBitCount, 24);
        ASSERT_EQ(IP_ClearImg(main, loaded), 0);
        ASSERT_EQ(LoadBMPFile(main, loaded, path.c_str()), 0);
        ASSERT_EQ(ReadImgTable(main, loaded, &entry), 0);
        EXPECT_EQ(entry.nWidth, 9);
        EXPECT_EQ(entry.nHeight, 4);

        // Saved again from the colour image, the file is the same picture.
        const fs::path again = dir / "again.bmp";
        ASSERT_EQ(SaveBMPFileEX(main, loaded, again.c_str(), &all, 0), 0);
        // For 8 bits the first file was saved from a grey image, so only the 24-bit files are
        // compared byte for byte.
        if (bitCount == 24) {
            EXPECT_EQ(ReadAll(path), ReadAll(again));
        }
        KmBmpImgObject* object = nullptr;
        const KmRect rect { 0, 0, 9, 4 };
        ASSERT_EQ(CreateBMPImgObject(main, &object, loaded, &rect, 1), 0);
        const auto* bits = static_cast<const uint8_t*>(GetBMPImgBitsEntry(object));
        for (int32_t y = 0; y < 4; ++y) {
            for (int32_t x = 0; x < 9; ++x) {
                // Rows are stored bottom-up with padded length, so picture row y is stored row 3 -
                // y.
                const uint8_t* p = bits + size_t(3 - y) * DibRowBytes(9, 24) + size_t(x) * 3;
                const uint8_t* q = pixels.Row(y) + (bitCount == 24 ? x * 3 : x);
                // Only green is compared; a grey source pixel has to come back as that grey value
                // in the green channel.
                EXPECT_EQ(p[1], q[bitCount == 24 ? 1 : 0]) << x << "," << y;
            }
        }
        DeleteBMPImgObject(object);
        FreeImg(main, loaded);
    }

    // A part of the image: the inclusive rectangle's size.
    int32_t image = 0;
    ASSERT_EQ(control->AddImage(0, Pattern(9, 4, 24), image), 0u);
    const KmRect part { 2, 1, 4, 2 };
    ASSERT_EQ(SaveBMPFileEX(main, image, (dir / "part.bmp").c_str(), &part, 1), 0);
    // Corners 2..4 by 1..2 give 3 x 2 pixels: two file headers and two padded rows, with no colour
    // table at 24 bits.
    EXPECT_EQ(fs::file_size(dir / "part.bmp"), 14u + 40u + 2u * DibRowBytes(3, 24));
}

TEST_F(UnitTest, FailedSaveLeavesTheExistingFileIntact)
{
    int32_t image = 0;
    // 300 x 300 colour pixels are far more than the 4096-byte size limit set below.
    ASSERT_EQ(control->AddImage(0, Pattern(300, 300, 24), image), 0u);
    const fs::path path = dir / "kept.bmp";
    std::ofstream(path, std::ios::binary) << "the earlier file";
    const KmRect all { 0, 0, 299, 299 };

    // Writing stops part way: the file size limit is below the picture's size.
    struct sigaction ignore { };
    struct sigaction previous { };
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previous);
    rlimit limit {};
    getrlimit(RLIMIT_FSIZE, &limit);
    const rlimit small { 4096, limit.rlim_max };
    setrlimit(RLIMIT_FSIZE, &small);
    // The error is read at once, and the limit and signal handling are put back before any check.
    const int32_t result = SaveBMPFileEX(main, image, path.c_str(), &all, 0);
    const uint32_t error = GetIPLastError();
    setrlimit(RLIMIT_FSIZE, &limit);
    sigaction(SIGXFSZ, &previous, nullptr);

    EXPECT_NE(result, 0);
    EXPECT_EQ(error, KMERR_FILE_ACCESS);
    EXPECT_EQ(ReadAll(path), "the earlier file");
    // Only kept.bmp is left, so the failed save left no other file in the directory.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    const struct {
        const char* path;
        KmRect rect;
        uint32_t error;
    } refused[] = {
        { "missing/x.bmp", all, KMERR_FILE_OPEN },
        { "kept.bmp", { 0, 0, 300, 299 }, KMERR_PARAMETER },
        { "kept.bmp", { 5, 0, 4, 299 }, KMERR_PARAMETER },
    };
    for (const auto& save : refused) {
        EXPECT_NE(SaveBMPFileEX(main, image, (dir / save.path).c_str(), &save.rect, 0), 0);
        EXPECT_EQ(GetIPLastError(), save.error) << save.path;
        EXPECT_EQ(ReadAll(path), "the earlier file");
    }
}

TEST_F(UnitTest, LoadRefusesWhatItCannotTake)
{
    const int32_t image = AllocCYUVImg(main, KM_ALLOC_COLOR_IMAGE);
    std::ofstream(dir / "text.bmp", std::ios::binary) << "BM this is not a picture at all";
    // Standard BMP header offsets: header size 40, width 2, height 1, one plane, 16 bits, and
    // compression 3, with pixels starting at byte 54.
    std::string sixteen(14 + 40 + 8, '\0'); // a 16-bit BMP with bit fields
    sixteen[0] = 'B';
    sixteen[1] = 'M';
    sixteen[14] = 40;
    sixteen[18] = 2;
    sixteen[22] = 1;
    sixteen[26] = 1;
    sixteen[28] = 16;
    sixteen[30] = 3;
    sixteen[10] = 54;
    std::ofstream(dir / "bitfields.bmp", std::ios::binary) << sixteen;
    const struct {
        const char* name;
        uint32_t error;
    } cases[] = {
        { "absent.bmp", KMERR_FILE_OPEN },
        { "text.bmp", KMERR_FILE_TYPE },
        { "bitfields.bmp", KMERR_FILE_TYPE },
        { "", KMERR_FILE_OPEN },
    };
    for (const auto& c : cases) {
        EXPECT_NE(LoadBMPFile(main, image, (dir / c.name).c_str()), 0) << c.name;
        EXPECT_EQ(GetIPLastError(), c.error) << c.name;
    }
    ImgTableEntry entry {};
    ASSERT_EQ(ReadImgTable(main, image, &entry), 0);
    EXPECT_EQ(entry.nWidth, 1600); // untouched
}

TEST_F(UnitTest, MalformedRequestsDropOnlyTheirConnection)
{
    int32_t image = 0;
    ASSERT_EQ(control->AddImage(0, Pattern(4, 4, 24), image), 0u);
    // recv returning 0 means the daemon closed this connection.
    const auto dropped = [](int fd) {
        char byte = 0;
        return recv(fd, &byte, 1, 0) == 0;
    };
    // Five bad messages: random bytes, a header claiming a 1 << 30 payload that is followed by
    // more data, the same claim followed by only 8 bytes, an Open with a 3-byte payload, and an
    // unknown type 999.
    std::vector<uint8_t> garbage(37, 0xA5);
    std::vector<uint8_t> oversize(kmsim::wire::kMaxMessage * 4, 0);
    kmsim::wire::Header header { kmsim::wire::kMagic, uint16_t(kmsim::wire::Type::Open), 0,
        1u << 30 };
    std::memcpy(oversize.data(), &header, sizeof header);
    std::vector<uint8_t> lying(sizeof header + 8, 0);
    std::memcpy(lying.data(), &header, sizeof header);
    header.length = 3; // an Open with a short payload
    std::vector<uint8_t> shortOpen(sizeof header + 3, 0);
    std::memcpy(shortOpen.data(), &header, sizeof header);
    header = { kmsim::wire::kMagic, 999, 0, 0 };
    std::vector<uint8_t> unknown(sizeof header);
    std::memcpy(unknown.data(), &header, sizeof header);

    for (const std::vector<uint8_t>* bytes :
        { &garbage, &oversize, &lying, &shortOpen, &unknown }) {
        const int fd = kmsim::ConnectToDaemon();
        ASSERT_GE(fd, 0);
        // MSG_NOSIGNAL keeps a send to a connection the daemon has already closed from raising
        // SIGPIPE.
        ASSERT_EQ(send(fd, bytes->data(), bytes->size(), MSG_NOSIGNAL), ssize_t(bytes->size()));
        EXPECT_TRUE(dropped(fd)) << bytes->size();
        close(fd);
    }
    // The earlier client is still served, and new ones are accepted.
    ImgTableEntry entry {};
    // The main connection and its image are still served after the bad clients are dropped.
    EXPECT_EQ(ReadImgTable(main, image, &entry), 0);
    EXPECT_EQ(entry.nWidth, 4);
    const int32_t another = OpenIPDev(0, KM_OPEN_MAIN);
    EXPECT_GT(another, 0);
    CloseIPDev(another);
}

TEST_F(UnitTest, SignalHeldByAVanishedReceiverGoesToTheNextOne)
{
    // The raise races the unit noticing that the receiver left: the signal
    // may be handed to the vanished receiver first. Several rounds give the
    // race more than one chance; every round must end with the next receiver
    // holding the signal.
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        const int32_t thread = OpenIPDev(0, KM_OPEN_SIGNAL);
        ASSERT_GT(thread, 0);
        auto wait = StartWait(thread);
        // The wait must be held before the close, so the close ends a live wait.
        ASSERT_TRUE(control->WaitForReceivers(0, 1, 30s));
        // Closing the handle while it waits ends the wait (the call fails).
        EXPECT_EQ(CloseIPDev(thread), 0);
        EXPECT_NE(wait.get().result, 0);

        kmsim::BoardControl::Pending pending;
        // Raised after the receiver is gone; the signal must still reach the receiver opened next.
        ASSERT_EQ(control->RaiseAsync(0, 0, 3, pending), 0u);
        const int32_t next = OpenIPDev(0, KM_OPEN_SIGNAL);
        ASSERT_GT(next, 0);
        auto nextWait = StartWait(next);
        const bool received = nextWait.wait_for(30s) == std::future_status::ready;
        if (!received)
            CloseIPDev(next); // ends the wait: a lost signal fails the test, not hangs it
        ASSERT_TRUE(received) << "the signal never reached the next receiver";
        // The signal that reached the next receiver is the one raised above, and answering it
        // settles the raise as Answered.
        EXPECT_EQ(nextWait.get().record.nSignalNo, pending.signalNo);
        const int32_t code = 0;
        EXPECT_EQ(SignalRespons(main, pending.signalNo, 0, &code, 1), 0);
        ASSERT_EQ(pending.answer.wait_for(30s), std::future_status::ready);
        EXPECT_EQ(pending.answer.get().outcome, kmsim::RaiseResult::Outcome::Answered);
        CloseIPDev(next);
    }
}

TEST_F(UnitTest, BoardToolPrintsTheAnswer)
{
    const int32_t thread = OpenIPDev(0, KM_OPEN_SIGNAL);
    auto wait = StartWait(thread);
    // The tool raises command 2 with parameter 9 on board 0 and waits up to 10 seconds for the
    // answer.
    const std::string command = kmsim::DaemonProcess::ToolPath() + " --timeout 10 signal 2 9";
    FILE* tool = popen(command.c_str(), "r");
    ASSERT_NE(tool, nullptr);
    // The tool's raise has to be received before it can be answered, so this blocks until the tool
    // has raised.
    const Wait received = wait.get();
    const int32_t code = 0x2A;
    ASSERT_EQ(SignalRespons(main, received.record.nSignalNo, 0, &code, 1), 0);
    std::string output;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, tool))
        output += buffer;
    // The tool exits 0 once it has printed the answer.
    EXPECT_EQ(WEXITSTATUS(pclose(tool)), 0);
    const std::string signal = std::to_string(received.record.nSignalNo);
    // The code is printed in hex, so 0x2A appears as given.
    EXPECT_EQ(output,
        "raised signal=" + signal + " command=2 param=9\nanswer signal=" + signal
            + " result=0 code=0x2A\n");
    CloseIPDev(thread);
}

} // namespace
