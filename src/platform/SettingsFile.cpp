/*
 * Converts between a map of named stored values and a line-based text file. Each line holds a
 * quoted name, then '=', then data written as "dword:", "hex:" or a quoted string. Parsing skips
 * any line it cannot read, so the header and malformed entries are dropped, and a later line for
 * the same name wins. Formatting writes the header, then each value in its own form, with hex for
 * data that fits neither the dword nor the string shape.
 */
#include "platform/SettingsFile.h"

#include <cstdint>
#include <cstdio>

namespace platform {

namespace {

constexpr std::string_view kHeader = "Tarvo2 settings 1";

bool IsControl(unsigned char c)
{
    // Control bytes are those below 0x20 and DEL. Bytes from 0x80 up are not, so UTF-8 text passes
    // through unescaped.
    return c < 0x20 || c == 0x7f;
}

void AppendQuoted(std::string& out, std::string_view text)
{
    out += '"';
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (IsControl(c)) {
                // Five bytes hold the four characters of "\xNN" plus the terminator: byte 1
                // becomes \x01.
                char escaped[5];
                std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
                out += escaped;
            } else {
                out += ch;
            }
        }
    }
    out += '"';
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads a quoted text at the start of `in`; on success `in` is left after
// the closing quote.
std::optional<std::string> TakeQuoted(std::string_view& in)
{
    if (in.empty() || in.front() != '"')
        return std::nullopt;
    std::string text;
    std::size_t i = 1;
    while (i < in.size()) {
        const char c = in[i];
        if (c == '"') {
            in.remove_prefix(i + 1);
            return text;
        }
        if (c != '\\') {
            text += c;
            ++i;
            continue;
        }
        // A backslash as the last character cannot start an escape, so the text fails.
        if (i + 1 >= in.size())
            return std::nullopt;
        const char next = in[i + 1];
        switch (next) {
        case '\\':
        case '"':
            text += next;
            i += 2;
            break;
        case 'n':
            text += '\n';
            i += 2;
            break;
        case 't':
            text += '\t';
            i += 2;
            break;
        case 'x': {
            // \x needs two hex digits after it: \x41 gives 4*16+1 = 65.
            if (i + 3 >= in.size())
                return std::nullopt;
            const int high = HexDigit(in[i + 2]);
            const int low = HexDigit(in[i + 3]);
            if (high < 0 || low < 0)
                return std::nullopt;
            text += static_cast<char>(high * 16 + low);
            i += 4;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    // Without a closing quote the text fails, and `in` is left untouched.
    return std::nullopt;
}

std::optional<StoredValue> ParseData(std::string_view in)
{
    StoredValue value;
    // A dword needs exactly eight hex digits and is stored low byte first: dword:00000102 gives
    // the bytes 02 01 00 00.
    if (in.substr(0, 6) == "dword:") {
        in.remove_prefix(6);
        if (in.size() != 8)
            return std::nullopt;
        uint32_t number = 0;
        for (const char c : in) {
            const int digit = HexDigit(c);
            if (digit < 0)
                return std::nullopt;
            number = number * 16 + static_cast<uint32_t>(digit);
        }
        value.type = StoredValue::Type::Dword;
        for (int shift = 0; shift < 32; shift += 8)
            value.data += static_cast<char>((number >> shift) & 0xffu);
        return value;
    }
    // Binary data is byte pairs separated by commas; "hex:" alone gives empty binary data.
    if (in.substr(0, 4) == "hex:") {
        in.remove_prefix(4);
        value.type = StoredValue::Type::Binary;
        while (!in.empty()) {
            if (in.size() < 2)
                return std::nullopt;
            const int high = HexDigit(in[0]);
            const int low = HexDigit(in[1]);
            if (high < 0 || low < 0)
                return std::nullopt;
            value.data += static_cast<char>(high * 16 + low);
            in.remove_prefix(2);
            if (!in.empty()) {
                if (in.front() != ',')
                    return std::nullopt;
                in.remove_prefix(1);
            }
        }
        return value;
    }
    // Anything else must be one quoted string that ends the line. It is stored with a zero byte
    // appended, which FormatSettingsFile strips again.
    auto text = TakeQuoted(in);
    if (!text || !in.empty())
        return std::nullopt;
    value.type = StoredValue::Type::String;
    value.data = std::move(*text);
    value.data += '\0';
    return value;
}

} // namespace

bool IsValidValueName(std::string_view name)
{
    // A valid name has 1 to 255 bytes and no control bytes.
    if (name.empty() || name.size() > 255)
        return false;
    for (const char c : name) {
        if (IsControl(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

StoredValues ParseSettingsFile(std::string_view content)
{
    StoredValues values;
    while (!content.empty()) {
        // The last line may lack '\n'. A trailing '\r' is removed so that files with CRLF line
        // ends parse the same way.
        const std::size_t end = content.find('\n');
        std::string_view line = content.substr(0, end);
        content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);

        auto name = TakeQuoted(line);
        // The '=' must follow the closing quote directly; a space there makes the line unreadable.
        if (!name || !IsValidValueName(*name) || line.empty() || line.front() != '=')
            continue;
        line.remove_prefix(1);
        // Unreadable data leaves any earlier value for the name in place.
        if (auto value = ParseData(line))
            values[*name] = std::move(*value);
    }
    return values;
}

std::string FormatSettingsFile(const StoredValues& values)
{
    std::string out(kHeader);
    out += '\n';
    for (const auto& [name, value] : values) {
        AppendQuoted(out, name);
        out += '=';
        const std::string& data = value.data;
        // Dword form is used only for exactly four bytes, rebuilt from the highest byte down:
        // bytes 02 01 00 00 print as dword:00000102.
        if (value.type == StoredValue::Type::Dword && data.size() == 4) {
            uint32_t number = 0;
            for (int i = 3; i >= 0; --i)
                number
                    = (number << 8) | static_cast<unsigned char>(data[static_cast<std::size_t>(i)]);
            // Sixteen bytes fit "dword:" plus eight digits and the terminator.
            char text[16];
            std::snprintf(text, sizeof text, "dword:%08x", number);
            out += text;
        } else if (value.type == StoredValue::Type::String && !data.empty() && data.back() == '\0'
            && data.find('\0') == data.size() - 1) {
            AppendQuoted(out, std::string_view(data).substr(0, data.size() - 1));
        } else {
            out += "hex:";
            for (std::size_t i = 0; i < data.size(); ++i) {
                char byte[4];
                std::snprintf(byte, sizeof byte, "%02x", static_cast<unsigned char>(data[i]));
                if (i > 0)
                    out += ',';
                out += byte;
            }
        }
        out += '\n';
    }
    return out;
}

} // namespace platform
