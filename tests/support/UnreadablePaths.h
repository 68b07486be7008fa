#pragma once

// Paths that name no regular file, made in a test's folder with the suffix a route asks for: a FIFO, a folder, a
// device and a symbolic link to the FIFO and to the folder. Each row carries the reason the shared check gives for
// it.
//
// The device is a node of the zero device of the test's own where the test may make one, else a symbolic link to
// /dev/zero. A route that wrongly writes the path through Qt's safe save (QSaveFile, under QSettings) renames a new
// file over the link's target: run as root, a link would have it replace /dev/zero itself, while root can make the
// node; a user who cannot make it cannot replace /dev/zero either.
//
// A reader that opens such a FIFO blocks until a writer comes. The watchdog is every test's ceiling on that wait:
// past it, it keeps opening each FIFO for writing and closing it again, which lets a blocked reader go on to an
// empty file, and it says that it had to, so that a route that opened the FIFO fails instead of hanging.

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace velk::test {

struct UnreadablePath {
    const char* kind;
    std::string path;
    const char* reason;
};

inline constexpr char kFolderReason[] = "the file is a folder";

// A character device at `path` (see above); 0 when made, as mknod and symlink answer.
inline int MakeDevice(const std::string& path)
{
    if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0) {
        return 0;
    }
    return ::symlink("/dev/zero", path.c_str());
}
inline constexpr char kSpecialReason[] = "the file is not a regular file (a pipe, a device or a socket)";

// The five rows in `folder`, named "<kind><suffix>"; the FIFOs are made once per folder and suffix.
inline std::vector<UnreadablePath> MakeUnreadablePaths(std::string folder, const std::string& suffix)
{
    if (!folder.empty() && folder.back() == '/') {
        folder.pop_back();
    }
    const std::string fifo = folder + "/fifo" + suffix;
    const std::string directory = folder + "/folder" + suffix;
    const std::string device = folder + "/zero" + suffix;
    const std::string toFifo = folder + "/link-to-fifo" + suffix;
    const std::string toFolder = folder + "/link-to-folder" + suffix;
    ::mkfifo(fifo.c_str(), 0600);
    ::mkdir(directory.c_str(), 0700);
    [[maybe_unused]] const int linked
        = MakeDevice(device) + ::symlink(fifo.c_str(), toFifo.c_str()) + ::symlink(directory.c_str(), toFolder.c_str());
    return { { "FIFO", fifo, kSpecialReason }, { "folder", directory, kFolderReason },
        { "device", device, kSpecialReason }, { "link to a FIFO", toFifo, kSpecialReason },
        { "link to a folder", toFolder, kFolderReason } };
}

class FifoWatchdog {
public:
    FifoWatchdog(std::vector<std::string> fifos, std::chrono::seconds ceiling)
        : m_Fifos(std::move(fifos))
        , m_Thread([this, ceiling] { Watch(ceiling); })
    {
    }
    ~FifoWatchdog()
    {
        m_Done.store(true);
        m_Thread.join();
    }
    FifoWatchdog(const FifoWatchdog&) = delete;
    FifoWatchdog& operator=(const FifoWatchdog&) = delete;

    // Whether a reader was found blocked on a FIFO past the ceiling.
    bool HadToUnblock() const { return m_Unblocked.load(); }

private:
    void Watch(std::chrono::seconds ceiling)
    {
        const auto deadline = std::chrono::steady_clock::now() + ceiling;
        while (!m_Done.load()) {
            if (std::chrono::steady_clock::now() >= deadline) {
                for (const std::string& fifo : m_Fifos) {
                    // Opens only while a reader holds the FIFO open or waits in its open.
                    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                    if (fd >= 0) {
                        m_Unblocked.store(true);
                        ::close(fd);
                    }
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    std::vector<std::string> m_Fifos;
    std::atomic<bool> m_Done { false };
    std::atomic<bool> m_Unblocked { false };
    std::thread m_Thread;
};

} // namespace velk::test
