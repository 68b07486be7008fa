#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace velk::platform::reader {

// A reader program's side of its pipes (ReaderFrames.h): requests in on its standard input, with the descriptor of
// the file each comes with, frames out on its standard output, and the memory the program shares with it for a large
// reply. Every call is made on a reader's one thread, between requests or while it answers one.
class ReaderSide {
public:
    // The descriptor, open for reading, that came with a request; closed with it.
    class GivenFile {
    public:
        GivenFile() = default;
        ~GivenFile() { Take(-1); }
        GivenFile(const GivenFile&) = delete;
        GivenFile& operator=(const GivenFile&) = delete;
        // Keeps the first descriptor given; any further one is closed, and -1 closes the one kept.
        void Take(int descriptor);
        // -1 when none came.
        int Get() const { return m_Descriptor; }

    private:
        int m_Descriptor = -1;
    };

    // Takes a request's body and the descriptor that came with it.
    using Answer = std::function<void(const std::string& body, const GivenFile& file)>;

    // The reader's start, `reader` naming it in its words ("the model reader"): its view from its command line, then
    // its confinement, before any request, and a failed allocation from then on ending it with kExitOutOfMemory.
    // False, having said why on its output, with the exit status in `status`.
    static bool Start(int argc, char** argv, const std::string& reader, int& status);
    // Answers the requests of frames tagged `tag`, of at least `fields` bytes and with a descriptor when `withFile`,
    // one after another until the input ends between two of them; the reader's exit status. A request that is no
    // such frame is answered that it was not understood, and ends the reader.
    static int Serve(const std::string& reader, char tag, std::uint64_t fields, bool withFile, const Answer& answer);
    // Reads exactly `size` bytes of standard input, keeping the descriptors that come with them in `file`; the count
    // read, short only at the input's end.
    static std::size_t Read(char* data, std::size_t size, GivenFile& file);

    // Writes the frame header in front of `body`'s first kHeaderSize bytes, which the caller left free, so that the
    // whole frame goes out without a copy of the body; false when the program stopped listening.
    static bool WriteFrame(char tag, std::string& body);
    // A frame of text: a progress step after its percent (kProgress), or a refusal's reason.
    static bool WriteText(char tag, const std::string& text, double percent = 0.0);
    // Writes the frame, or ends the reader when the program stopped listening.
    static void Send(char tag, std::string& frame);
    // Refuses the file with `reason` (kError, kTooLarge, or a refusal of the reader's own) and ends the reader: what a
    // refused file left behind never meets the next one.
    [[noreturn]] static void Refuse(char tag, const std::string& reason);

    // The first `size` bytes of the memory the program shared for the reply (its descriptor kReplyMemory), mapped for
    // writing; null when that memory cannot take them. The mapping stays from one file to the next, which then
    // writes into pages already in place.
    static char* SharedReply(std::uint64_t size);
};

} // namespace velk::platform::reader
