/*
 * Decodes XML text in one pass from left to right into a new string. DecodeXmlText settles line
 * ends and tabs itself and hands what stands between '&' and the next ';' to AppendReference,
 * which appends the character or, for an unknown reference, appends nothing and returns false.
 * What a reference yields is not scanned again, so "&amp;lt;" becomes "&lt;" and "&#10;" in an
 * attribute stays a line end.
 */
#include "platform/fbx/XmlText.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace velk::platform::fbx {

namespace {
namespace xml_text {

void AppendUtf8(std::string& out, std::uint32_t code)
{
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        // Two bytes: 0xe9 gives 0xc3 (0xc0 | 3) and 0xa9 (0x80 | 0x29).
        out.push_back(static_cast<char>(0xc0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xe0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
    } else {
        out.push_back(static_cast<char>(0xf0 | ((code >> 18) & 0x07)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
    }
}

// The character a reference `word` (between '&' and ';') stands for, appended to `out`; false for one the reader
// would not know.
bool AppendReference(const std::string& word, std::string& out)
{
    static const std::pair<const char*, char> kEntities[]
        = { { "lt", '<' }, { "gt", '>' }, { "amp", '&' }, { "apos", '\'' }, { "quot", '"' } };
    if (word.size() > 1 && word[0] == '#') {
        const bool hex = word[1] == 'x';
        const std::string digits = word.substr(hex ? 2 : 1);
        std::uint32_t code = 0;
        // Eight digits at most keep the code within 32 bits: "ffffffff" just fits. A longer run
        // may wrap in the loop below, but `known` is already false and the code is dropped.
        bool known = !digits.empty() && digits.size() <= 8;
        for (const char d : digits) {
            const int value = d >= '0' && d <= '9' ? d - '0'
                : hex && d >= 'a' && d <= 'f'      ? d - 'a' + 10
                : hex && d >= 'A' && d <= 'F'      ? d - 'A' + 10
                                                   : -1;
            known = known && value >= 0;
            code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(std::max(value, 0));
        }
        if (known) {
            AppendUtf8(out, code);
        }
        return known;
    }
    for (const auto& entity : kEntities) {
        if (word == entity.first) {
            out.push_back(entity.second);
            return true;
        }
    }
    return false;
}

} // namespace xml_text
} // namespace

std::string DecodeXmlText(const std::string& raw, XmlTextKind kind)
{
    const bool attribute = kind == XmlTextKind::AttributeValue;
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '\r' || (attribute && (c == '\n' || c == '\t'))) {
            out.push_back(attribute ? ' ' : '\n');
            // A "\r\n" pair is one line end, so its second half is skipped.
            i += c == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n' ? 1 : 0;
            continue;
        }
        // The ';' found may belong to a later reference: in "a & b &lt;" the first '&' yields the
        // unknown word " b &lt", so it is kept and the scan goes on to decode the second.
        const std::size_t end = c == '&' ? raw.find(';', i) : std::string::npos;
        if (end != std::string::npos && xml_text::AppendReference(raw.substr(i + 1, end - i - 1), out)) {
            i = end;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

} // namespace velk::platform::fbx
