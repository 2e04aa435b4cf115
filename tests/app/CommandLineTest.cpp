/*
 * Checks how the start-up arguments are read: the board, type, two sizes and event name by
 * position, the atoi-like decimal reader, and the help and version options. Parse builds argv the
 * way the program gets it, with a program name first and a trailing null that argc leaves out.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

StartArguments Parse(const std::vector<std::string>& arguments)
{
    std::vector<const char*> argv = { "tarvo2" };
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    return ParseStartArguments(static_cast<int>(argv.size() - 1), argv.data());
}

// One row holds the arguments, then the board, type, sizes and event name expected; an empty
// optional means the value stays unset.
struct Case {
    std::vector<std::string> arguments;
    std::optional<int32_t> board, type, xLng, yLng;
    std::string event;
};

TEST(CommandLine, PositionalArgumentsAndTheirTests)
{
    const std::string longName(255, 'e');
    // The rows show that one argument sets nothing and that a refused board such as 16 or -1 still
    // lets the type through. Each size is dropped on its own when negative or too large, and a
    // 256-character event name is refused while 255 fits.
    const Case cases[] = {
        { {}, {}, {}, {}, {}, "" },
        { { "3" }, {}, {}, {}, {}, "" }, // a lone argument is ignored
        { { "3", "1" }, 3, 1, {}, {}, "" },
        { { "3", "1", "640", "480", "ev" }, 3, 1, 640, 480, "ev" },
        { { "16", "0" }, {}, 0, {}, {}, "" },
        { { "-1", "0" }, {}, 0, {}, {}, "" },
        { { "x", "0" }, 0, 0, {}, {}, "" }, // no digits reads as 0
        { { " 7abc", "2" }, 7, 2, {}, {}, "" },
        { { "1", "3" }, 1, {}, {}, {}, "" }, // mode 3 is ignored
        { { "1", "-1" }, 1, {}, {}, {}, "" },
        { { "1", "0", "0", "0" }, 1, 0, 0, 0, "" }, // sizes of 0 are accepted
        { { "1", "0", "-5", "-1" }, 1, 0, {}, {}, "" },
        { { "1", "0", "99999999999", "2147483647" }, 1, 0, {}, 2147483647, "" },
        { { "1", "0", "1", "1", longName }, 1, 0, 1, 1, longName },
        { { "1", "0", "1", "1", longName + "e" }, 1, 0, 1, 1, "" }, // 256 does not fit
        { { "1", "0", "1", "1", "" }, 1, 0, 1, 1, "" },
        { { "1", "0", "1", "1", "ev", "extra", "more" }, 1, 0, 1, 1, "ev" },
    };
    for (const Case& c : cases) {
        const StartArguments parsed = Parse(c.arguments);
        std::string label;
        for (const auto& a : c.arguments)
            label += "[" + a.substr(0, 20) + "]";
        EXPECT_EQ(parsed.boardNo, c.board) << label;
        EXPECT_EQ(parsed.type, c.type) << label;
        EXPECT_EQ(parsed.xLng, c.xLng) << label;
        EXPECT_EQ(parsed.yLng, c.yLng) << label;
        EXPECT_EQ(parsed.eventName ? std::string(parsed.eventName) : std::string(), c.event)
            << label;
    }
}

TEST(CommandLine, DecimalReadsAsAtoiWithoutOverflow)
{
    EXPECT_EQ(ParseDecimal("42"), 42);
    EXPECT_EQ(ParseDecimal("  -12x"), -12);
    EXPECT_EQ(ParseDecimal("+5"), 5);
    EXPECT_EQ(ParseDecimal(""), 0);
    EXPECT_EQ(ParseDecimal("abc"), 0);
    // INT32_MIN still fits; one past INT32_MAX gives nullopt rather than wrapping.
    EXPECT_EQ(ParseDecimal("-2147483648"), INT32_MIN);
    EXPECT_EQ(ParseDecimal("2147483648"), std::nullopt);
    EXPECT_EQ(ParseDecimal("-99999999999999999999999"), std::nullopt);
}

TEST(CommandLine, HelpAndVersionAreNeverPositional)
{
    std::ostringstream out, errors;
    const char* help[] = { "tarvo2", "3", "--help", nullptr };
    // --help is honoured even after a positional argument, answering 0 with the usage on out.
    EXPECT_EQ(HandleInformationOptions(3, help, out, errors), 0);
    EXPECT_NE(out.str().find("Usage: tarvo2"), std::string::npos);

    const char* version[] = { "tarvo2", "--version", nullptr };
    EXPECT_EQ(HandleInformationOptions(2, version, out, errors), 0);
    EXPECT_NE(out.str().find("1.0.0"), std::string::npos);

    const char* unknown[] = { "tarvo2", "--frobnicate", nullptr };
    EXPECT_EQ(HandleInformationOptions(2, unknown, out, errors), 2);
    EXPECT_FALSE(errors.str().empty());

    // A leading minus on a number does not make it an option, so plain positionals give nullopt.
    const char* positional[] = { "tarvo2", "-1", "0", "512", "512", "ev", nullptr };
    EXPECT_EQ(HandleInformationOptions(6, positional, out, errors), std::nullopt);
}

} // namespace
