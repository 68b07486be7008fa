#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velk::platform::reader {

// A reader's own words (its refusal of a file, a path it names) as the program shows them: a reader taken over by its
// file says what it likes, so its words reach the user only as one plain line of printable text, cut to a length that
// fits the message line, and always after the program's own words naming the file.
class ReaderText {
public:
    // The most characters of a reader's words that are shown; longer words end in "...".
    static constexpr std::size_t kMaxShown = 240;

    // `words` as valid UTF-8 with every control, line or paragraph break, bidirectional override and invisible
    // character made a space, runs of spaces made one, trimmed, and cut to kMaxShown characters.
    static std::string Shown(std::string_view words);
};

} // namespace velk::platform::reader
