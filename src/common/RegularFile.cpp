/*
 * Sorts a path by type before and after opening it. CheckRegularFile passes the stat result
 * through KindOf, opens only what passed as regular, then puts the descriptor's own fstat through
 * KindOf again. Errors of stat and open go to Unreadable, which tells a missing file from one that
 * cannot be opened.
 */
#include "common/RegularFile.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velk::common {

namespace {

FileCheck KindOf(const struct stat& info)
{
    if (S_ISREG(info.st_mode)) {
        return { FileKind::Regular, std::string() };
    }
    if (S_ISDIR(info.st_mode)) {
        return { FileKind::Folder, "the file is a folder" };
    }
    return { FileKind::NotRegular, "the file is not a regular file (a pipe, a device or a socket)" };
}

FileCheck Unreadable(int error)
{
    // ENOTDIR means that a part before the last is no folder, as in "a.txt/b", so nothing can
    // exist there.
    if (error == ENOENT || error == ENOTDIR) {
        return { FileKind::Missing, "the file does not exist" };
    }
    return { FileKind::Unreadable, "the file cannot be opened" };
}

} // namespace

FileCheck CheckRegularFile(const std::string& path)
{
    // Opening some devices acts on them (a tape rewinds, a watchdog starts): only a regular file is opened.
    struct stat info { };
    if (::stat(path.c_str(), &info) != 0) {
        return Unreadable(errno);
    }
    FileCheck named = KindOf(info);
    if (!named.IsRegular()) {
        return named;
    }
    // Should a FIFO have taken the path's place since the stat, O_NONBLOCK keeps the open from
    // waiting for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return Unreadable(errno);
    }
    const bool described = ::fstat(fd, &info) == 0;
    ::close(fd);
    return described ? KindOf(info) : FileCheck { FileKind::Unreadable, "the file cannot be opened" };
}

} // namespace velk::common
