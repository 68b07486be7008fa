#include "platform/reader/ReaderText.h"

#include <gtest/gtest.h>

#include <string>

namespace velk::platform::reader {
namespace {

// A reader's words reach the user as one plain line: nothing that steers a terminal, breaks the line, reorders the
// text around it or hides, and no byte that is not UTF-8; printable text in any script stays as it is.
TEST(ReaderTextTest, AReadersWordsAreShownAsOnePlainLine)
{
    const struct {
        const char* name;
        std::string words;
        std::string shown;
    } cases[] = {
        { "plain words", "it could not be read as a PNG image (Invalid file format)",
            "it could not be read as a PNG image (Invalid file format)" },
        { "a terminal's controls", "\x1b]0;taken over\x07\x1b[2Jread", "]0;taken over [2Jread" },
        { "line breaks and tabs", "one\r\ntwo\tthree\n\n", "one two three" },
        { "runs of spaces", "  far     apart  ", "far apart" },
        { "C1 controls and DEL",
            "a\xc2\x85"
            "b\x7f"
            "c\xc2\x9b"
            "d",
            "a b c d" },
        { "line and paragraph separators",
            "a\xe2\x80\xa8"
            "b\xe2\x80\xa9"
            "c",
            "a b c" },
        { "a bidirectional override", "file\xe2\x80\xaegnp.exe", "file gnp.exe" },
        { "invisible characters",
            "up\xe2\x80\x8b"
            "date\xef\xbb\xbf!",
            "up date !" },
        { "bytes that are no UTF-8",
            "a\xff"
            "b\xc3"
            "c\xed\xa0\x80"
            "d",
            "a\xef\xbf\xbd"
            "b\xef\xbf\xbd"
            "c\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"
            "d" },
        { "other scripts", "\xc3\xa9t\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x99\x82",
            "\xc3\xa9t\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x99\x82" },
        { "nothing but controls", "\x01\x02\n", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.shown, ReaderText::Shown(c.words));
    }
}

// Long words are cut to the length a message line shows, at a character's edge, and say that they were.
TEST(ReaderTextTest, LongWordsAreCutAtACharacter)
{
    const std::string shortEnough(ReaderText::kMaxShown, 'a');
    EXPECT_EQ(shortEnough, ReaderText::Shown(shortEnough));
    const std::string cut = ReaderText::Shown(std::string(1000, 'a'));
    EXPECT_EQ(std::string(ReaderText::kMaxShown - 3, 'a') + "...", cut);
    // Two bytes a character: the cut falls between characters, never inside one.
    std::string accents;
    for (int i = 0; i < 1000; ++i) {
        accents += "\xc3\xa9";
    }
    const std::string shown = ReaderText::Shown(accents);
    EXPECT_EQ(2 * (ReaderText::kMaxShown - 3) + 3, shown.size());
    EXPECT_EQ("\xc3\xa9...", shown.substr(shown.size() - 5));
}

} // namespace
} // namespace velk::platform::reader
