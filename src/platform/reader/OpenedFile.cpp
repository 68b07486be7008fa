#include "platform/reader/OpenedFile.h"

#include "common/RegularFile.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velk::platform::reader {

namespace {

// How many regions of data and holes a file's held bytes are counted over, one by one.
constexpr int kMaxDataRegions = 4096;

// Why a described file is none a reader is given, in the words of common::CheckRegularFile; empty for a regular one.
std::string RefusalOf(const struct stat& info)
{
    if (S_ISREG(info.st_mode)) {
        return std::string();
    }
    return S_ISDIR(info.st_mode) ? "the file is a folder"
                                 : "the file is not a regular file (a pipe, a device or a socket)";
}

// The path the kernel holds for an open descriptor: where the file lies now, every link followed.
std::string PathOfDescriptor(int descriptor)
{
    char path[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
    const ssize_t length = ::readlink(link.c_str(), path, sizeof(path) - 1);
    if (length <= 0 || path[0] != '/') {
        return std::string();
    }
    return std::string(path, static_cast<std::size_t>(length));
}

} // namespace

OpenedFile::OpenedFile(const std::string& path, Purpose purpose)
    : m_Path(path)
{
    if (purpose == Purpose::Reading) {
        // Opening some devices acts on them: only what names a regular file is opened to be read.
        const common::FileCheck check = common::CheckRegularFile(path);
        if (check.NamesNoFile()) {
            m_Reason = check.reason;
            return;
        }
        m_Descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } else {
        // A descriptor that only names the file: opening it so reaches no device's driver and blocks on no FIFO.
        m_Descriptor = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    }
    const int error = errno;
    struct stat info { };
    if (m_Descriptor < 0 || ::fstat(m_Descriptor, &info) != 0) {
        m_Reason = m_Descriptor < 0 && (error == ENOENT || error == ENOTDIR) ? "the file does not exist"
                                                                             : "the file cannot be opened";
    } else {
        m_Reason = RefusalOf(info);
    }
    if (!m_Reason.empty()) {
        if (m_Descriptor >= 0) {
            ::close(m_Descriptor);
            m_Descriptor = -1;
        }
        return;
    }
    m_Size = static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0));
    m_Device = info.st_dev;
    m_Inode = info.st_ino;
    m_Resolved = PathOfDescriptor(m_Descriptor);
    struct stat named { };
    m_Link = ::lstat(path.c_str(), &named) == 0 && S_ISLNK(named.st_mode);
}

OpenedFile::~OpenedFile()
{
    if (m_Descriptor >= 0) {
        ::close(m_Descriptor);
    }
}

std::string OpenedFile::Named() const
{
    return m_Link && !m_Resolved.empty() ? m_Path + " (a link to " + m_Resolved + ")" : m_Path;
}

bool OpenedFile::SameFile(const OpenedFile& other) const
{
    return IsOpen() && other.IsOpen() && m_Device == other.m_Device && m_Inode == other.m_Inode;
}

std::uint64_t OpenedFile::HeldBytes(int descriptor)
{
    struct stat info { };
    if (::fstat(descriptor, &info) != 0 || info.st_size <= 0) {
        return 0;
    }
    const off_t size = info.st_size;
    std::uint64_t data = 0;
    off_t at = 0;
    for (int region = 0; region < kMaxDataRegions && at < size; ++region) {
        const off_t start = ::lseek(descriptor, at, SEEK_DATA);
        if (start < 0 && errno == ENXIO) {
            at = size;
            break;
        }
        // A file system that cannot tell data from holes: all of it.
        const off_t end = start < 0 ? -1 : ::lseek(descriptor, start, SEEK_HOLE);
        if (end < start) {
            data = static_cast<std::uint64_t>(size);
            at = size;
            break;
        }
        data += static_cast<std::uint64_t>(end - start);
        at = end;
    }
    ::lseek(descriptor, 0, SEEK_SET);
    if (at < size) {
        // Past the regions looked at, what the file system allocated for the file and they did not hold.
        const std::uint64_t allocated = static_cast<std::uint64_t>(info.st_blocks) * 512;
        data += std::min(static_cast<std::uint64_t>(size - at), allocated > data ? allocated - data : 0);
    }
    return std::min(data, static_cast<std::uint64_t>(size));
}

} // namespace velk::platform::reader
