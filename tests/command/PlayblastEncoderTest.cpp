// The playblast's encoder step on real programs: only an encoder that starts, ends by itself with status 0 and
// leaves a video succeeds; one that hangs is stopped, and a failed one leaves no video.

#include "support/TestEnvironment.h"

#include "command/PlayblastEncoder.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <vector>

namespace velk::test {

namespace {

using command::PlayblastEncoder;

TEST(PlayblastEncoderTest, ArgumentsAreTheFixedListAtTheScenesFrameRate)
{
    const auto withRate = [](const char* rate) {
        return QStringList { "-loglevel", "panic", "-n", "-progress", "pipe:1", "-framerate", rate, "-i",
            "/shots/Frame-%05d.jpg", "-c:v", "libvpx", "-crf", "10", "-b:v", "1M", "/shots/a b.webm" };
    };
    const QStringList withoutRate { "-loglevel", "panic", "-n", "-progress", "pipe:1", "-i", "/shots/Frame-%05d.jpg",
        "-c:v", "libvpx", "-crf", "10", "-b:v", "1M", "/shots/a b.webm" };
    const struct {
        double fps;
        QStringList arguments;
    } rows[] = {
        { 24.0, withRate("24") },
        { 29.97, withRate("29.97") },
        { 0.0, withoutRate },
        { -24.0, withoutRate },
        { std::nan(""), withoutRate },
    };
    for (const auto& row : rows) {
        EXPECT_EQ(PlayblastEncoder::Arguments(QStringLiteral("/shots"), QStringLiteral("/shots/a b.webm"), row.fps),
            row.arguments)
            << row.fps;
    }
    EXPECT_EQ(PlayblastEncoder::TimeoutMilliseconds(0), 60000);
    EXPECT_EQ(PlayblastEncoder::TimeoutMilliseconds(100), 160000);
}

TEST(PlayblastEncoderTest, OnlyAnEncoderThatEndsWellAndLeavesAVideoSucceeds)
{
    const QString folder = QString::fromStdString(MakeTempDir("encoder"));
    const QString video = folder + QStringLiteral("/out.webm");
    // A setup folder like the application's, without the encoder in it.
    const QString missing = folder + QStringLiteral("/ffmpeg");
    const QString writer = QStringLiteral("/bin/sh");
    const struct {
        const char* what;
        QString program;
        QStringList arguments;
        int timeoutMs;
        bool succeeded;
        const char* error;
    } rows[] = {
        { "missing", missing, {}, 5000, false, "could not be started" },
        { "failing", QStringLiteral("/bin/false"), {}, 5000, false, "ended with status 1." },
        { "no video", QStringLiteral("/bin/true"), {}, 5000, false, "ended with status 0 but left no video at" },
        { "empty video", writer, { "-c", "touch \"$0\"", video }, 5000, false, "left no video" },
        { "hanging", QStringLiteral("/bin/sleep"), { "30" }, 1000, false, "was stopped after 1 s" },
        { "failing half-way", writer, { "-c", "echo part > \"$0\"; exit 3", video }, 5000, false,
            "ended with status 3." },
        { "hanging half-way", writer, { "-c", "echo part > \"$0\"; exec sleep 30", video }, 1000, false,
            "was stopped after 1 s" },
        { "video", writer, { "-c", "echo frames > \"$0\"", video }, 5000, true, "" },
    };
    for (const auto& row : rows) {
        QFile::remove(video);
        const PlayblastEncoder::Outcome outcome
            = PlayblastEncoder::Run(row.program, row.arguments, video, row.timeoutMs);
        EXPECT_EQ(outcome.succeeded, row.succeeded) << row.what;
        if (row.succeeded) {
            EXPECT_TRUE(outcome.error.isEmpty()) << row.what;
            continue;
        }
        EXPECT_TRUE(outcome.error.startsWith(QStringLiteral("Playblast failed: the encoder ") + row.program))
            << row.what << ": " << outcome.error.toStdString();
        EXPECT_TRUE(outcome.error.contains(QLatin1String(row.error)))
            << row.what << ": " << outcome.error.toStdString();
        // A half-written video would look like a finished one.
        EXPECT_FALSE(QFile::exists(video)) << row.what;
    }
}

// A file already at the video's path was not made by this encoding: the encoder is not started, and the file
// stays as it was whatever the encoder would have done.
TEST(PlayblastEncoderTest, AFileAlreadyAtTheVideosPathIsRefusedAndKept)
{
    const QString folder = QString::fromStdString(MakeTempDir("encoder-taken"));
    const QString video = folder + QStringLiteral("/out.webm");
    const QString started = folder + QStringLiteral("/started");
    const struct {
        const char* what;
        QString script;
    } rows[] = {
        { "failing", QStringLiteral("touch \"$1\"; exit 1") },
        { "overwriting", QStringLiteral("touch \"$1\"; echo new > \"$0\"") },
    };
    for (const auto& row : rows) {
        QFile earlier(video);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly | QIODevice::Truncate));
        earlier.write("earlier video");
        earlier.close();
        const PlayblastEncoder::Outcome outcome
            = PlayblastEncoder::Run(QStringLiteral("/bin/sh"), { "-c", row.script, video, started }, video, 5000);
        EXPECT_FALSE(outcome.succeeded) << row.what;
        EXPECT_TRUE(outcome.error.contains(QStringLiteral("a file is already at ") + video))
            << row.what << ": " << outcome.error.toStdString();
        EXPECT_FALSE(QFile::exists(started)) << row.what;
        ASSERT_TRUE(earlier.open(QIODevice::ReadOnly)) << row.what;
        EXPECT_EQ(earlier.readAll(), QByteArray("earlier video")) << row.what;
        earlier.close();
    }
}

// The encoder's progress report comes in blocks of "key=value" lines, cut anywhere by the pipe.
TEST(PlayblastEncoderTest, ThePicturesEncodedAreTheLastWholeFrameLine)
{
    const struct {
        QByteArray text;
        int pictures;
        QByteArray left;
    } rows[] = {
        { "", -1, "" },
        { "frame=12", -1, "frame=12" },
        { "frame=12\nfps=3.1\nprogress=continue\n", 12, "" },
        { "frame=3\nframe=17\nprogress=continue\nframe=2", 17, "frame=2" },
        { "frame=  40\r\nprogress=end\r\n", 40, "" },
        { "frame=x\nframe=-4\nframes=9\n", -1, "" },
    };
    for (const auto& row : rows) {
        QByteArray text = row.text;
        EXPECT_EQ(PlayblastEncoder::TakePicturesEncoded(text), row.pictures) << row.text.constData();
        EXPECT_EQ(text, row.left) << row.text.constData();
    }
}

// The encoding's progress follows the encoder's reports, and a stop asked meanwhile kills the encoder at once and
// leaves no half-written video, as when the user quits during the encoding.
TEST(PlayblastEncoderTest, TheProgressFollowsTheEncoderAndAStopRemovesTheHalfWrittenVideo)
{
    const QString folder = QString::fromStdString(MakeTempDir("encoder-stop"));
    const QString video = folder + QStringLiteral("/out.webm");
    // Writes part of the video and reports two pictures, then would go on for half a minute.
    const QStringList script { "-c",
        "echo part > \"$0\"; printf 'frame=1\nprogress=continue\nframe=2\nprogress=continue\n'; exec sleep 30", video };
    std::atomic<bool> stop { false };
    std::vector<int> reported;
    PlayblastEncoder::Watch watch;
    watch.stop = &stop;
    watch.picturesEncoded = [&](int pictures) {
        reported.push_back(pictures);
        if (pictures == 2) {
            stop.store(true);
        }
    };
    const PlayblastEncoder::Outcome outcome
        = PlayblastEncoder::Run(QStringLiteral("/bin/sh"), script, video, 60000, watch);

    EXPECT_EQ(reported.back(), 2);
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_TRUE(outcome.stopped);
    EXPECT_FALSE(QFile::exists(video));
}

} // namespace

} // namespace velk::test
