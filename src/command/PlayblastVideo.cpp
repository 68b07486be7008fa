#include "command/PlayblastVideo.h"

#include "common/TimeStamp.h"

#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace velk::command {

namespace {

// Far more than one second can hold: a folder where every one of these names is taken is reported instead.
constexpr int kMostVideosPerStamp = 1000;

std::filesystem::path NativePath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

} // namespace

PlayblastVideo::PlayblastVideo(const QString& folder, const QString& stamp)
    : m_Folder(folder)
    , m_Stamp(stamp)
    , m_Work(folder + QStringLiteral("/.playblast-XXXXXX"))
{
}

QString PlayblastVideo::EncodedPath() const
{
    return m_Work.filePath(VideoName(m_Stamp, 1));
}

QString PlayblastVideo::VideoName(const QString& stamp, int n)
{
    return QString::fromStdString(common::StampedName(stamp.toStdString(), n, ".webm"));
}

QString PlayblastVideo::Publish(QString* error) const
{
    const QString encoded = EncodedPath();
    for (int n = 1; n <= kMostVideosPerStamp; ++n) {
        const QString name = m_Folder + QLatin1Char('/') + VideoName(m_Stamp, n);
        // A second link to the whole video, made in one step and only where no file holds the name: another
        // playblast of the same second, here or in another instance of the program, cannot slip in between.
        std::error_code failure;
        std::filesystem::create_hard_link(NativePath(encoded), NativePath(name), failure);
        if (!failure) {
            return name;
        }
        if (failure == std::errc::file_exists) {
            continue;
        }
        // A file system without hard links: Qt's rename, which refuses a name that is taken.
        if (failure == std::errc::operation_not_permitted || failure == std::errc::operation_not_supported) {
            if (QFileInfo::exists(name)) {
                continue;
            }
            if (QFile::rename(encoded, name)) {
                return name;
            }
        }
        *error = QStringLiteral("Playblast failed: the video could not be given the name %1 (%2).")
                     .arg(name, QString::fromStdString(failure.message()));
        return QString();
    }
    *error = QStringLiteral("Playblast failed: the folder %1 already holds %2 videos named %3.")
                 .arg(m_Folder)
                 .arg(kMostVideosPerStamp)
                 .arg(VideoName(m_Stamp, 1));
    return QString();
}

} // namespace velk::command
