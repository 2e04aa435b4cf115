/*
 * Turns the program's arguments into start settings. HandleInformationOptions answers --help,
 * --version and unknown long options before anything else. ParseStartArguments reads up to five
 * positional values, checks each with ParseDecimal and a range test, and leaves any value that
 * fails unset so the caller keeps its default.
 */
#include "app/CommandLine.h"

#include <cctype>
#include <cstring>
#include <string_view>

namespace {

constexpr int kMaxBoard = 15;
constexpr int kMaxType = 2;
constexpr std::size_t kEventBufferSize = 256;

constexpr const char* kUsage
    = "Usage: tarvo2 [BOARD MODE WIDTH HEIGHT [EVENT]]\n"
      "\n"
      "Shows the images that the image-processing board's program asks for.\n"
      "\n"
      "Arguments, by position (a lone first argument is ignored):\n"
      "  BOARD    board number, 0 to 15 (default: the attached board, or ask)\n"
      "  MODE     0 to 2 (default 0)\n"
      "  WIDTH    width of the image view in pixels (default 512)\n"
      "  HEIGHT   height of the image view in pixels (default 512)\n"
      "  EVENT    name of the launcher's event, set once start-up is done\n"
      "\n"
      "Options:\n"
      "  --help     show this text and exit\n"
      "  --version  show the version and exit\n";

} // namespace

std::optional<int32_t> ParseDecimal(const char* text)
{
    // A null pointer gives 0, the same result as text without digits.
    if (text == nullptr)
        return 0;
    const char* p = text;
    while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    int64_t value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + (*p - '0');
        // Stopping just above INT32_MAX keeps the 64-bit value from overflowing on long runs of
        // digits, and still lets "-2147483648" through. That text gives 2147483648 here, which the
        // next step turns into INT32_MIN. The text "2147483648" gets past this test but fails the
        // range test after it.
        if (value > int64_t { INT32_MAX } + 1)
            return std::nullopt;
        ++p;
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX || value < INT32_MIN)
        return std::nullopt;
    return static_cast<int32_t>(value);
}

StartArguments ParseStartArguments(int argc, const char* const* argv)
{
    StartArguments arguments;
    const int count = argc - 1;
    // Zero arguments and one lone argument both leave every field unset.
    if (count < 2 || argv == nullptr)
        return arguments;

    // Each field is tested on its own. For "tarvo2 16 1", the board stays unset because 16 is over
    // 15, while the type becomes 1.
    if (auto board = ParseDecimal(argv[1]); board && *board >= 0 && *board <= kMaxBoard)
        arguments.boardNo = board;
    if (auto type = ParseDecimal(argv[2]); type && *type >= 0 && *type <= kMaxType)
        arguments.type = type;
    if (count >= 3) {
        if (auto width = ParseDecimal(argv[3]); width && *width >= 0)
            arguments.xLng = width;
    }
    if (count >= 4) {
        if (auto height = ParseDecimal(argv[4]); height && *height >= 0)
            arguments.yLng = height;
    }
    if (count >= 5 && argv[5] != nullptr) {
        // The name must fit the 256-byte buffer with its terminator.
        const std::size_t length = std::strlen(argv[5]);
        // An empty name, or one longer than 255 bytes, is dropped rather than cut short.
        if (length >= 1 && length + 1 <= kEventBufferSize)
            arguments.eventName = argv[5];
    }
    return arguments;
}

std::optional<int> HandleInformationOptions(
    int argc, const char* const* argv, std::ostream& out, std::ostream& errors)
{
    // Arguments are checked in order, and the first match decides. "--help --bogus" prints the
    // usage and gives 0, while "--bogus --help" gives 2. A bare "--" and any single-dash word
    // other than -h are left for the positional parse.
    for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            out << kUsage;
            return 0;
        }
        if (argument == "--version") {
            out << "Tarvo2 1.0.0\n";
            return 0;
        }
        if (argument.size() > 2 && argument.substr(0, 2) == "--") {
            errors << "tarvo2: unknown option " << argument << "\nTry 'tarvo2 --help'.\n";
            return 2;
        }
    }
    return std::nullopt;
}
