// kmboard: plays the board's program from a shell against a running kmsimd.

#include "board/Operation.h"
#include "control/BoardControl.h"

#include <kmimglib.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kUsage = R"(Usage: kmboard [--board N] [--timeout SEC] COMMAND [ARGS]

Plays the board's program against the simulated unit (kmsimd), found in
$KMSIM_SOCKET_DIR, else $XDG_RUNTIME_DIR/kmsim, else /tmp/kmsim-<uid>.

Commands:
  show FILE.bmp          load the file into a new board image, ask the PC to
                         show it (command 0, param = image number), wait for
                         the answer, free the image
  signal CMD PARAM       raise any command and wait for the answer
  down                   take the board's system down
  up                     bring it up again
  fail OPERATION CODE [COUNT]
                         the next COUNT calls (default 1) of the device
                         library operation, by its C name (e.g. LoadBMPFile),
                         fail with CODE (e.g. 0x2010C)
  images                 list the board's image memory
  status                 show every board of the unit

Options:
  --board N              board number, 0 to 15 (default 0)
  --timeout SEC          how long to wait for an answer (default 10; 0: no limit)

Output (one line each, fields separated by spaces):
  raised signal=S command=C param=P
  answer signal=S result=R code=0xHEX
  image N WxH BITS-bit save=F
  board N up|down tool=T handles=H waiting=W images=I queued=Q unanswered=U

Exit status:
  0  done (for show and signal: the answer arrived, whatever its result)
  1  usage error, or a file that cannot be read as BMP
  2  the unit is not running, or the connection to it was lost
  3  no answer within the timeout
  4  the board is down (nothing raised, or it went down before answering)
  5  the unit refused the request (error code printed)
)";

// These values are the exit statuses listed in kUsage, so a change here also changes what the
// usage text promises.
enum Exit { Ok = 0, Usage = 1, NotRunning = 2, TimedOut = 3, BoardDown = 4, Refused = 5 };

// Used for every command-line problem: it explains on stderr and yields exit status 1.
int UsageError(const std::string& why)
{
    std::fprintf(stderr, "kmboard: %s\n(see kmboard --help)\n", why.c_str());
    return Usage;
}

// Base 0 accepts forms such as "0x2010C" as well as decimal. Trailing text, overflow (errno set)
// or a value outside [minimum, maximum] fail, and on failure value may already have been
// overwritten.
bool ParseInt(const char* text, long long minimum, long long maximum, long long& value)
{
    if (!text || !*text)
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(text, &end, 0);
    return errno == 0 && *end == '\0' && value >= minimum && value <= maximum;
}

// Maps a device-library error to an exit status. KMERR_NO_DRIVER gives 2 and KMERR_SYSTEM_START
// gives 4 with "down" on stdout. Any other code gives 5 with "error 0x..." on stdout, so scripts
// reading stdout see the outcome too.
int Failed(uint32_t error, const char* what)
{
    if (error == KMERR_NO_DRIVER) {
        std::fprintf(stderr, "kmboard: the unit is not running (no kmsimd answers)\n");
        return NotRunning;
    }
    if (error == KMERR_SYSTEM_START) {
        std::printf("down\n");
        std::fprintf(stderr, "kmboard: %s: the board is down\n", what);
        return BoardDown;
    }
    std::printf("error 0x%X\n", error);
    std::fprintf(stderr, "kmboard: %s refused with error 0x%X\n", what, error);
    return Refused;
}

// Raises the signal without blocking, then reports it before waiting. With a timeout of 0,
// wait_for is skipped and get() blocks until the answer comes. Any outcome other than Answered or
// BoardDown counts as a lost connection (exit 2).
int RaiseAndReport(kmsim::BoardControl& control, int32_t board, int32_t command, int32_t param,
    std::chrono::milliseconds timeout)
{
    kmsim::BoardControl::Pending pending;
    if (const uint32_t error = control.RaiseAsync(board, command, param, pending); error != 0)
        return Failed(error, "raising the signal");
    std::printf("raised signal=%d command=%d param=%d\n", pending.signalNo, command, param);
    std::fflush(stdout);
    // On a timeout the future is left unread; main relies on that status to keep the shown image
    // alive.
    if (timeout.count() > 0 && pending.answer.wait_for(timeout) != std::future_status::ready) {
        std::printf("timeout signal=%d\n", pending.signalNo);
        return TimedOut;
    }
    const kmsim::RaiseResult result = pending.answer.get();
    switch (result.outcome) {
    case kmsim::RaiseResult::Outcome::Answered:
        std::printf("answer signal=%d result=%d code=0x%X\n", result.signalNo, result.result,
            static_cast<unsigned>(result.code));
        return Ok;
    case kmsim::RaiseResult::Outcome::BoardDown:
        std::printf("down signal=%d\n", pending.signalNo);
        return BoardDown;
    default:
        std::fprintf(stderr, "kmboard: the connection to the unit was lost\n");
        return NotRunning;
    }
}

} // namespace

// Options may come before, between or after the command words. Anything that is not --board,
// --timeout or --help goes into args, with args[0] being the command.
int main(int argc, char** argv)
{
    long long board = 0;
    long long timeoutSeconds = 10;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return Ok;
        } else if (arg == "--board") {
            // argv[++i] consumes the option's value. When none follows, ParseInt gets null and the
            // option is rejected.
            if (!ParseInt(i + 1 < argc ? argv[++i] : nullptr, 0, KM_MAX_BOARDS - 1, board))
                return UsageError("--board needs a number from 0 to 15");
        } else if (arg == "--timeout") {
            if (!ParseInt(i + 1 < argc ? argv[++i] : nullptr, 0, 86400, timeoutSeconds))
                return UsageError("--timeout needs seconds from 0 to 86400");
        } else {
            args.push_back(arg);
        }
    }
    if (args.empty())
        return UsageError("no command given");
    const std::string& command = args[0];
    // Counts arguments after the command. For example, "fail LoadBMPFile 0x2010C 5" has
    // args.size() 4, which passes expect(2, 3).
    const auto expect = [&](size_t minimum, size_t maximum) {
        return args.size() >= minimum + 1 && args.size() <= maximum + 1;
    };
    // At most 86400 s, which is 86,400,000 ms and fits easily. A value of 0 means no limit inside
    // RaiseAndReport.
    const auto timeout = std::chrono::milliseconds(timeoutSeconds * 1000);
    const auto number = static_cast<int32_t>(board);

    // Unknown commands are rejected before connecting, so a typo is a usage error (1) even when no
    // kmsimd runs.
    const bool known = command == "show" || command == "signal" || command == "down"
        || command == "up" || command == "fail" || command == "images" || command == "status";
    if (!known)
        return UsageError("unknown command '" + command + "'");

    // A null connection is reported like a missing driver, so it exits 2.
    const std::unique_ptr<kmsim::BoardControl> control = kmsim::BoardControl::Connect();
    if (!control)
        return Failed(KMERR_NO_DRIVER, "connecting");

    if (command == "show") {
        if (!expect(1, 1))
            return UsageError("show needs one BMP file");
        int32_t image = 0;
        const uint32_t error = control->LoadBmpFile(number, args[1], image);
        // Problems with the file itself count as usage errors (exit 1), as the usage text
        // promises. Other errors go through Failed.
        if (error == KMERR_FILE_OPEN || error == KMERR_FILE_ACCESS || error == KMERR_FILE_TYPE
            || error == KMERR_FILE_BOARD) {
            std::fprintf(stderr, "kmboard: cannot load %s as a BMP file (error 0x%X)\n",
                args[1].c_str(), error);
            return Usage;
        }
        if (error != 0)
            return Failed(error, "loading the image");
        std::printf("image %d loaded\n", image);
        // The show request is command 0 with the new image number as its parameter.
        const int status = RaiseAndReport(*control, number, 0, image, timeout);
        // A timed-out request may still be served later: the image stays for it.
        if (status != TimedOut)
            control->RemoveImage(number, image);
        return status;
    }
    if (command == "signal") {
        long long cmd = 0;
        long long param = 0;
        if (!expect(2, 2) || !ParseInt(args[1].c_str(), INT32_MIN, INT32_MAX, cmd)
            || !ParseInt(args[2].c_str(), INT32_MIN, INT32_MAX, param))
            return UsageError("signal needs a command and a parameter (32-bit numbers)");
        return RaiseAndReport(
            *control, number, static_cast<int32_t>(cmd), static_cast<int32_t>(param), timeout);
    }
    if (command == "down" || command == "up") {
        if (!expect(0, 0))
            return UsageError(command + " takes no arguments");
        if (const uint32_t error = control->SetDown(number, command == "down"); error != 0)
            return Failed(error, command.c_str());
        std::printf("board %d %s\n", number, command.c_str());
        return Ok;
    }
    if (command == "fail") {
        long long code = 0;
        long long count = 1;
        // The operation is looked up only when the argument count fits, which guarantees that
        // args[2] exists below.
        const auto op = expect(2, 3) ? kmsim::OpFromName(args[1]) : std::nullopt;
        if (!op || !kmsim::OpCanFail(*op))
            return UsageError("fail needs an operation that reaches the board (e.g. OpenIPDev, "
                              "ReciveTaskSignal, LoadBMPFile) and a code");
        // A COUNT of 0 passes the range check and is forwarded to InjectFault as given.
        if (!ParseInt(args[2].c_str(), 0, UINT32_MAX, code)
            || (args.size() == 4 && !ParseInt(args[3].c_str(), 0, INT32_MAX, count)))
            return UsageError("fail needs a code (e.g. 0x2010C) and an optional count");
        if (const uint32_t error = control->InjectFault(
                number, *op, static_cast<uint32_t>(code), static_cast<int32_t>(count));
            error != 0)
            return Failed(error, "fail");
        std::printf("fail %s code=0x%llX count=%lld\n", args[1].c_str(), code, count);
        return Ok;
    }
    if (command == "images") {
        std::vector<kmsim::ImageInfo> images;
        if (const uint32_t error = control->ListImages(number, images); error != 0)
            return Failed(error, "images");
        for (const kmsim::ImageInfo& image : images)
            std::printf("image %d %dx%d %d-bit save=%d\n", image.number, image.width, image.height,
                image.bitCount, image.saveFlag);
        return Ok;
    }
    // Only "status" can reach this point, because every other known command has already returned.
    std::vector<kmsim::BoardStatus> boards;
    if (const uint32_t error = control->Status(boards); error != 0)
        return Failed(error, "status");
    for (const kmsim::BoardStatus& s : boards)
        std::printf("board %d %s tool=%d handles=%d waiting=%d images=%d queued=%d unanswered=%d\n",
            s.number, s.down ? "down" : "up", s.tool, s.handles, s.waiting, s.images,
            s.queuedSignals, s.unanswered);
    return Ok;
}
