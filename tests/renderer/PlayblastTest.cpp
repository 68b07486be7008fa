// The playblast end to end on the GL test context: the command layer renders the playback range through the
// renderer into pictures of the screenshots folder and encodes them with the ffmpeg linked beside this program;
// ffprobe reads the video back. Screenshot files and their names, and the debug text's colours.

#include "SceneRendererFixture.h"

#include "support/TestEnvironment.h"

#include "command/CheckedMutex.h"
#include "command/Command.h"
#include "command/CommandImpl.h"
#include "command/PlayblastRequest.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "common/TimeStamp.h"
#include "jsengine/bus/GlobalSignals.h"
#include "maths/Vec2.h"
#include "renderer/OVRARenderer.h"
#include "renderer/RendererState.h"
#include "scene/NodeType.h"
#include "scenegraph/SceneGraph.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace velk::test {

namespace {

QString Picture(const QString& folder, int number)
{
    return folder + QStringLiteral("/Frame-%1.jpg").arg(number, 5, 10, QLatin1Char('0'));
}

// Distinct colours of a picture; 0 when it cannot be read.
int ColourCount(const QString& path)
{
    const QImage image(path);
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    return colours.size();
}

// "vp8,24/1,5": the codec, the frame rate and the frames ffprobe decodes.
QString Probe(const QString& video)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
        { "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
            "stream=codec_name,r_frame_rate,nb_read_frames", "-of", "csv=p=0", video });
    if (!probe.waitForFinished(60000))
        return QStringLiteral("ffprobe did not finish");
    return QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
}

// The window framebuffer's RGB, rows from the top, as a picture file holds them.
QImage ViewPixels()
{
    QImage image(GlTestContext::kWidth, GlTestContext::kHeight, QImage::Format_RGBA8888);
    glFinish();
    glReadPixels(0, 0, image.width(), image.height(), GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
    return image.mirrored().convertToFormat(QImage::Format_RGB32);
}

int Distance(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

class PlayblastTest : public SceneRendererTest {
protected:
    void SetUp() override
    {
        SceneRendererTest::SetUp();
        if (HasFatalFailure())
            return;
        m_Folder = command::CommandImpl::GetScreenshotsPath();
        RemoveOutputs();
    }

    void TearDown() override
    {
        common::SetTimeStampSource(nullptr);
        RemoveOutputs();
        SceneRendererTest::TearDown();
    }

    void RemoveOutputs()
    {
        QDir folder(m_Folder);
        for (const QString& name : folder.entryList({ "*.jpg", "*.webm" }, QDir::Files))
            folder.remove(name);
    }

    void SetRange(double start, double end, double current)
    {
        SetTimeValue("PlaybackStartFrame", start);
        SetTimeValue("PlaybackEndFrame", end);
        SetTimeValue("CurrentFrame", current);
    }

    QStringList Videos() const { return QDir(m_Folder).entryList({ "*.webm" }, QDir::Files); }
    // Everything in the folder but the pictures, hidden entries too, joined by blanks in the order of their names.
    std::string AllButPictures() const
    {
        QStringList entries;
        for (const QString& name :
            QDir(m_Folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name))
            if (!name.endsWith(QStringLiteral(".jpg")))
                entries.append(name);
        return entries.join(' ').toStdString();
    }

    QString m_Folder;
};

TEST_F(PlayblastTest, ARequestRendersTheRangeIntoAVp8VideoAndRestoresTheFrame)
{
    SetRange(10.0, 14.0, 3.0);
    SetTimeValue("FPS", 30.0);
    command::Scene::OutputPlayblast();
    // A picture for each of the frames that follow the request, then the view's own frames while it encodes.
    command::Command::RenderGL(2);
    command::Command::RenderGL(1);
    while (command::CommandImpl::IsPlayblastUnderWay()) {
        QThread::msleep(10);
        command::Command::RenderGL(2);
        command::Command::RenderGL(1);
    }

    EXPECT_FALSE(command::gPlayblastRequested.load());
    EXPECT_EQ(command::gPlayblastFolder, m_Folder);
    for (int number = 0; number < 5; ++number)
        EXPECT_GT(ColourCount(Picture(m_Folder, number)), 1) << number;
    EXPECT_FALSE(QFileInfo::exists(Picture(m_Folder, 5)));
    EXPECT_DOUBLE_EQ(TimeValue("CurrentFrame"), 3.0);

    const QStringList videos = Videos();
    ASSERT_EQ(videos.size(), 1);
    const QString video = m_Folder + QLatin1Char('/') + videos.front();
    EXPECT_EQ(Probe(video), QStringLiteral("vp8,30/1,5")); // at the scene's rate
    // With two characters in the scene the user sees one message for the whole playblast.
    const std::vector<std::string> reports = m_Bus->Reports();
    ASSERT_EQ(reports.size(), 1U);
    EXPECT_NE(reports[0].find(("Playblast generated in " + video).toStdString()), std::string::npos) << reports[0];
    EXPECT_EQ(m_Opened, QStringList { video });
    EXPECT_EQ(m_UsageEvents, QStringList { "Features/Playblast" });

    // One picture and its video stay in the build for review.
    const QString kept = QStringLiteral(VELK_SCREENSHOT_DIR);
    QDir().mkpath(kept);
    for (const auto& [from, to] : { std::pair { Picture(m_Folder, 2), QStringLiteral("/playblast-frame.jpg") },
             std::pair { video, QStringLiteral("/playblast.webm") } }) {
        QFile::remove(kept + to);
        EXPECT_TRUE(QFile::copy(from, kept + to)) << to.toStdString();
    }
}

TEST_F(PlayblastTest, OldPicturesGoUpToTheFirstGapAndTheRestStays)
{
    QImage old(4, 4, QImage::Format_RGB888);
    old.fill(Qt::red);
    for (int number = 0; number < 100; ++number)
        ASSERT_TRUE(old.save(Picture(m_Folder, number)));
    ASSERT_TRUE(old.save(Picture(m_Folder, 101)));
    SetRange(1.0, 2.0, 1.0);

    command::CommandImpl::RunPlayblast();

    for (int number : { 0, 1 })
        EXPECT_EQ(QImage(Picture(m_Folder, number)).width(), GlTestContext::kWidth) << number;
    for (int number = 2; number < 100; ++number)
        EXPECT_FALSE(QFileInfo::exists(Picture(m_Folder, number))) << number;
    EXPECT_TRUE(QFileInfo::exists(Picture(m_Folder, 101)));
    ASSERT_EQ(Videos().size(), 1);
    EXPECT_EQ(Probe(m_Folder + QLatin1Char('/') + Videos().front()),
        QStringLiteral("vp8,24/1,2")); // the default scene rate, not the encoder's 25
}

// A slip in the playback end, or a range past the frame numbers a playblast can give, is refused with an Error
// before any picture is rendered.
TEST_F(PlayblastTest, ARangeTooLongOrTooFarIsRefusedBeforeAnyPicture)
{
    for (const auto& [start, end] : { std::pair { 2.0, 99999999999.0 }, std::pair { 3e9, 3e9 + 10.0 } }) {
        m_Bus->Clear();
        SetTimeValue("EndFrame", end);
        SetRange(start, end, start);
        command::CommandImpl::RunPlayblast();
        EXPECT_FALSE(QFileInfo::exists(Picture(m_Folder, 0))) << end;
        EXPECT_DOUBLE_EQ(TimeValue("CurrentFrame"), start);
        EXPECT_EQ(m_Bus->CountReports("Playblast refused"), 1) << end;
        EXPECT_EQ(m_Bus->CountReports("Playblast generated"), 0) << end;
        EXPECT_TRUE(Videos().isEmpty()) << end;
        EXPECT_TRUE(m_Opened.isEmpty()) << end;
    }
}

// A range whose end lies before its start renders nothing; the encoder still runs, finds no picture and fails.
TEST_F(PlayblastTest, AnEncoderThatFailsIsAnErrorAndNothingIsOpened)
{
    SetRange(8.0, 4.0, 6.0);
    command::CommandImpl::RunPlayblast();

    EXPECT_FALSE(QFileInfo::exists(Picture(m_Folder, 0)));
    EXPECT_DOUBLE_EQ(TimeValue("CurrentFrame"), 6.0);
    const std::vector<std::string> reports = m_Bus->Reports();
    ASSERT_EQ(reports.size(), 1U);
    const std::string encoder = (QCoreApplication::applicationDirPath() + QStringLiteral("/ffmpeg")).toStdString();
    EXPECT_NE(reports[0].find("Playblast failed: the encoder " + encoder + " ended with status"), std::string::npos)
        << reports[0];
    EXPECT_EQ(m_Bus->CountReports("Playblast generated"), 0);
    EXPECT_TRUE(m_Opened.isEmpty());
    EXPECT_TRUE(m_UsageEvents.isEmpty());
}

QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A one-frame range, or a script, makes a second playblast in the second of the first: each leaves its own whole
// video under its own name, and a third whose encoding fails in that second removes neither.
TEST_F(PlayblastTest, TwoPlayblastsInTheSameSecondBothLeaveTheirVideosAndAFailureRemovesNeither)
{
    common::SetTimeStampSource([] { return std::string("2030-01-02_03h04m05s"); });
    const QString first = m_Folder + QStringLiteral("/2030-01-02_03h04m05s.webm");
    const QString second = m_Folder + QStringLiteral("/2030-01-02_03h04m05s-2.webm");
    SetRange(1.0, 3.0, 1.0);
    command::CommandImpl::RunPlayblast();
    SetRange(1.0, 2.0, 1.0);
    command::CommandImpl::RunPlayblast();

    EXPECT_EQ(m_Opened.join(' ').toStdString(), (first + QLatin1Char(' ') + second).toStdString());
    EXPECT_EQ(m_Bus->CountReports("Playblast generated"), 2);
    EXPECT_EQ(Probe(first), QStringLiteral("vp8,24/1,3"));
    EXPECT_EQ(Probe(second), QStringLiteral("vp8,24/1,2"));
    const QByteArray firstVideo = Contents(first);
    const QByteArray secondVideo = Contents(second);
    ASSERT_FALSE(firstVideo.isEmpty());
    ASSERT_FALSE(secondVideo.isEmpty());

    // A range that ends before it starts: no picture, and the encoder fails.
    m_Bus->Clear();
    SetRange(8.0, 4.0, 6.0);
    command::CommandImpl::RunPlayblast();
    EXPECT_EQ(m_Bus->CountReports("Playblast failed"), 1);
    EXPECT_EQ(m_Opened.size(), 2);
    EXPECT_EQ(Contents(first), firstVideo);
    EXPECT_EQ(Contents(second), secondVideo);
    // Nothing of the three encodings is left beside the videos and the pictures.
    EXPECT_EQ(AllButPictures(), "2030-01-02_03h04m05s-2.webm 2030-01-02_03h04m05s.webm");
}

// Programs named `name` that this process started and that still run (or wait to be reaped).
int ChildrenNamed(const QString& name)
{
    int count = 0;
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (comm) state ppid ...": the name may hold blanks, the parentheses close it.
        const QString text = QString::fromUtf8(stat.readAll());
        const int close = text.lastIndexOf(QLatin1Char(')'));
        const QStringList after = text.mid(close + 2).split(QLatin1Char(' '));
        if (after.size() > 1 && after[1] == self && text.mid(text.indexOf(QLatin1Char('(')) + 1).startsWith(name))
            ++count;
    }
    return count;
}

// Quitting or closing the window while the video is encoded goes on at once: the encoder is stopped instead of
// waited for, and no half-written video is left to look like a finished one.
TEST_F(PlayblastTest, AnEndOfRenderingDuringTheEncodingStopsTheEncoderAndLeavesNoVideo)
{
    SetTimeValue("EndFrame", 200.0);
    SetRange(0.0, 199.0, 5.0);
    QStringList texts;
    QObject receiver;
    QObject::connect(
        jsengine::GlobalSignals::GetInstance(), &jsengine::GlobalSignals::progressChanged, &receiver,
        [&texts](double, const QString& text) { texts.append(text); }, Qt::DirectConnection);
    command::Scene::OutputPlayblast();
    while (!texts.contains(QStringLiteral("Encoding the playblast video"))) {
        command::Command::RenderGL(2);
        command::Command::RenderGL(1);
    }
    ASSERT_TRUE(command::CommandImpl::IsPlayblastUnderWay());

    command::CommandImpl::AbandonPlayblast();

    EXPECT_FALSE(command::CommandImpl::IsPlayblastUnderWay());
    EXPECT_EQ(ChildrenNamed(QStringLiteral("ffmpeg")), 0);
    EXPECT_EQ(AllButPictures(), "") << "neither a video nor what its encoding left";
    EXPECT_TRUE(QFileInfo::exists(Picture(m_Folder, 199)));
    EXPECT_DOUBLE_EQ(TimeValue("CurrentFrame"), 5.0);
    EXPECT_EQ(m_Bus->CountReports("Playblast"), 0);
    EXPECT_TRUE(m_Opened.isEmpty());
}

TEST_F(PlayblastTest, CapturesAreNamedByFrameOrByTimeAndWrittenOnce)
{
    command::gPlayblastFolder = m_Folder;
    const struct {
        int request;
        const char* name;
    } rows[] = { { 7, "Frame-00007.jpg" }, { 123456, "Frame-123456.jpg" } };
    for (const auto& row : rows) {
        m_Gl->SetCaptureRequest(row.request);
        m_Gl->Render();
        EXPECT_GT(ColourCount(m_Folder + QLatin1Char('/') + QLatin1String(row.name)), 1) << row.name;
        EXPECT_EQ(m_Gl->GetCaptureRequest(), -1);
    }

    m_Gl->TakeScreenshot(-2);
    const QStringList shots = QDir(m_Folder).entryList({ "20*.jpg" }, QDir::Files);
    ASSERT_EQ(shots.size(), 1) << shots.join(' ').toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d_\\d\\dh\\d\\dm\\d\\ds\\.jpg$"))
                    .match(shots.front())
                    .hasMatch())
        << shots.front().toStdString();
    EXPECT_TRUE(m_Bus->Reports().empty());

    m_Gl->Render();
    EXPECT_EQ(QDir(m_Folder).entryList({ "*.jpg" }, QDir::Files).size(), 3);
}

// The ring follows the user's pointer over the view; a picture taken of the view holds the scene alone, and the
// frame after it draws the ring again.
TEST_F(PlayblastTest, CapturedPicturesHoldNoCursorRingAndTheNextFrameDrawsItAgain)
{
    command::gPlayblastFolder = m_Folder;
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        command::SceneImpl::SetMousePosition(maths::Vec2(GlTestContext::kWidth / 2, GlTestContext::kHeight / 2));
    }
    m_Gl->UpdateRenderer();
    const auto frame = [this] {
        m_Gl->Render();
        return ViewPixels();
    };
    m_Gl->SetShapedCursorVisible(false);
    const QImage scene = frame();
    m_Gl->SetShapedCursorVisible(true);
    const QImage withRing = frame();
    std::vector<QPoint> ring;
    for (int y = 0; y < scene.height(); ++y)
        for (int x = 0; x < scene.width(); ++x)
            if (Distance(scene.pixel(x, y), withRing.pixel(x, y)) > 150)
                ring.emplace_back(x, y);
    ASSERT_GT(ring.size(), 20U) << "the ring is drawn in a frame of the view";

    const struct {
        const char* capture;
        std::function<void()> request;
        QString pattern;
    } rows[] = { { "a playblast picture", [this] { m_Gl->SetCaptureRequest(3); }, QStringLiteral("Frame-00003.jpg") },
        { "a screenshot", [this] { m_Gl->RequestScreenshot(); }, QStringLiteral("20*.jpg") } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.capture);
        row.request();
        EXPECT_TRUE(frame() == scene) << "the captured frame is drawn without the ring";
        const QStringList pictures = QDir(m_Folder).entryList({ row.pattern }, QDir::Files);
        ASSERT_EQ(pictures.size(), 1);
        const QImage picture
            = QImage(m_Folder + QLatin1Char('/') + pictures.front()).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(picture.size(), scene.size());
        // The picture is compressed: over the ring's pixels it lies near the scene and far from the ring.
        long long offScene = 0, offRing = 0;
        for (const QPoint& p : ring) {
            offScene += Distance(picture.pixel(p), scene.pixel(p));
            offRing += Distance(picture.pixel(p), withRing.pixel(p));
        }
        EXPECT_LT(offScene * 4, offRing);
        EXPECT_TRUE(frame() == withRing) << "the ring is back in the next frame";
    }
}

// Screenshots are named after the second they are taken in: a second one in that second, or a file of the user's
// under that name, is kept, and the new one takes the next free name.
TEST_F(PlayblastTest, ScreenshotsOfOneSecondAreAllKept)
{
    common::SetTimeStampSource([] { return std::string("2030-01-02_03h04m05s"); });
    const QString users = m_Folder + QStringLiteral("/2030-01-02_03h04m05s.jpg");
    QFile file(users);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("the user's");
    file.close();

    for (int shot = 0; shot < 2; ++shot)
        m_Gl->TakeScreenshot(-2);

    EXPECT_EQ(Contents(users), QByteArray("the user's"));
    for (const char* name : { "/2030-01-02_03h04m05s-2.jpg", "/2030-01-02_03h04m05s-3.jpg" })
        EXPECT_GT(ColourCount(m_Folder + QLatin1String(name)), 1) << name;
    EXPECT_EQ(QDir(m_Folder).entryList({ "*.jpg" }, QDir::Files).size(), 3);
    EXPECT_TRUE(m_Bus->Reports().empty());
}

TEST_F(PlayblastTest, AScreenshotThatCannotBeWrittenIsAWarning)
{
    // The screenshots folder's place taken by a file: neither the folder nor the picture can be made.
    ASSERT_TRUE(QDir(m_Folder).removeRecursively());
    QFile blocker(m_Folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    m_Gl->TakeScreenshot(-2);
    QFile::remove(m_Folder);
    EXPECT_EQ(m_Bus->CountReports("The screenshot " + m_Folder.toStdString()), 1);
    EXPECT_EQ(m_Gl->GetCaptureRequest(), -1);
}

// The view's top strip steps the debug parameters instead of asking for a screenshot; below it Alt+P's request
// waits for the next drawn frame.
TEST_F(PlayblastTest, TheTopStripStepsDebugParametersAndBelowItAScreenshotIsRequested)
{
    m_Gl->State().debugParams = { 0.0f, 0.0f, 0.0f, 0.0f };
    const auto pressAt = [this](double x, double y) {
        {
            std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
            command::SceneImpl::SetMousePosition(maths::Vec2(x, y));
        }
        m_Gl->UpdateRenderer(); // the update copies the mouse position
        m_Gl->RequestScreenshot();
    };
    const struct {
        double x;
        int presses;
        std::array<float, 4> params;
    } rows[] = {
        { 10, 11, { 0.0f, 0.0f, 0.0f, 0.0f } }, // 1, 2, ..., 10, then back to 0
        { 10, 3, { 3.0f, 0.0f, 0.0f, 0.0f } },
        { 25, 2, { 3.0f, 0.2f, 0.0f, 0.0f } },
        { 45, 21, { 3.0f, 0.2f, 0.0f, 0.0f } }, // 0.5, ..., 10, then back to 0
        { 65, 3, { 3.0f, 0.2f, 0.0f, 1.0f } }, // 1, 0, 1
        { 90, 4, { 3.0f, 0.2f, 0.0f, 1.0f } },
    };
    for (const auto& row : rows) {
        for (int i = 0; i < row.presses; ++i)
            pressAt(row.x, 5);
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_NEAR(m_Gl->State().debugParams[k], row.params[k], 1e-5) << "x " << row.x << " parameter " << k;
        EXPECT_EQ(m_Gl->GetCaptureRequest(), -1) << row.x;
    }

    pressAt(10, 20);
    EXPECT_EQ(m_Gl->GetCaptureRequest(), -2);
    EXPECT_FLOAT_EQ(m_Gl->State().debugParams[0], 3.0f);
    m_Gl->Render();
    EXPECT_EQ(m_Gl->GetCaptureRequest(), -1);
    EXPECT_EQ(QDir(m_Folder).entryList({ "20*.jpg" }, QDir::Files).size(), 1);
    m_Gl->State().debugParams = { 0.0f, 0.0f, 0.0f, 0.0f };
}

// The debug trigger in the view's top-right corner reads every joint's influence states from the scene: it takes
// the scene mutex itself, so a command can run right after it.
TEST_F(PlayblastTest, TheInfluenceTableTriggerReadsTheSceneUnderItsOwnLocks)
{
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        command::SceneImpl::SetMousePosition(maths::Vec2(GlTestContext::kWidth - 2, 5));
        m_Gl->AddPendings(m_Graph->GetNodesOfType(scene::NodeTypes::Joint));
        m_Graph->SetChanged(true);
    }
    m_Gl->UpdateRenderer();
    ASSERT_FALSE(m_Gl->GetJoints().empty());
    const int before = m_Gl->State().debugState;
    for (int i = 0; i < 4; ++i)
        m_Gl->Trigger2();
    EXPECT_EQ(m_Gl->State().debugState, before);
    EXPECT_TRUE(command::gSceneMutex.try_lock());
    command::gSceneMutex.unlock();
    EXPECT_TRUE(m_Bus->Reports().empty());
}

TEST(RenderTimeColourTest, GreenTurnsWhiteAt2SecondsThenRed)
{
    const struct {
        double milliseconds;
        double r, g, b;
    } rows[]
        = { { 0.0, 0.0, 1.0, 0.0 }, { 1000.0, 0.5, 1.0, 0.5 }, { 2000.0, 1.0, 1.0, 1.0 }, { 4000.0, 1.0, 0.5, 0.5 } };
    for (const auto& row : rows) {
        const scene::Color c = renderer::OVRARenderer::RenderTimeColor(row.milliseconds);
        EXPECT_DOUBLE_EQ(c.GetR(), row.r) << row.milliseconds;
        EXPECT_DOUBLE_EQ(c.GetG(), row.g) << row.milliseconds;
        EXPECT_DOUBLE_EQ(c.GetB(), row.b) << row.milliseconds;
        EXPECT_DOUBLE_EQ(c.GetA(), 1.0);
    }
}

} // namespace

} // namespace velk::test
