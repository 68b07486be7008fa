#include "command/PlayblastEncoder.h"

#include <QFileInfo>
#include <QProcess>

#include <cmath>

namespace velk::command {

QStringList PlayblastEncoder::Arguments(const QString& pictureFolder, const QString& videoPath, double framesPerSecond)
{
    QStringList arguments { QStringLiteral("-loglevel"), QStringLiteral("panic") };
    if (std::isfinite(framesPerSecond) && framesPerSecond > 0.0) {
        arguments << QStringLiteral("-framerate") << QString::number(framesPerSecond, 'g', 10);
    }
    arguments << QStringLiteral("-i") << pictureFolder + QStringLiteral("/Frame-%05d.jpg") << QStringLiteral("-c:v")
              << QStringLiteral("libvpx") << QStringLiteral("-crf") << QStringLiteral("10") << QStringLiteral("-b:v")
              << QStringLiteral("1M") << videoPath;
    return arguments;
}

int PlayblastEncoder::TimeoutMilliseconds(int frameCount)
{
    return 60000 + 1000 * (frameCount > 0 ? frameCount : 0);
}

PlayblastEncoder::Outcome PlayblastEncoder::Run(
    const QString& program, const QStringList& arguments, const QString& videoPath, int timeoutMs)
{
    Outcome outcome;
    QProcess encoder;
    // Nothing reads the encoder's output, so a full pipe must never stall it; with no input it answers any
    // question of its own with its default.
    encoder.setStandardInputFile(QProcess::nullDevice());
    encoder.setStandardOutputFile(QProcess::nullDevice());
    encoder.setStandardErrorFile(QProcess::nullDevice());
    encoder.start(program, arguments, QIODevice::ReadWrite);
    if (!encoder.waitForStarted()) {
        outcome.error = QStringLiteral("Playblast failed: the encoder %1 could not be started (%2).")
                            .arg(program, encoder.errorString());
        return outcome;
    }
    if (!encoder.waitForFinished(timeoutMs)) {
        encoder.kill();
        encoder.waitForFinished();
        outcome.error = QStringLiteral("Playblast failed: the encoder %1 was stopped after %2 s without finishing.")
                            .arg(program)
                            .arg(timeoutMs / 1000);
        return outcome;
    }
    if (encoder.exitStatus() != QProcess::NormalExit) {
        outcome.error = QStringLiteral("Playblast failed: the encoder %1 crashed.").arg(program);
        return outcome;
    }
    if (encoder.exitCode() != 0) {
        outcome.error = QStringLiteral("Playblast failed: the encoder %1 ended with status %2.")
                            .arg(program)
                            .arg(encoder.exitCode());
        return outcome;
    }
    const QFileInfo video(videoPath);
    if (!video.isFile() || video.size() == 0) {
        outcome.error = QStringLiteral("Playblast failed: the encoder %1 ended with status 0 but left no video at %2.")
                            .arg(program, videoPath);
        return outcome;
    }
    outcome.succeeded = true;
    return outcome;
}

} // namespace velk::command
