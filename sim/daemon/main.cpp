// kmsimd: the simulated board unit. Holds up to 16 boards and serves the
// device library's clients on a Unix socket of this user.

#include "DemoProgram.h"
#include "Server.h"

#include "board/BoardSet.h"
#include "ipc/Socket.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>
#include <unistd.h>

namespace {

constexpr const char* kUsage = R"(Usage: kmsimd [--boards N[,N...]] [--demo] [--ready-fd FD]

Simulated image-processing board unit. Listens on kmsimd.sock in
$KMSIM_SOCKET_DIR, else $XDG_RUNTIME_DIR/kmsim, else /tmp/kmsim-<uid>.

  --boards LIST   attached board numbers, 0 to 15 (default: 0)
  --demo          on every board, ask the PC to show a demo picture about
                  once a second and log each answer
  --ready-fd FD   write one byte to FD once the socket listens, then close it
  --help          show this text

Stops on SIGINT or SIGTERM. Exit status: 0 after a stop, 1 on a usage
error, 2 when the socket cannot be set up (for example another kmsimd runs).
)";

// Parses a comma-separated list such as "0,3,7" into {0,3,7}. An empty item ("0,,1"), trailing
// text ("2x"), a number outside 0 to KM_MAX_BOARDS-1, a repeat ("1,1") or an empty list gives
// nullopt.
std::optional<std::vector<int32_t>> ParseBoards(const std::string& text)
{
    std::vector<int32_t> boards;
    std::stringstream stream(text);
    std::string item;
    while (std::getline(stream, item, ',')) {
        char* end = nullptr;
        const long number = std::strtol(item.c_str(), &end, 10);
        if (item.empty() || *end != '\0' || number < 0 || number >= KM_MAX_BOARDS)
            return std::nullopt;
        for (const int32_t known : boards) {
            if (known == number)
                return std::nullopt;
        }
        boards.push_back(static_cast<int32_t>(number));
    }
    if (boards.empty())
        return std::nullopt;
    return boards;
}

} // namespace

int main(int argc, char** argv)
{
    // Without --boards the unit has board 0 alone; a later --boards replaces the whole list rather
    // than adding to it.
    std::vector<int32_t> boards { 0 };
    bool demo = false;
    int readyFd = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--demo") {
            demo = true;
        } else if (arg == "--boards" && i + 1 < argc) {
            const auto parsed = ParseBoards(argv[++i]);
            if (!parsed) {
                std::fprintf(
                    stderr, "kmsimd: bad board list '%s' (numbers 0 to 15, no repeats)\n", argv[i]);
                return 1;
            }
            boards = *parsed;
        } else if (arg == "--ready-fd" && i + 1 < argc) {
            char* end = nullptr;
            const long fd = std::strtol(argv[++i], &end, 10);
            // The whole text must be a number from 0 to 1024.
            if (*end != '\0' || fd < 0 || fd > 1024) {
                std::fprintf(stderr, "kmsimd: bad descriptor '%s'\n", argv[i]);
                return 1;
            }
            readyFd = static_cast<int>(fd);
        } else {
            std::fprintf(stderr, "kmsimd: unknown argument '%s'\n%s", arg.c_str(), kUsage);
            return 1;
        }
    }

    // SIGINT and SIGTERM are taken by a thread of their own; the other
    // threads never see them. Writes to a vanished client must not kill us.
    std::signal(SIGPIPE, SIG_IGN);
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Blocked before any thread starts, so every later thread inherits the mask and only the
    // stopper's sigwait receives these signals.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    kmsim::BoardSet unit(boards);
    kmsim::Server server(unit);
    std::string why;
    // Exit status 2 also covers another running kmsimd, which Listen detects by connecting to it.
    if (!server.Listen(why)) {
        std::fprintf(stderr, "kmsimd: %s\n", why.c_str());
        return 2;
    }
    std::printf("kmsimd: listening on %s, boards", kmsim::SocketPath().c_str());
    for (const int32_t board : boards)
        std::printf(" %d", board);
    std::printf("%s\n", demo ? ", demo running" : "");
    std::fflush(stdout);
    // The byte is written only after Listen succeeded, so a parent reading this descriptor can
    // connect right away.
    if (readyFd >= 0) {
        [[maybe_unused]] const ssize_t written = write(readyFd, "R", 1);
        close(readyFd);
    }

    // stopSignals is copied into the thread; sigwait returns on the first SIGINT or SIGTERM, and
    // Stop then makes server.Run return.
    std::thread stopper([&server, stopSignals] {
        int received = 0;
        sigwait(&stopSignals, &received);
        server.Stop();
    });

    {
        // The demos end before the boards they raise on.
        std::vector<std::unique_ptr<kmsim::DemoProgram>> demos;
        if (demo) {
            for (const int32_t board : boards)
                demos.push_back(std::make_unique<kmsim::DemoProgram>(*unit.Find(board)));
        }
        // Run blocks until Stop. Leaving this block then destroys the demos, each of which stops
        // and joins its thread, before unit goes out of scope.
        server.Run();
    }
    stopper.join();
    std::printf("kmsimd: stopped\n");
    return 0;
}
