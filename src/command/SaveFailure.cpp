#include "command/SaveFailure.h"

#include "command/logger/Logger.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>

#include <cerrno>
#include <iterator>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace velk::command {

namespace {

using Cause = SaveFailure::Cause;

// One row per cause: what the user reads after "File cannot be saved.", `%1` the subject, `%2` the device's reason.
// The causes found before writing are the user's to mend (a warning, as a refused name is); the others failed a
// write under way.
struct CauseWords {
    Cause cause;
    const char* solution;
    int level;
    bool quotesReason;
};

constexpr CauseWords kCauses[] = {
    { Cause::Folder, "%1 is a folder: please choose a file name inside it, then save again.", Logger::Warning, false },
    { Cause::NotAFile,
        "%1 is not a regular file (a pipe, a device or a socket): please choose another name, then save again.",
        Logger::Warning, false },
    { Cause::MissingFolder, "The folder %1 does not exist: please choose an existing folder, then save again.",
        Logger::Warning, false },
    { Cause::NotAFolder, "%1 is a file, not a folder: please choose an existing folder, then save again.",
        Logger::Warning, false },
    { Cause::ReadOnlyFile, "%1 is read-only: please make it writable or save under another name.", Logger::Warning,
        false },
    { Cause::ReadOnlyDisk, "%1 is on a read-only disk: please save on another disk.", Logger::Warning, false },
    { Cause::Permissions, "Please, check file permissions: the folder %1 does not let you write in it.",
        Logger::Warning, false },
    { Cause::DiskFull,
        "The disk that holds %1 is full. The previous file was left as it was: please free some space, then save "
        "again.",
        Logger::Error, false },
    { Cause::Other, "%1 could not be written (%2). The previous file was left as it was: please save again.",
        Logger::Error, true },
};

const CauseWords& WordsOf(Cause cause)
{
    for (const CauseWords& words : kCauses) {
        if (words.cause == cause) {
            return words;
        }
    }
    return kCauses[std::size(kCauses) - 1];
}

// The stat of `path` (links followed), or the error that kept it.
int Stat(const QString& path, struct stat& info)
{
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? 0 : errno;
}

// The nearest of the folder and the folders above it that exists, as the path names them.
QString NearestExisting(QString folder)
{
    struct stat info { };
    while (Stat(folder, info) == ENOENT && folder != QFileInfo(folder).absolutePath()) {
        folder = QFileInfo(folder).absolutePath();
    }
    return folder;
}

// What keeps the folder that is to hold `path` from taking a new file, if anything.
std::optional<SaveFailure> FolderFailure(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    struct stat info { };
    const int error = Stat(folder, info);
    if (error == ENOENT || error == ENOTDIR) {
        const QString nearest = NearestExisting(folder);
        const bool file = Stat(nearest, info) == 0 && !S_ISDIR(info.st_mode);
        return file ? SaveFailure { Cause::NotAFolder, nearest, {} } : SaveFailure { Cause::MissingFolder, folder, {} };
    }
    if (error != 0) {
        return SaveFailure { Cause::Permissions, folder, {} };
    }
    if (!S_ISDIR(info.st_mode)) {
        return SaveFailure { Cause::NotAFolder, folder, {} };
    }
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0) {
        return SaveFailure { errno == EROFS ? Cause::ReadOnlyDisk : Cause::Permissions, folder, {} };
    }
    return std::nullopt;
}

} // namespace

std::optional<SaveFailure> SaveFailure::BeforeWriting(const QString& path)
{
    struct stat info { };
    const int error = Stat(path, info);
    if (error != 0) {
        return FolderFailure(path);
    }
    if (S_ISDIR(info.st_mode)) {
        return SaveFailure { Cause::Folder, path, {} };
    }
    if (!S_ISREG(info.st_mode)) {
        return SaveFailure { Cause::NotAFile, path, {} };
    }
    if (::access(QFile::encodeName(path).constData(), W_OK) != 0) {
        return SaveFailure { errno == EROFS ? Cause::ReadOnlyDisk : Cause::ReadOnlyFile, path, {} };
    }
    // The new file is made beside the old one and renamed over it.
    return FolderFailure(path);
}

SaveFailure SaveFailure::OfOpenFailure(const QString& path, const QFileDevice& file)
{
    return BeforeWriting(path).value_or(SaveFailure { Cause::Other, path, file.errorString() });
}

SaveFailure SaveFailure::OfWriteFailure(const QString& path, const QFileDevice& file)
{
    // Qt reports a write that found no room as a resource error; a quota reached leaves no room either.
    const QString folder = QFileInfo(path).absolutePath();
    struct statvfs disk { };
    const bool noRoom = ::statvfs(QFile::encodeName(folder).constData(), &disk) == 0 && disk.f_bavail == 0;
    if (file.error() == QFileDevice::ResourceError || noRoom) {
        return SaveFailure { Cause::DiskFull, folder, {} };
    }
    return SaveFailure { Cause::Other, path, file.errorString() };
}

void SaveFailure::Report() const
{
    const CauseWords& words = WordsOf(cause);
    const QString named = QDir::toNativeSeparators(subject);
    const QString solution = words.quotesReason ? QString::fromLatin1(words.solution).arg(named, reason)
                                                : QString::fromLatin1(words.solution).arg(named);
    gLogger.Report(QStringLiteral("File cannot be saved."), solution, words.level);
}

} // namespace velk::command
