/*
 * Builds a frame in one string; the cast fixes the length field at eight bytes.
 */
#include "platform/reader/wire/ReaderFrames.h"

namespace velk::platform::reader::frames {

std::string Frame(char tag, std::string_view body)
{
    std::string frame(1, tag);
    Append(frame, static_cast<std::uint64_t>(body.size()));
    frame.append(body);
    return frame;
}

} // namespace velk::platform::reader::frames
