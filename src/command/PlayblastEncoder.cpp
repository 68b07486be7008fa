/*
 * Runs the external video encoder as a child process and judges how it ended. The caller builds
 * the command line with Arguments and the limit with TimeoutMilliseconds, then calls Run, which
 * blocks its thread until the encoder ends, is stopped or runs out of time. While it waits, Run
 * gathers the encoder's output in a buffer from which TakePicturesEncoded takes whole lines. Every
 * failure once the encoder has started removes the file at the video's path.
 */
#include "command/PlayblastEncoder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cmath>

namespace velk::command {

namespace {

// How long the encoder runs between two looks at the stop request and its progress.
constexpr int kLookMilliseconds = 50;

// The wait after the kill matters: callers remove the video next, and a process still alive could
// hold the file open or go on writing it.
void StopEncoder(QProcess& encoder)
{
    encoder.kill();
    encoder.waitForFinished();
}

} // namespace

QStringList PlayblastEncoder::Arguments(const QString& pictureFolder, const QString& videoPath, double framesPerSecond)
{
    QStringList arguments { QStringLiteral("-loglevel"), QStringLiteral("panic"), QStringLiteral("-n"),
        QStringLiteral("-progress"), QStringLiteral("pipe:1") };
    // Infinity and NaN are caught here as well as zero and negative rates.
    if (std::isfinite(framesPerSecond) && framesPerSecond > 0.0) {
        // Ten significant digits keep fractional rates close: 30000/1001 is written as
        // 29.97002997, and 30 simply as 30.
        arguments << QStringLiteral("-framerate") << QString::number(framesPerSecond, 'g', 10);
    }
    // The rate has to stand before -i, as it applies to the input that follows it. %05d stands for
    // a number of five digits, as in Frame-00001.jpg.
    arguments << QStringLiteral("-i") << pictureFolder + QStringLiteral("/Frame-%05d.jpg") << QStringLiteral("-c:v")
              << QStringLiteral("libvpx") << QStringLiteral("-crf") << QStringLiteral("10") << QStringLiteral("-b:v")
              << QStringLiteral("1M") << videoPath;
    return arguments;
}

int PlayblastEncoder::TimeoutMilliseconds(int frameCount)
{
    // One minute plus one second per frame: 240 frames give 300000 ms. A negative count is taken
    // as 0.
    return 60000 + 1000 * (frameCount > 0 ? frameCount : 0);
}

int PlayblastEncoder::TakePicturesEncoded(QByteArray& progressText)
{
    int pictures = -1;
    // Each turn removes one line, wanted or not, so the loop ends when no line end is left.
    // "frame=12\nfps=3\nframe=1" returns 12 and leaves "frame=1" behind, which may yet become
    // "frame=15".
    for (int end = progressText.indexOf('\n'); end >= 0; end = progressText.indexOf('\n')) {
        const QByteArray line = progressText.left(end).trimmed();
        progressText.remove(0, end + 1);
        if (!line.startsWith("frame=")) {
            continue;
        }
        bool number = false;
        const int value = line.mid(6).trimmed().toInt(&number);
        // A count that is no number or is negative is passed over, and an earlier good one stands.
        if (number && value >= 0) {
            pictures = value;
        }
    }
    return pictures;
}

PlayblastEncoder::Outcome PlayblastEncoder::Run(
    const QString& program, const QStringList& arguments, const QString& videoPath, int timeoutMs)
{
    return Run(program, arguments, videoPath, timeoutMs, Watch());
}

PlayblastEncoder::Outcome PlayblastEncoder::Run(
    const QString& program, const QStringList& arguments, const QString& videoPath, int timeoutMs, const Watch& watch)
{
    Outcome outcome;
    // Without a stop flag the encoding cannot be stopped from outside.
    const auto stopRequested = [&watch] { return watch.stop != nullptr && watch.stop->load(); };
    const auto stopped = [&outcome, &program] {
        outcome.stopped = true;
        outcome.error
            = QStringLiteral("Playblast stopped: the encoder %1 was stopped before it finished.").arg(program);
        return outcome;
    };
    // Nothing has been started or written yet, so there is nothing to kill or remove.
    if (stopRequested()) {
        return stopped();
    }
    // The failure paths below remove the file at the video's path, which must then be the encoder's own.
    if (QFileInfo::exists(videoPath)) {
        outcome.error
            = QStringLiteral("Playblast failed: a file is already at %1, and the encoder %2 never replaces one.")
                  .arg(videoPath, program);
        return outcome;
    }
    QProcess encoder;
    // With no input it answers any question of its own with its default; its messages are silenced and its
    // progress is read as it comes, so no pipe fills up and stalls it.
    encoder.setStandardInputFile(QProcess::nullDevice());
    encoder.setStandardErrorFile(QProcess::nullDevice());
    encoder.start(program, arguments, QIODevice::ReadWrite);
    if (!encoder.waitForStarted()) {
        outcome.error = QStringLiteral("Playblast failed: the encoder %1 could not be started (%2).")
                            .arg(program, encoder.errorString());
        return outcome;
    }
    QElapsedTimer running;
    running.start();
    QByteArray progress;
    // Starts below 0 so that a first report of 0 pictures reaches the caller too.
    int encoded = -1;
    const auto readProgress = [&] {
        progress += encoder.readAllStandardOutput();
        const int pictures = TakePicturesEncoded(progress);
        if (pictures > encoded) {
            encoded = pictures;
            if (watch.picturesEncoded) {
                watch.picturesEncoded(pictures);
            }
        }
    };
    for (;;) {
        // The stop request is looked at before the end of the process, so it wins even when the
        // encoder has just finished.
        if (stopRequested()) {
            StopEncoder(encoder);
            QFile::remove(videoPath);
            return stopped();
        }
        // waitForFinished is also the pause between two looks. It returns false for a process that
        // has already ended, hence the look at the state first.
        if (encoder.state() == QProcess::NotRunning || encoder.waitForFinished(kLookMilliseconds)) {
            break;
        }
        readProgress();
        if (running.elapsed() >= timeoutMs) {
            StopEncoder(encoder);
            QFile::remove(videoPath);
            outcome.error = QStringLiteral("Playblast failed: the encoder %1 was stopped after %2 s without finishing.")
                                .arg(program)
                                .arg(timeoutMs / 1000);
            return outcome;
        }
    }
    // Takes in what the encoder wrote between the last look and its end, so the final count is not
    // lost.
    readProgress();
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    if (encoder.exitStatus() != QProcess::NormalExit) {
        outcome.error = QStringLiteral("Playblast failed: the encoder %1 crashed.").arg(program);
    } else if (encoder.exitCode() != 0) {
        outcome.error = QStringLiteral("Playblast failed: the encoder %1 ended with status %2.")
                            .arg(program)
                            .arg(encoder.exitCode());
    } else {
        // Status 0 is not enough: the video must be there and hold something.
        const QFileInfo video(videoPath);
        if (!video.isFile() || video.size() == 0) {
            outcome.error
                = QStringLiteral("Playblast failed: the encoder %1 ended with status 0 but left no video at %2.")
                      .arg(program, videoPath);
        }
    }
    if (!outcome.error.isEmpty()) {
        QFile::remove(videoPath);
        return outcome;
    }
    outcome.succeeded = true;
    return outcome;
}

} // namespace velk::command
