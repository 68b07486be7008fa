#pragma once

// Texture files for the stand-in image reader (tests/platform/image/FakeImageReader.cpp), which answers what the
// file's word after the PNG signature says, and a record of the pictures it was asked to decode.

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velk::test::stand_in {

constexpr const char* kSignature = "\x89PNG\r\n\x1a\n";
using Rgba = std::array<unsigned char, 4>;

// A picture the stand-in answers as one pixel of `colour`.
inline bool WritePicture(const std::string& path, const Rgba& colour)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << kSignature;
    file.write(reinterpret_cast<const char*>(colour.data()), colour.size());
    file << '\n';
    return static_cast<bool>(file);
}

// A picture whose decode the stand-in holds under way, reading nothing else, until Release. It carries `dataBytes`
// of data more: the reader's time budget grows with the data its file holds, so that a slow machine's wait for
// what the test does meanwhile stays within it.
inline bool WriteHeldPicture(const std::string& path, std::size_t dataBytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << kSignature << "hold\n";
    const std::string block(1 << 16, '\x55');
    for (std::size_t written = 0; written < dataBytes; written += block.size()) {
        file.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    return static_cast<bool>(file);
}

// Lets the held decode go on: the stand-in answers one pixel of `colour`. The file keeps its identity (size and
// modification time as before): it is still the file whose decode was asked for.
inline bool Release(const std::string& path, const Rgba& colour)
{
    struct stat before { };
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (descriptor < 0 || ::fstat(descriptor, &before) != 0) {
        return false;
    }
    const timespec times[2] = { before.st_atim, before.st_mtim };
    const bool released = ::pwrite(descriptor, colour.data(), colour.size(), 8) == static_cast<ssize_t>(colour.size())
        && ::futimens(descriptor, times) == 0;
    ::close(descriptor);
    return released;
}

// While it lives, the process's error output goes to `file`, where the stand-in's words reach it (readers' error
// output is forwarded to the program's): how many times it was asked to decode a file is counted there.
class ReaderRequests {
public:
    explicit ReaderRequests(const std::string& file)
        : m_File(file)
    {
        std::fflush(stderr);
        m_Saved = ::dup(STDERR_FILENO);
        const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (descriptor >= 0) {
            ::dup2(descriptor, STDERR_FILENO);
            ::close(descriptor);
        }
    }
    ~ReaderRequests()
    {
        std::fflush(stderr);
        if (m_Saved >= 0) {
            ::dup2(m_Saved, STDERR_FILENO);
            ::close(m_Saved);
        }
    }
    ReaderRequests(const ReaderRequests&) = delete;
    ReaderRequests& operator=(const ReaderRequests&) = delete;

    // How many times the stand-in was asked to decode the file at `path` so far: the file there now, by its identity
    // (a file saved over since is another).
    int Count(const std::string& path) const
    {
        struct stat identity { };
        if (::stat(path.c_str(), &identity) != 0) {
            return 0;
        }
        std::ifstream file(m_File, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const std::string line = "the stand-in image reader decodes "
            + std::to_string(static_cast<unsigned long long>(identity.st_dev)) + ":"
            + std::to_string(static_cast<unsigned long long>(identity.st_ino)) + "\n";
        int count = 0;
        for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + line.size())) {
            ++count;
        }
        return count;
    }

private:
    std::string m_File;
    int m_Saved = -1;
};

// How many processes this one started run the program `reader` now: a reader ended and reaped is gone.
inline int RunningReaders(const QString& reader)
{
    const QString program = QFileInfo(reader).canonicalFilePath();
    int running = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(tasks.filePath(task + QStringLiteral("/children")));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& pid : children.readAll().split(' ')) {
            const QString exe = QStringLiteral("/proc/%1/exe").arg(QString::fromLatin1(pid.trimmed()));
            running += !pid.trimmed().isEmpty() && QFileInfo(exe).symLinkTarget() == program ? 1 : 0;
        }
    }
    return running;
}

} // namespace velk::test::stand_in
