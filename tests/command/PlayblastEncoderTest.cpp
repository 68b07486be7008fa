// The playblast's encoder step on real programs: only an encoder that starts, ends by itself with status 0 and
// leaves a video succeeds; one that hangs is stopped.

#include "support/TestEnvironment.h"

#include "command/PlayblastEncoder.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>

namespace velk::test {

namespace {

using command::PlayblastEncoder;

TEST(PlayblastEncoderTest, ArgumentsAreTheFixedListAtTheScenesFrameRate)
{
    const auto withRate = [](const char* rate) {
        return QStringList { "-loglevel", "panic", "-framerate", rate, "-i", "/shots/Frame-%05d.jpg", "-c:v", "libvpx",
            "-crf", "10", "-b:v", "1M", "/shots/a b.webm" };
    };
    const QStringList withoutRate { "-loglevel", "panic", "-i", "/shots/Frame-%05d.jpg", "-c:v", "libvpx", "-crf", "10",
        "-b:v", "1M", "/shots/a b.webm" };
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
    }
}

} // namespace

} // namespace velk::test
