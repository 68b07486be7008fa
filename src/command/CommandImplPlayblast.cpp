#include "command/CheckedMutex.h"
#include "command/CommandImpl.h"
#include "command/PlayblastEncoder.h"
#include "command/PlayblastRequest.h"
#include "command/PlayblastVideo.h"
#include "command/RendererFacade.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "command/logger/Logger.h"
#include "common/PrintMessage.h"
#include "common/TimeStamp.h"
#include "jsengine/bus/GlobalSignals.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/SceneGraph.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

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

// The share of the progress the pictures take; the encoding, which takes about as long, has the rest.
constexpr double kPicturesPercent = 50.0;

// The playblast under way, stepped on the render thread one picture per drawn frame: between two pictures the
// window draws its interface, the progress with it, and the GUI thread is never held at a synchronisation.
struct PlayblastRun {
    bool capturing = false;
    int first = 0;
    int last = -1;
    int next = 0;
    double restoredFrame = 0.0;
    // From the first frame change to the restored frame: the user's changes stand back meanwhile. Made and let
    // go under the scene mutex.
    std::unique_ptr<SceneImpl::PlayblastHold> hold;
};
PlayblastRun gRun;
// From the start of the pictures to the video's outcome told: what is asked of the playblast from the GUI thread
// (a quit waits for it) reads this, while the run and the encoding belong to the thread that draws.
std::atomic<bool> gUnderWay { false };
// Render thread only, as the run.
bool gPictureAllowed = false;

void ReportPlayblastProgress(double percent, const QString& text)
{
    // Queued to the GUI thread, which draws the progress between two pictures.
    emit jsengine::GlobalSignals::GetInstance()->progressChanged(percent, text);
}

const QString& EncodingText()
{
    static const QString text = QStringLiteral("Encoding the playblast video");
    return text;
}

// The encoder runs beside the render thread, which goes on drawing frames meanwhile; the outcome is reported
// from the render thread once the encoder is done. Stopped and joined before it goes, so no exit waits for the
// encoder or leaves it running.
class EncodingJob {
public:
    EncodingJob(QString program, QStringList arguments, std::unique_ptr<PlayblastVideo> video, int frameCount)
        : m_Video(std::move(video))
        , m_Thread([this, program = std::move(program), arguments = std::move(arguments), frameCount] {
            PlayblastEncoder::Watch watch;
            watch.stop = &m_Stop;
            watch.picturesEncoded = [frameCount](int pictures) {
                if (frameCount > 0) {
                    ReportPlayblastProgress(
                        kPicturesPercent + (100.0 - kPicturesPercent) * std::min(pictures, frameCount) / frameCount,
                        EncodingText());
                }
            };
            m_Outcome = PlayblastEncoder::Run(
                program, arguments, m_Video->EncodedPath(), PlayblastEncoder::TimeoutMilliseconds(frameCount), watch);
            m_Done.store(true);
            // The next frame reports the outcome.
            emit jsengine::GlobalSignals::GetInstance()->glViewportChanged();
        })
    {
    }
    ~EncodingJob()
    {
        m_Stop.store(true);
        Wait();
    }
    EncodingJob(const EncodingJob&) = delete;
    EncodingJob& operator=(const EncodingJob&) = delete;

    bool IsDone() const { return m_Done.load(); }
    void Wait()
    {
        if (m_Thread.joinable()) {
            m_Thread.join();
        }
    }
    // After Wait.
    const PlayblastEncoder::Outcome& GetOutcome() const { return m_Outcome; }
    const PlayblastVideo& GetVideo() const { return *m_Video; }

private:
    std::unique_ptr<PlayblastVideo> m_Video;
    PlayblastEncoder::Outcome m_Outcome;
    std::atomic<bool> m_Done { false };
    std::atomic<bool> m_Stop { false };
    // Last, so that it starts once the members it writes exist.
    std::thread m_Thread;
};
std::unique_ptr<EncodingJob> gEncoding;

void ReportEncodingFailure(const QString& error)
{
    gLogger.Report(error,
        QStringLiteral("Check that ffmpeg with the libvpx encoder lies beside the program and that the playback "
                       "range holds at least one frame."),
        Logger::Error);
}

void StartEncoding(int frameCount)
{
    auto video = std::make_unique<PlayblastVideo>(gPlayblastFolder, QString::fromStdString(common::GetTimeStamp()));
    if (!video->IsValid()) {
        gUnderWay.store(false);
        SceneImpl::TellOperationEnded();
        ReportEncodingFailure(
            QStringLiteral("Playblast failed: no folder for the encoding could be made in %1.").arg(gPlayblastFolder));
        return;
    }
    const QString encoder = QCoreApplication::applicationDirPath() + QStringLiteral("/ffmpeg");
    const QStringList arguments
        = PlayblastEncoder::Arguments(gPlayblastFolder, video->EncodedPath(), SceneFramesPerSecond());
    gLogger.WriteLogLine(encoder + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')), Logger::Log);
    ReportPlayblastProgress(kPicturesPercent, EncodingText());
    gEncoding = std::make_unique<EncodingJob>(encoder, arguments, std::move(video), frameCount);
}

void FinishEncoding()
{
    const std::unique_ptr<EncodingJob> job = std::move(gEncoding);
    job->Wait();
    // The video and its outcome are the playblast's last work: a quit that waits for it may go once they are told.
    struct EndOfPlayblast {
        ~EndOfPlayblast() { gUnderWay.store(false); }
    } const end;
    SceneImpl::TellOperationEnded();
    const PlayblastEncoder::Outcome& outcome = job->GetOutcome();
    if (!outcome.succeeded) {
        ReportEncodingFailure(outcome.error);
        return;
    }
    QString error;
    const QString video = job->GetVideo().Publish(&error);
    if (video.isEmpty()) {
        ReportEncodingFailure(error);
        return;
    }
    gLogger.Report(QStringLiteral("Playblast generated in ") + video, QStringLiteral("Use a browser to review it."),
        Logger::Success);
    OpenFile(video);
    CommandImpl::SendUsageEvent(QStringLiteral("Features"), QStringLiteral("Playblast"), false, false);
}

// Under the scene mutex: the playblast's own frame change, with what follows a user's one (the reference pose of
// an Auto solver follows the frame), but no signal; true when the frame changed, so that the caller tells the
// interface once the mutex is free.
bool MoveToFrame(double frame)
{
    CommandStatus status = status::NothingDone;
    SceneImpl::SetCurrentFrame(frame, status);
    if (status != status::Changed) {
        return false;
    }
    if (SceneImpl::GetRefPoseMode(SceneImpl::ManagerLookup::Quiet) == static_cast<int>(scene::RefPoseMode::Auto)) {
        CommandStatus refPose = status::NothingDone;
        SceneImpl::UpdateRefPose(refPose);
    }
    return true;
}

void TellFrameChanged()
{
    emit jsengine::GlobalSignals::GetInstance()->timelineCurrentFrameChanged();
}

// Puts the user's frame back and lets the scene go, under the scene mutex.
void EndCapture()
{
    gRun.capturing = false;
    bool moved = false;
    {
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        {
            const scenegraph::LongOperation::Step step(gRun.hold->Operation());
            moved = MoveToFrame(gRun.restoredFrame);
        }
        gRun.hold.reset();
    }
    if (moved) {
        TellFrameChanged();
    }
}

} // namespace

void CommandImpl::CapturePlayblastFrame(int frame, int pictureNumber)
{
    bool moved = false;
    {
        // The frame is set, evaluated and drawn under one lock: nothing can move the scene between the frame
        // change and the picture of that frame.
        std::lock_guard<CheckedMutex> lock(gSceneMutex);
        std::optional<scenegraph::LongOperation::Step> step;
        if (gRun.hold != nullptr) {
            step.emplace(gRun.hold->Operation());
        }
        moved = MoveToFrame(frame);
        RendererFacade* renderer = GetRenderer();
        // A long operation of another thread that lets the event loop run has released the mutex over a half-built
        // scene: the frame shows what the renderer last had.
        if (SceneImpl::Ask(SceneImpl::Gate::Purpose::Look).Go()) {
            renderer->UpdateRenderer();
        }
        renderer->SetCaptureRequest(pictureNumber);
        renderer->Render();
    }
    if (moved) {
        TellFrameChanged();
    }
}

void CommandImpl::SetOpenFileHook(OpenFileHook hook)
{
    std::lock_guard<std::mutex> lock(gOpenFileMutex);
    gOpenFileHook = std::move(hook);
}

void CommandImpl::AllowPlayblastPicture()
{
    gPictureAllowed = true;
}

bool CommandImpl::IsPlayblastUnderWay()
{
    return gRun.capturing || gEncoding != nullptr;
}

bool CommandImpl::IsPlayblastUnderWayFromAnyThread()
{
    return gUnderWay.load();
}

bool CommandImpl::StartPlayblast()
{
    if (IsPlayblastUnderWay()) {
        gLogger.Report(QStringLiteral("A playblast is already being made."),
            QStringLiteral("Wait until it has finished, then ask again."), Logger::Warning);
        return false;
    }
    if (gPlayblastFolder.isEmpty()) {
        gPlayblastFolder = GetScreenshotsPath();
    }
    std::unique_lock<CheckedMutex> lock(gSceneMutex);
    // A long operation waiting for the event loop holds a half-built scene or a solve under way; a node drag holds
    // temporary effectors that the pictures would show.
    if (SceneImpl::Ask(SceneImpl::Gate::Purpose::StartOperation).Refused()) {
        return false;
    }
    RemoveOldPictures();

    const double current = SceneImpl::GetCurrentFrame();
    CommandStatus moved = status::NothingDone;
    const double start = std::trunc(SceneImpl::GoToPlaybackStartFrame(moved));
    const double end = std::trunc(SceneImpl::GoToPlaybackEndFrame(moved));
    const double limit = static_cast<double>(std::numeric_limits<int>::max()) - kMaxPlayblastFrames;
    if (!(end - start < kMaxPlayblastFrames && std::fabs(start) < limit && std::fabs(end) < limit)) {
        MoveToFrame(current);
        lock.unlock();
        gLogger.Report(QStringLiteral("Playblast refused: the playback range from frame %1 to frame %2 is too long "
                                      "or too far for a playblast, which takes at most %3 frames")
                           .arg(start, 0, 'g', 12)
                           .arg(end, 0, 'g', 12)
                           .arg(kMaxPlayblastFrames, 0, 'f', 0),
            QStringLiteral("Shorten the playback range, then make the playblast again."), Logger::Error);
        return false;
    }
    gRun = PlayblastRun { true, static_cast<int>(start), static_cast<int>(end), static_cast<int>(start), current,
        std::make_unique<SceneImpl::PlayblastHold>() };
    gUnderWay.store(true);
    lock.unlock();
    if (moved == status::Changed) {
        TellFrameChanged();
    }
    ReportPlayblastProgress(0.0, QStringLiteral("Rendering the playblast pictures"));
    return true;
}

bool CommandImpl::StepPlayblast()
{
    // Each drawn frame uses up the synchronisation before it.
    const bool pictureAllowed = std::exchange(gPictureAllowed, false);
    if (gEncoding != nullptr) {
        if (gEncoding->IsDone()) {
            FinishEncoding();
        }
        return false;
    }
    if (!gRun.capturing || !pictureAllowed) {
        return false;
    }
    if (gRun.next <= gRun.last) {
        const int picture = gRun.next - gRun.first;
        const int count = gRun.last - gRun.first + 1;
        CapturePlayblastFrame(gRun.next, picture);
        ++gRun.next;
        ReportPlayblastProgress(kPicturesPercent * (picture + 1) / count,
            QStringLiteral("Rendering picture %1 of %2").arg(picture + 1).arg(count));
        return true;
    }
    EndCapture();
    StartEncoding(gRun.last >= gRun.first ? gRun.last - gRun.first + 1 : 0);
    return false;
}

void CommandImpl::WaitForPlayblast()
{
    while (gRun.capturing) {
        AllowPlayblastPicture();
        StepPlayblast();
    }
    if (gEncoding != nullptr) {
        FinishEncoding();
    }
}

void CommandImpl::AbandonPlayblast()
{
    if (gRun.capturing) {
        EndCapture();
    }
    gEncoding.reset();
    gUnderWay.store(false);
}

void CommandImpl::RunPlayblast()
{
    if (StartPlayblast()) {
        WaitForPlayblast();
    }
}

} // namespace velk::command
