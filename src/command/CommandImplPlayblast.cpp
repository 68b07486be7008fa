#include "command/CheckedMutex.h"
#include "command/CommandImpl.h"
#include "command/PlayblastEncoder.h"
#include "command/PlayblastRequest.h"
#include "command/RendererFacade.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "command/logger/Logger.h"
#include "common/PrintMessage.h"
#include "common/TimeStamp.h"
#include "scenegraph/SceneGraph.h"

#include <QCoreApplication>
#include <QFile>

#include <cmath>
#include <cstdio>
#include <limits>
#include <mutex>

namespace velk::command {

QString gPlayblastFolder;

namespace {

std::mutex gOpenFileMutex;
CommandImpl::OpenFileHook gOpenFileHook;

// The most pictures one playblast takes, over an hour of video at 25 frames a second: a slip in the playback end
// (99999999999) would otherwise render until the disk is full, past the frame numbers an int holds.
constexpr double kMaxPlayblastFrames = 100000.0;

QString FramePicture(int number)
{
    return gPlayblastFolder + QStringLiteral("/Frame-%1.jpg").arg(number, 5, 10, QLatin1Char('0'));
}

// The pictures of an earlier playblast, up to the first number that is missing: the encoder reads the
// numbers from 0 until one is missing, so anything after a gap is never part of a video.
void RemoveOldPictures()
{
    for (int number = 0;; ++number) {
        const QString path = FramePicture(number);
        const int result = std::remove(QFile::encodeName(path).constData());
        common::PrintMessage(2, "remove: %s, ret = %d\n", qPrintable(path), result);
        if (result != 0) {
            return;
        }
    }
}

double SceneFramesPerSecond()
{
    std::lock_guard<CheckedMutex> lock(gSceneMutex);
    double fps = 0.0;
    scenegraph::SceneGraph::GetInstance()->GetAttributeValue(SceneImpl::GetDefaultTime(), "FPS", fps);
    return fps;
}

void OpenFile(const QString& path)
{
    CommandImpl::OpenFileHook hook;
    {
        std::lock_guard<std::mutex> lock(gOpenFileMutex);
        hook = gOpenFileHook;
    }
    if (hook) {
        hook(path);
    }
}

} // namespace

void CommandImpl::CapturePlayblastFrame(int frame, int pictureNumber)
{
    Scene::SetCurrentFrame(frame);
    std::lock_guard<CheckedMutex> lock(gSceneMutex);
    RendererFacade* renderer = GetRenderer();
    // A file operation that lets the event loop run has released the mutex over a half-built scene: the frame
    // shows what the renderer last had.
    if (!SceneImpl::IsFileOperationWaiting()) {
        renderer->UpdateRenderer();
    }
    renderer->SetCaptureRequest(pictureNumber);
    renderer->Render();
}

void CommandImpl::SetOpenFileHook(OpenFileHook hook)
{
    std::lock_guard<std::mutex> lock(gOpenFileMutex);
    gOpenFileHook = std::move(hook);
}

void CommandImpl::RunPlayblast()
{
    if (gPlayblastFolder.isEmpty()) {
        gPlayblastFolder = GetScreenshotsPath();
    }
    RemoveOldPictures();

    const double current = Scene::GetCurrentFrame();
    const double start = std::trunc(Scene::GoToPlaybackStartFrame());
    const double end = std::trunc(Scene::GoToPlaybackEndFrame());
    const double limit = static_cast<double>(std::numeric_limits<int>::max()) - kMaxPlayblastFrames;
    if (!(end - start < kMaxPlayblastFrames && std::fabs(start) < limit && std::fabs(end) < limit)) {
        Scene::SetCurrentFrame(current);
        gLogger.Report(QStringLiteral("Playblast refused: the playback range from frame %1 to frame %2 is too long "
                                      "or too far for a playblast, which takes at most %3 frames")
                           .arg(start, 0, 'g', 12)
                           .arg(end, 0, 'g', 12)
                           .arg(kMaxPlayblastFrames, 0, 'f', 0),
            QStringLiteral("Shorten the playback range, then make the playblast again."), Logger::Error);
        return;
    }
    const int first = static_cast<int>(start);
    const int last = static_cast<int>(end);
    for (int frame = first; frame <= last; ++frame) {
        CapturePlayblastFrame(frame, frame - first);
    }
    Scene::SetCurrentFrame(current);

    const QString video = gPlayblastFolder + QLatin1Char('/') + QString::fromStdString(common::GetTimeStamp())
        + QStringLiteral(".webm");
    const QString encoder = QCoreApplication::applicationDirPath() + QStringLiteral("/ffmpeg");
    const QStringList arguments = PlayblastEncoder::Arguments(gPlayblastFolder, video, SceneFramesPerSecond());
    gLogger.WriteLogLine(encoder + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')), Logger::Log);

    const int frameCount = last >= first ? last - first + 1 : 0;
    const PlayblastEncoder::Outcome outcome
        = PlayblastEncoder::Run(encoder, arguments, video, PlayblastEncoder::TimeoutMilliseconds(frameCount));
    if (!outcome.succeeded) {
        gLogger.Report(outcome.error,
            QStringLiteral("Check that ffmpeg with the libvpx encoder lies beside the program and that the playback "
                           "range holds at least one frame."),
            Logger::Error);
        return;
    }
    gLogger.Report(QStringLiteral("Playblast generated in ") + video, QStringLiteral("Use a browser to review it."),
        Logger::Success);
    OpenFile(video);
    SendUsageEvent(QStringLiteral("Features"), QStringLiteral("Playblast"), false, false);
}

} // namespace velk::command
