#pragma once

#include "platform/reader/ReaderView.h"

#include <sys/resource.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>

namespace velk::platform::reader {

// One running reader program (`quenvar-model-reader`, `quenvar-image-reader`): its process, the three ends the program
// holds (requests in, replies and error output out), the memory it shares for its replies and its private working
// folder. It lives as long as this object: destroyed, an unreaped reader is killed and reaped, and its folder removed
// with whatever it left there. What it writes on its error output goes to the program's, escaped and bounded
// (ForwardErrors): the reader never gets the program's terminal.
class ReaderChild {
public:
    // A reader has this much processor time over its whole life; a file whose budget would pass it gets a fresh one.
    static constexpr std::uint64_t kLifetimeCpuSeconds = 600;
    // Replies up to this size keep their memory, on both sides, for the next file; a larger one gives it back.
    static constexpr std::uint64_t kKeptReplyBytes = 64ull << 20;
    // A larger reply is copied out of the shared memory this much at a time.
    static constexpr std::uint64_t kCopyPieceBytes = 16ull << 20;

    // At most this much of a reader's error output reaches the program's; the rest is read and dropped.
    static constexpr std::uint64_t kForwardedErrorBytes = 1ull << 20;

    // Starts the reader, which may read only what `view` holds, with `memoryBytes` for all it may touch (0: no
    // limit), of which `replyBytes` are the memory it shares for its replies and the rest its address space, and a
    // CPU soft limit of `cpuSeconds`. Null with why in `why` ("no pipe for its reader (...)") when it could not be
    // started.
    static std::unique_ptr<ReaderChild> Start(const std::string& program, const ReaderView& view,
        std::uint64_t memoryBytes, std::uint64_t replyBytes, std::uint64_t cpuSeconds, std::string& why);
    ~ReaderChild();
    ReaderChild(const ReaderChild&) = delete;
    ReaderChild& operator=(const ReaderChild&) = delete;

    // Whether it was started as `program` with `view` under `memoryBytes`.
    bool Serves(const std::string& program, const ReaderView& view, std::uint64_t memoryBytes) const;
    // Still running, holding no task but its own, with nothing on its output that nobody asked for: a reader a file
    // can go to.
    bool Idle();
    // Lets it use `cpuSeconds` more of processor time from now, whatever it used before; false when that would
    // pass its lifetime's time, or its limit could not be set.
    bool ArmCpu(std::uint64_t cpuSeconds);
    // Hands it a whole frame, with `descriptor` (-1: none) travelling with its first byte; false when it no longer
    // takes requests.
    bool Send(const std::string& frame, int descriptor);
    // No more requests: a reader between files ends at this.
    void CloseInput();
    void CloseOutput();
    void Kill();
    // Reaps it if it has ended; true once reaped.
    bool Reap();
    // The first `size` bytes of the memory the reader put its scene in, copied into the program's own: the reader
    // cannot change them under the decoder. Null when they cannot be had. Valid until the next copy.
    const char* CopyReply(std::uint64_t size);
    // The first `size` bytes of that memory, mapped for reading where the reader can still write them: for a reply
    // whose every byte the program may take as it finds it (an image's pixels), whatever their values. Null when
    // they cannot be had. Valid until the next mapping or copy.
    const char* MapReply(std::uint64_t size);
    // Gives back the memory of a reply larger than is kept, on both sides: the program's copy and mapping, and the
    // shared pages.
    void ForgetLargeReply();

    // Writes what the reader wrote on its error output since the last call to the program's error output, with
    // every byte but printable ASCII, tabs and line ends escaped (no terminal control reaches the user's terminal).
    void ForwardErrors();

    int Output() const { return m_Output; }
    int Errors() const { return m_Errors; }
    bool Reaped() const { return m_Reaped; }
    int Status() const { return m_Status; }
    const rusage& Usage() const { return m_Usage; }
    // The processor time, in seconds of its whole life, at which it gets SIGXCPU.
    std::uint64_t CpuSoftLimit() const { return m_CpuSoft; }
    // The processor time it used so far, in milliseconds; -1 when it cannot be read (it has been reaped).
    long long CpuMilliseconds() const;

private:
    ReaderChild() = default;
    void UnmapReply();

    std::string m_Program;
    ReaderView m_View;
    std::uint64_t m_Memory = 0;
    std::uint64_t m_ReplyBytes = 0;
    std::string m_Folder;
    int m_Input = -1;
    int m_Output = -1;
    int m_Errors = -1;
    std::uint64_t m_Forwarded = 0;
    int m_ReplyMemory = -1;
    const char* m_Mapped = nullptr;
    std::uint64_t m_MappedSize = 0;
    std::unique_ptr<char[]> m_Received;
    std::uint64_t m_ReceivedCapacity = 0;
    pid_t m_Pid = -1;
    bool m_Reaped = false;
    int m_Status = 0;
    rusage m_Usage {};
    std::uint64_t m_CpuSoft = 0;
    std::uint64_t m_CpuHard = 0;
};

} // namespace velk::platform::reader
