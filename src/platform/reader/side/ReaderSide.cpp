/*
 * Runs a reader's side of its exchange with the program: confinement first, then a loop that reads
 * one framed request at a time, hands it to a callback and waits for the next. Start has to
 * succeed before Serve, since Serve itself confines nothing. Requests and their descriptors come
 * through Read; replies go out through WriteFrame, which WriteText, Send and Refuse build on.
 * SharedReply keeps its mapping in static variables, so it lasts across requests and relies on the
 * reader having one thread.
 */
#include "platform/reader/side/ReaderSide.h"

#include "platform/reader/confinement/ReaderConfinement.h"
#include "platform/reader/wire/ReaderFrames.h"

#include <cerrno>
#include <cstring>
#include <new>

#include <malloc.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velk::platform::reader {

namespace {

// How long a reader waits for its next request before it gives its heap's spare memory back.
constexpr int kIdleMilliseconds = 10000;

// No unwinding and no further allocation once the address space is spent: the exit status says why.
void OutOfMemory()
{
    ::_exit(frames::kExitOutOfMemory);
}

// A write may take only part of the data: if 60 of 100 bytes go out, the next pass sends the
// remaining 40. An interrupted call is retried, and any other error gives up with the frame
// possibly half written.
bool WriteAll(const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

void ReaderSide::GivenFile::Take(int descriptor)
{
    // Take(5) on an empty object keeps 5, a later Take(7) closes 7 and leaves 5, and Take(-1)
    // closes 5; a second Take(-1) does nothing.
    if (descriptor >= 0 && m_Descriptor < 0) {
        m_Descriptor = descriptor;
        return;
    }
    if (m_Descriptor >= 0 && descriptor < 0) {
        ::close(m_Descriptor);
        m_Descriptor = -1;
    }
    if (descriptor >= 0) {
        ::close(descriptor);
    }
}

bool ReaderSide::Start(int argc, char** argv, const std::string& reader, int& status)
{
    ReaderConfinement::View view;
    if (!ReaderConfinement::View::FromArguments(argc, argv, view)) {
        WriteText(frames::kError, reader + " takes the folders it may read on its command line");
        status = frames::kExitNotUnderstood;
        return false;
    }
    std::string confinement;
    if (!ReaderConfinement::ConfineReader(view, confinement)) {
        WriteText(frames::kError, confinement);
        status = frames::kExitCouldNotStart;
        return false;
    }
    // Set only once confinement has succeeded, so an allocation that fails earlier does not end in
    // this handler's exit status.
    std::set_new_handler(OutOfMemory);
    return true;
}

int ReaderSide::Serve(const std::string& reader, char tag, std::uint64_t fields, bool withFile, const Answer& answer)
{
    for (;;) {
        // A reader left idle gives back what its heap kept from the last file: it may wait for hours.
        pollfd input { STDIN_FILENO, POLLIN, 0 };
        // Zero means the wait timed out. The heap is trimmed once, then Read blocks until input
        // comes, so an idle reader does not keep waking.
        if (::poll(&input, 1, kIdleMilliseconds) == 0) {
            ::malloc_trim(0);
        }
        // Made anew for each request, so the descriptor is closed at the end of the pass; an
        // answer must not keep its number for later.
        GivenFile file;
        char header[frames::kHeaderSize];
        const std::size_t got = Read(header, sizeof(header), file);
        if (got == 0) {
            return 0;
        }
        std::uint64_t length = 0;
        // The length follows the one-byte tag and so may be unaligned, hence the copy.
        std::memcpy(&length, header + 1, sizeof(length));
        std::string body;
        // The length is bounded before the body is resized, so a bad header cannot cause a huge
        // allocation.
        const bool framed
            = got == sizeof(header) && header[0] == tag && length >= fields && length <= frames::kMaxRequest;
        if (framed) {
            body.resize(length);
        }
        if (!framed || Read(body.data(), body.size(), file) != body.size() || (withFile && file.Get() < 0)) {
            WriteText(frames::kError, reader + "'s request was not understood");
            return frames::kExitNotUnderstood;
        }
        answer(body, file);
    }
}

std::size_t ReaderSide::Read(char* data, std::size_t size, GivenFile& file)
{
    std::size_t done = 0;
    while (done < size) {
        iovec part { data + done, size - done };
        alignas(cmsghdr) char control[CMSG_SPACE(4 * sizeof(int))];
        // Rebuilt on every pass, because recvmsg overwrites the control length and the remaining
        // part shrinks.
        msghdr message {};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof(control);
        const ssize_t got = ::recvmsg(STDIN_FILENO, &message, MSG_CMSG_CLOEXEC);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got > 0) {
            for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr; header = CMSG_NXTHDR(&message, header)) {
                if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) {
                    continue;
                }
                // With 4-byte descriptors, a control message carrying two has 8 bytes beyond its
                // header, which gives a count of 2.
                const std::size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
                for (std::size_t i = 0; i < count; ++i) {
                    int descriptor = -1;
                    std::memcpy(&descriptor, CMSG_DATA(header) + i * sizeof(int), sizeof(int));
                    file.Take(descriptor);
                }
            }
        }
        if (got <= 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return done;
}

bool ReaderSide::WriteFrame(char tag, std::string& body)
{
    // The length leaves out the header: a body of kHeaderSize + 5 bytes is sent with length 5. A
    // body shorter than the header would make the subtraction wrap.
    const std::uint64_t length = body.size() - frames::kHeaderSize;
    body[0] = tag;
    std::memcpy(&body[1], &length, sizeof(length));
    return WriteAll(body.data(), body.size());
}

bool ReaderSide::WriteText(char tag, const std::string& text, double percent)
{
    std::string body(frames::kHeaderSize, '\0');
    if (tag == frames::kProgress) {
        body.append(reinterpret_cast<const char*>(&percent), sizeof(percent));
    }
    // Room for the percent is held back under every tag, so text and percent together stay within
    // kMaxTextFrame.
    body.append(text.substr(0, frames::kMaxTextFrame - sizeof(percent)));
    return WriteFrame(tag, body);
}

void ReaderSide::Send(char tag, std::string& frame)
{
    if (!WriteFrame(tag, frame)) {
        ::_exit(frames::kExitReplyLost);
    }
}

void ReaderSide::Refuse(char tag, const std::string& reason)
{
    ::_exit(WriteText(tag, reason) ? frames::kExitRefused : frames::kExitReplyLost);
}

char* ReaderSide::SharedReply(std::uint64_t size)
{
    static char* mapped = nullptr;
    static std::uint64_t mappedSize = 0;
    struct stat info { };
    // The size is checked on every call, even when a mapping exists, because touching pages past
    // the end of the object would raise SIGBUS.
    if (size == 0 || ::fstat(frames::kReplyMemory, &info) != 0 || static_cast<std::uint64_t>(info.st_size) < size) {
        return nullptr;
    }
    // The mapping only grows: after 8192 bytes, a request for 4096 gets the same pointer, with the
    // earlier bytes still there. A larger request unmaps first, so pointers from earlier calls
    // become invalid.
    if (size > mappedSize) {
        if (mapped != nullptr) {
            ::munmap(mapped, mappedSize);
            mapped = nullptr;
            mappedSize = 0;
        }
        void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, frames::kReplyMemory, 0);
        if (memory == MAP_FAILED) {
            return nullptr;
        }
        mapped = static_cast<char*>(memory);
        mappedSize = size;
    }
    return mapped;
}

} // namespace velk::platform::reader
