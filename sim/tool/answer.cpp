// kmanswer: plays the PC side without the viewer. Waits for task signals on
// a board through the device library, prints each one and answers it.

#include <kmimglib.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Printed on stdout for --help and on stderr after any bad argument, which exits 1.
constexpr const char* kUsage = R"(Usage: kmanswer [--board N] [--count N] [--result R] [--code C]

Receives task signals on the board like the viewer does and answers each
with RESULT (default 0) and CODE (default 0). Stops after COUNT signals
(default: never), when the board goes down, or when the wait fails.

Output: received signal=S command=C param=P
        down
Exit status: 0 after COUNT signals, 2 when the unit cannot be opened,
3 when the board went down, 4 when a wait or an answer failed.
)";

// Base 0 takes decimal, 0x hex and leading-0 octal. It fails on a missing value (null), empty
// text, trailing characters or anything outside the 32-bit range, even though long is wider.
bool ParseInt(const char* text, long& value)
{
    if (!text || !*text)
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text, &end, 0);
    return errno == 0 && *end == '\0' && value >= INT32_MIN && value <= INT32_MAX;
}

} // namespace

int main(int argc, char** argv)
{
    long board = 0;
    long count = -1;
    long result = 0;
    long code = 0;
    // Every option consumes the next argument as its value, so "--count 3" sets count to 3 and
    // skips the "3". An unknown option or a missing value ends the program.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        long* target = arg == "--board" ? &board
            : arg == "--count"          ? &count
            : arg == "--result"         ? &result
            : arg == "--code"           ? &code
                                        : nullptr;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (!target || !ParseInt(value, *target)) {
            std::fprintf(stderr, "kmanswer: bad argument '%s'\n%s", arg.c_str(), kUsage);
            return 1;
        }
        ++i;
    }

    const int32_t main = OpenIPDev(static_cast<int32_t>(board), KM_OPEN_MAIN);
    // The signal handle is opened only once the main one is valid. A failure of either open leaves
    // thread at 0 or below, which gives exit 2.
    const int32_t thread = main > 0 ? OpenIPDev(static_cast<int32_t>(board), KM_OPEN_SIGNAL) : 0;
    if (thread <= 0) {
        std::fprintf(
            stderr, "kmanswer: cannot open board %ld (error 0x%X)\n", board, GetIPLastError());
        return 2;
    }
    const TaskSignalRequest request { 0, 1, 0, 0, KM_SIGNAL_CHANNEL };
    int status = 0;
    // A negative count (the default, -1) loops until the board goes down or a call fails. A count
    // of 0 never waits and exits 0.
    for (long answered = 0; count < 0 || answered < count;) {
        TaskSignalRecord record {};
        if (ReciveTaskSignal(thread, &request, &record) != 0) {
            status = 4;
            break;
        }
        if (record.nDown != 0) {
            std::printf("down\n");
            status = 3;
            break;
        }
        // A wait that returns without a signal is neither answered nor counted.
        if (record.nCount <= 0)
            continue;
        std::printf("received signal=%d command=%d param=%d\n", record.nSignalNo, record.nCommand,
            record.nParam);
        // The line is flushed before the answer goes out, so a reader on a pipe sees it first.
        std::fflush(stdout);
        const auto values = static_cast<int32_t>(code);
        // Answers are sent on the main handle, carrying the one value CODE beside RESULT.
        if (SignalRespons(main, record.nSignalNo, static_cast<int32_t>(result), &values, 1) != 0) {
            status = 4;
            break;
        }
        ++answered;
    }
    // Reached on every exit from the loop, so both handles are closed whatever the status.
    CloseIPDev(thread);
    CloseIPDev(main);
    return status;
}
