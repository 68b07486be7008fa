#include "platform/reader/ReaderText.h"

#include <cstdint>
#include <vector>

namespace velk::platform::reader {

namespace {

constexpr char32_t kReplacement = 0xfffd;

// Characters that show nothing, or change how the text around them shows, as ranges of code points: controls (C0,
// DEL, C1), line and paragraph separators, the marks and overrides of bidirectional text, zero-width characters,
// the byte order mark, interlinear annotations and tags.
struct Range {
    char32_t first;
    char32_t last;
};
constexpr Range kUnshown[] = {
    { 0x0000, 0x001f },
    { 0x007f, 0x009f },
    { 0x061c, 0x061c },
    { 0x180e, 0x180e },
    { 0x200b, 0x200f },
    { 0x2028, 0x202e },
    { 0x2060, 0x206f },
    { 0xfeff, 0xfeff },
    { 0xfff9, 0xfffb },
    { 0xe0000, 0xe007f },
};

bool Unshown(char32_t c)
{
    for (const Range& range : kUnshown) {
        if (c >= range.first && c <= range.last) {
            return true;
        }
    }
    return false;
}

// The code point that starts at `at`, which moves past it; U+FFFD for a byte that starts no valid UTF-8 sequence
// (an overlong form, a surrogate, a value past U+10FFFF, a sequence cut short), which then takes that byte alone.
char32_t Next(std::string_view text, std::size_t& at)
{
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    char32_t c = 0;
    char32_t least = 0;
    if (lead < 0x80) {
        ++at;
        return lead;
    } else if ((lead & 0xe0) == 0xc0) {
        length = 2;
        c = lead & 0x1f;
        least = 0x80;
    } else if ((lead & 0xf0) == 0xe0) {
        length = 3;
        c = lead & 0x0f;
        least = 0x800;
    } else if ((lead & 0xf8) == 0xf0) {
        length = 4;
        c = lead & 0x07;
        least = 0x10000;
    } else {
        ++at;
        return kReplacement;
    }
    if (at + length > text.size()) {
        ++at;
        return kReplacement;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xc0) != 0x80) {
            ++at;
            return kReplacement;
        }
        c = (c << 6) | (byte(at + i) & 0x3f);
    }
    if (c < least || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) {
        ++at;
        return kReplacement;
    }
    at += length;
    return c;
}

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xc0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xe0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    }
}

} // namespace

std::string ReaderText::Shown(std::string_view words)
{
    // One plain line: what shows nothing becomes a space, spaces run together, none at either end.
    std::vector<char32_t> shown;
    for (std::size_t at = 0; at < words.size();) {
        char32_t c = Next(words, at);
        c = Unshown(c) ? U' ' : c;
        if (c == U' ' && (shown.empty() || shown.back() == U' ')) {
            continue;
        }
        shown.push_back(c);
    }
    if (!shown.empty() && shown.back() == U' ') {
        shown.pop_back();
    }
    const bool cut = shown.size() > kMaxShown;
    if (cut) {
        shown.resize(kMaxShown - 3);
        while (!shown.empty() && shown.back() == U' ') {
            shown.pop_back();
        }
    }
    std::string out;
    for (const char32_t c : shown) {
        AppendUtf8(out, c);
    }
    return cut ? out + "..." : out;
}

} // namespace velk::platform::reader
