// The GL view's entry points into the command layer: the first synchronisation, the per-frame update and draw,
// the view resize and the end of rendering at shut-down.

#include "support/BusRecorder.h"
#include "support/CommandHarness.h"

#include "command/CheckedMutex.h"
#include "command/Command.h"
#include "command/CommandImpl.h"
#include "command/PlayblastRequest.h"
#include "command/SceneImpl.h"
#include "jsengine/bus/GlobalSignals.h"
#include "scenegraph/SceneGraph.h"

#include <QCoreApplication>
#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace velk::test {

namespace {

class GLEntryPointsTest : public CommandHarness {
protected:
    void SetUp() override
    {
        CommandHarness::SetUp();
        command::gGLReady.store(true);
        command::gPlayblastRequested.store(false);
        m_Renderer->ClearCalls();
    }

    void TearDown() override
    {
        command::gGLReady.store(true);
        command::gPlayblastRequested.store(false);
        CommandHarness::TearDown();
    }

    unsigned CameraValue(const char* name)
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        unsigned value = 0;
        m_Graph->GetAttributeValue(command::SceneImpl::GetDefaultCamera(), name, value);
        return value;
    }
};

TEST_F(GLEntryPointsTest, FirstSynchronisationStartsTheRendererAtTheRatiosSize)
{
    const struct {
        double ratio;
        const char* init;
    } rows[] = { { 1.0, "Init(800,640)" }, { 1.5, "Init(1200,960)" }, { 2.0, "Init(1600,1280)" } };
    for (const auto& row : rows) {
        m_Renderer->ClearCalls();
        command::CommandImpl::InitializeGL(row.ratio);
        const std::vector<std::string> calls = m_Renderer->Calls();
        ASSERT_GE(calls.size(), 3U);
        EXPECT_EQ(calls[0], row.init);
        EXPECT_EQ(m_Renderer->CallsTo("AddPendings").size(), 1U);
        EXPECT_EQ(calls.back(), "SetCameraUid(" + command::SceneImpl::GetDefaultCamera() + ")");
    }
}

TEST_F(GLEntryPointsTest, KindsUpdateDrawOrBothUntilRenderingEnds)
{
    const struct {
        int kind;
        std::vector<std::string> calls;
    } rows[] = {
        { 1, { "Render()" } },
        { 2, { "UpdateRenderer()" } },
        { 0, { "UpdateRenderer()", "Render()" } },
    };
    for (const auto& row : rows) {
        m_Renderer->ClearCalls();
        command::Command::RenderGL(row.kind);
        EXPECT_EQ(m_Renderer->Calls(), row.calls) << "kind " << row.kind;
    }

    command::CommandImpl::ClearGLReady();
    m_Renderer->ClearCalls();
    for (int kind : { 0, 1, 2 }) {
        command::Command::RenderGL(kind);
    }
    EXPECT_TRUE(m_Renderer->Calls().empty());
}

TEST_F(GLEntryPointsTest, UpdateTakesTheSceneMutexAndClearsTheChangedFlag)
{
    m_Graph->SetChanged(true);
    command::Command::RenderGL(2);
    EXPECT_FALSE(m_Graph->IsChanged());
    // The mutex is free again: a command can take it.
    EXPECT_TRUE(command::gSceneMutex.try_lock());
    command::gSceneMutex.unlock();
}

// This program's folder holds no encoder: the playblast renders its frames, then reports the missing encoder
// as a failure and opens nothing. Each picture takes the place of one drawn frame, so the window draws its
// interface and the progress between two pictures.
TEST_F(GLEntryPointsTest, ARaisedPlayblastRequestRunsOnePlayblastInPlaceOfTheNextFrames)
{
    SetTimeValue("PlaybackStartFrame", 2.0);
    SetTimeValue("PlaybackEndFrame", 4.0);
    SetTimeValue("CurrentFrame", 7.0);
    QStringList opened;
    int usageEvents = 0;
    command::CommandImpl::SetOpenFileHook([&opened](const QString& path) { opened.append(path); });
    command::CommandImpl::SetUsageEventSink(
        [&usageEvents](const QString&, const QString&, bool, bool) { ++usageEvents; });
    std::vector<std::pair<double, QString>> progress;
    QObject receiver;
    QObject::connect(jsengine::GlobalSignals::GetInstance(), &jsengine::GlobalSignals::progressChanged, &receiver,
        [&progress](double percent, const QString& text) { progress.emplace_back(percent, text); });
    m_Bus->Clear();

    command::Command::RenderGL(2);
    command::Command::RenderGL(1);
    m_Renderer->ClearCalls();
    command::gPlayblastRequested.store(true);
    // A frame drawn without a synchronisation of the interface before it takes no picture: the interface
    // would not show the progress between two pictures.
    command::Command::RenderGL(1);
    EXPECT_TRUE(m_Renderer->CallsTo("SetCaptureRequest").empty());
    for (int frame = 0; frame < 3; ++frame) {
        command::Command::RenderGL(2);
        command::Command::RenderGL(1);
        EXPECT_TRUE(command::gSceneMutex.try_lock()) << "the mutex is let go between pictures";
        command::gSceneMutex.unlock();
    }
    EXPECT_FALSE(command::gPlayblastRequested.load());
    EXPECT_TRUE(command::CommandImpl::IsPlayblastUnderWay());
    EXPECT_EQ(m_Renderer->CallsTo("SetCaptureRequest").size(), 3U);
    EXPECT_EQ(m_Bus->Count("progressFinished"), 0);
    // Then the view's own frames again while the encoder runs, until its outcome is reported.
    while (command::CommandImpl::IsPlayblastUnderWay()) {
        QThread::msleep(10);
        command::Command::RenderGL(2);
        command::Command::RenderGL(1);
    }
    command::CommandImpl::SetOpenFileHook(nullptr);
    command::CommandImpl::SetUsageEventSink(nullptr);

    EXPECT_EQ(m_Renderer->CallsTo("SetCaptureRequest"),
        (std::vector<std::string> { "SetCaptureRequest(0)", "SetCaptureRequest(1)", "SetCaptureRequest(2)" }));
    // The three pictures each update under the mutex, beside the updates of the synchronisations.
    const std::vector<std::string> calls = m_Renderer->Calls();
    std::vector<std::string> captured;
    for (std::size_t i = 0; i + 2 < calls.size(); ++i) {
        if (calls[i + 1].rfind("SetCaptureRequest", 0) == 0) {
            captured.push_back(calls[i] + " " + calls[i + 1] + " " + calls[i + 2]);
        }
    }
    EXPECT_EQ(captured,
        (std::vector<std::string> { "UpdateRenderer() SetCaptureRequest(0) Render()",
            "UpdateRenderer() SetCaptureRequest(1) Render()", "UpdateRenderer() SetCaptureRequest(2) Render()" }));
    EXPECT_DOUBLE_EQ(TimeValue("CurrentFrame"), 7.0);
    EXPECT_EQ(m_Bus->Count("progressFinished"), 1);
    const std::vector<std::pair<double, QString>> expected = { { 0.0, "Rendering the playblast pictures" },
        { 30.0, "Rendering picture 1 of 3" }, { 60.0, "Rendering picture 2 of 3" },
        { 90.0, "Rendering picture 3 of 3" }, { 90.0, "Encoding the playblast video" } };
    EXPECT_EQ(progress, expected);

    const std::vector<std::string> reports = m_Bus->Reports();
    ASSERT_EQ(reports.size(), 1U);
    const std::string encoder = (QCoreApplication::applicationDirPath() + QStringLiteral("/ffmpeg")).toStdString();
    EXPECT_NE(reports[0].find("Playblast failed: the encoder " + encoder + " could not be started"), std::string::npos)
        << reports[0];
    EXPECT_EQ(m_Bus->CountReports("Playblast generated"), 0);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(usageEvents, 0);
}

TEST_F(GLEntryPointsTest, ResizeWritesTheCameraThenTellsTheView)
{
    m_Bus->Clear();
    ::testing::internal::CaptureStdout();
    command::Command::ResizeView(0, 130, 1280, 960);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(CameraValue("Width"), 1280U);
    EXPECT_EQ(CameraValue("Height"), 960U);
    EXPECT_EQ(m_Renderer->CallsTo("ResizeView"), std::vector<std::string> { "ResizeView(130)" });
    EXPECT_NE(printed.find("CommandImpl::ResizeView 0,130 -> 1280 - 960\n"), std::string::npos) << printed;
    EXPECT_EQ(m_Bus->Count("sceneViewResized"), 1);
}

TEST_F(GLEntryPointsTest, CleanUpReleasesTheRendererAndTheOpenCLReleaseNeedsNoInstance)
{
    command::Command::CleanUpGL();
    EXPECT_EQ(m_Renderer->CallsTo("Cleanup").size(), 1U);
    command::Command::ReleaseNumIKOpenCL();
    EXPECT_TRUE(command::gSceneMutex.try_lock());
    command::gSceneMutex.unlock();
}

} // namespace

} // namespace velk::test
