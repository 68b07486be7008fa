// A playblast's video on a real folder: it takes its name only once whole, the first name of its second that no
// file holds, and what its encoding leaves goes with it and nothing else does.

#include "support/TestEnvironment.h"

#include "command/PlayblastVideo.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>

namespace velk::test {

namespace {

using command::PlayblastVideo;

const QString kStamp = QStringLiteral("2030-01-02_03h04m05s");

// Everything in the folder, hidden entries too, joined by blanks in the order of their names.
std::string Entries(const QString& folder)
{
    return QDir(folder)
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)
        .join(' ')
        .toStdString();
}

std::string Sorted(QStringList names)
{
    names.sort();
    return names.join(' ').toStdString();
}

bool Write(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly) && file.write(content) == content.size();
}

QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

TEST(PlayblastVideoTest, VideosOfOneSecondTakeTheFirstFreeNamesAndLeaveEveryOtherFileAlone)
{
    const QString folder = QString::fromStdString(MakeTempDir("playblast-names"));
    // A file of the user's under the name the second video of that second would take.
    ASSERT_TRUE(Write(folder + QStringLiteral("/") + kStamp + QStringLiteral("-2.webm"), "the user's"));
    const struct {
        const char* content;
        const char* name;
    } rows[] = {
        { "first", "2030-01-02_03h04m05s.webm" },
        { "second", "2030-01-02_03h04m05s-3.webm" },
        { "third", "2030-01-02_03h04m05s-4.webm" },
    };
    for (const auto& row : rows) {
        const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        {
            const PlayblastVideo video(folder, kStamp);
            ASSERT_TRUE(video.IsValid()) << row.content;
            ASSERT_TRUE(Write(video.EncodedPath(), row.content)) << row.content;
            EXPECT_FALSE(QFile::exists(folder + QLatin1Char('/') + QLatin1String(row.name))) << row.content;
            QString error;
            EXPECT_EQ(video.Publish(&error), folder + QLatin1Char('/') + QLatin1String(row.name)) << row.content;
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        }
        EXPECT_EQ(Entries(folder), Sorted(QStringList(before) << QLatin1String(row.name))) << row.content;
        EXPECT_EQ(Read(folder + QLatin1Char('/') + QLatin1String(row.name)), QByteArray(row.content));
    }
    EXPECT_EQ(Read(folder + QStringLiteral("/") + kStamp + QStringLiteral("-2.webm")), QByteArray("the user's"));
    for (const auto& row : rows)
        EXPECT_EQ(Read(folder + QLatin1Char('/') + QLatin1String(row.name)), QByteArray(row.content)) << row.name;
}

// A failed or stopped encoding is never published: its half-written video goes with the work folder, and the
// videos of the same second already there stay.
TEST(PlayblastVideoTest, AnEncodingNeverPublishedLeavesNothingAndRemovesNothingElse)
{
    const QString folder = QString::fromStdString(MakeTempDir("playblast-failed"));
    const QString earlier = folder + QLatin1Char('/') + PlayblastVideo::VideoName(kStamp, 1);
    ASSERT_TRUE(Write(earlier, "earlier video"));
    const std::string before = Entries(folder);
    {
        const PlayblastVideo video(folder, kStamp);
        ASSERT_TRUE(video.IsValid());
        EXPECT_FALSE(QFile::exists(video.EncodedPath()));
        ASSERT_TRUE(Write(video.EncodedPath(), "half"));
    }
    EXPECT_EQ(Entries(folder), before);
    EXPECT_EQ(Read(earlier), QByteArray("earlier video"));
}

} // namespace

} // namespace velk::test
