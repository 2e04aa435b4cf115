/*
 * Checks the text form of stored values. FormatSettingsFile and ParseSettingsFile round-trip
 * dword, string and binary values. Parsing accepts a header line, then quoted names with dword:,
 * quoted-string or hex: values, with CRLF or LF line ends. A damaged line yields no value.
 */
#include "platform/SettingsFile.h"

#include <gtest/gtest.h>

namespace {

using platform::StoredValue;

TEST(SettingsFile, EveryKindOfValueSurvivesFormatAndParse)
{
    platform::StoredValues values;
    // Dword data is four little-endian bytes; the top byte 0x80 checks that no sign handling
    // alters it.
    values["sx"] = { StoredValue::Type::Dword, std::string("\x0a\x00\x00\x80", 4) };
    // String data keeps its terminating zero, and quotes, backslash, tab, control characters,
    // newline and non-ASCII text must all survive escaping.
    values["bmp_dir"] = { StoredValue::Type::String, std::string("C:\\画像 \"q\"\t\x01\n") + '\0' };
    values["raw"] = { StoredValue::Type::Binary, std::string("\x00\xff", 2) };
    // An empty string is stored as its terminator alone, under a name that itself holds quotes.
    values["name with \"quote\""] = { StoredValue::Type::String, std::string("", 0) + '\0' };

    const platform::StoredValues parsed
        = platform::ParseSettingsFile(platform::FormatSettingsFile(values));
    ASSERT_EQ(parsed.size(), values.size());
    for (const auto& [name, value] : values) {
        ASSERT_TRUE(parsed.count(name)) << name;
        EXPECT_EQ(parsed.at(name).data, value.data) << name;
        EXPECT_EQ(parsed.at(name).type, value.type) << name;
    }
}

TEST(SettingsFile, ReadsTheFamiliarForm)
{
    const auto values = platform::ParseSettingsFile(
        "Tarvo2 settings 1\r\n\"sx\"=dword:0000000a\r\n\"bmp_file\"=\"img\"\n\"b\"=hex:01,02\n");
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values.at("sx").data, std::string("\x0a\0\0\0", 4));
    // Parsing adds the terminator, so "img" becomes four bytes.
    EXPECT_EQ(values.at("bmp_file").data, std::string("img\0", 4));
    EXPECT_EQ(values.at("b").data, "\x01\x02");
}

TEST(SettingsFile, DamagedLinesAreDropped)
{
    const char* bad[] = {
        "\"sx\"=dword:123",
        "\"sx\"=dword:0000000g",
        "\"sx\"=\"open",
        "\"sx\"=\"bad\\q\"",
        "\"sx\"=\"x\\x4\"",
        "\"sx\"=hex:1",
        "\"sx\"=hex:01;02",
        "\"sx\"",
        "sx=dword:00000001",
        "\"\"=dword:00000001",
        "\"s\\x01\"=dword:00000001",
        "\"sx\"=\"a\"trailing",
    };
    // Each line is parsed alone, so any value means a damaged line got through.
    for (const char* line : bad)
        EXPECT_TRUE(platform::ParseSettingsFile(line).empty()) << line;
}

} // namespace
