#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace velk::platform::reader {

// A file the program opens once for a reader, and judges by what it opened rather than by its path: that it is a
// regular file, its size, the data it holds and where it lies, every link followed. Whatever the path names later,
// the reader gets this very file: a request's file as this descriptor, a file of its view as a grant of this file.
class OpenedFile {
public:
    enum class Purpose {
        // Opened to be read: handed to the reader with a request.
        Reading,
        // Opened only to be named (O_PATH): granted to a reader as a file of its view, which it opens itself.
        Granting,
    };

    // Opens `path`; a path that names no regular file (a folder, a FIFO, a device, a socket) is refused with its
    // reason before anything opens it.
    explicit OpenedFile(const std::string& path, Purpose purpose = Purpose::Reading);
    ~OpenedFile();
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;

    bool IsOpen() const { return m_Descriptor >= 0; }
    // -1 when it was not opened.
    int Descriptor() const { return m_Descriptor; }
    // Why it was not opened, in the user's words ("the file is a folder"); empty when it was.
    const std::string& Reason() const { return m_Reason; }
    // The path as the program was given it.
    const std::string& Path() const { return m_Path; }
    // The path of the file opened, absolute and with every link followed; empty when it cannot be told.
    const std::string& Resolved() const { return m_Resolved; }
    // Whether the path is a link, which messages then follow to the file it leads to.
    bool NamedALink() const { return m_Link; }
    // The path as a message names it: "<path>", or "<path>, which leads to <file>," for a link.
    std::string Named() const;
    std::uint64_t Size() const { return m_Size; }
    // Whether `other` is the same file (device and inode).
    bool SameFile(const OpenedFile& other) const;

    // The bytes of data the open file `descriptor` holds: its size without the holes of a sparse file, which read
    // as zeros but take no disk and nobody's time to make. Where the file has more regions than are counted one by
    // one, the rest counts at what the file system allocated for it.
    static std::uint64_t HeldBytes(int descriptor);

private:
    std::string m_Path;
    int m_Descriptor = -1;
    std::string m_Reason;
    std::string m_Resolved;
    bool m_Link = false;
    std::uint64_t m_Size = 0;
    dev_t m_Device = 0;
    ino_t m_Inode = 0;
};

} // namespace velk::platform::reader
