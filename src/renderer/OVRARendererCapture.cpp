#include "renderer/OVRARenderer.h"

#include "command/CheckedMutex.h"
#include "command/CommandImpl.h"
#include "command/PlayblastRequest.h"
#include "command/logger/Logger.h"
#include "common/ElapsedTimer.h"
#include "common/PrintMessage.h"
#include "common/Profiler.h"
#include "common/TimeStamp.h"
#include "ovra/ovra.h"
#include "renderer/JointClass.h"
#include "renderer/RenderStates.h"
#include "renderer/RendererState.h"
#include "renderer/ShaderPrograms.h"
#include "renderer/ViewportClass.h"
#include "scenegraph/SceneGraph.h"

#include <QFile>

#include <epoxy/gl.h>

namespace velk::renderer {

namespace {

// Each column of the view's top strip steps one debug parameter; the strip is a developer's tool.
struct DebugStep {
    int belowX;
    float step;
    float wrapAbove; // back to 0 when the stepped value exceeds it
};
constexpr DebugStep kDebugSteps[]
    = { { 20, 1.0f, 10.0f }, { 40, 0.1f, 1.0f }, { 60, 0.5f, 10.0f }, { 80, 1.0f, 1.0f } };

// The pictures of a playblast go where the playblast reads them back; a screenshot goes to the screenshots folder.
QString CaptureFolder(bool playblastFrame)
{
    if (playblastFrame && !command::gPlayblastFolder.isEmpty())
        return command::gPlayblastFolder;
    return command::CommandImpl::GetScreenshotsPath();
}

// Far more screenshots than one second can hold.
constexpr int kMostScreenshotsPerStamp = 1000;

struct ScreenshotName {
    QString path;
    // Claimed by an empty file of this screenshot's own, which a failed write takes away again.
    bool claimed = false;
};

// The first name of the second that no file holds, claimed at once, so that a second screenshot of the same second,
// here or in another instance of the program, takes the next one and none replaces another. A free name that
// cannot be claimed (a folder that cannot be written to) is given unclaimed: its write fails as well and is
// reported.
ScreenshotName ClaimScreenshotName(const QString& folder)
{
    const std::string stamp = common::GetTimeStamp();
    for (int n = 1; n <= kMostScreenshotsPerStamp; ++n) {
        const QString path = folder + QLatin1Char('/') + QString::fromStdString(common::StampedName(stamp, n, ".jpg"));
        QFile claim(path);
        if (claim.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return { path, true };
        if (!claim.exists())
            return { path, false };
    }
    return {};
}

} // namespace

void OVRARenderer::SetCaptureRequest(int frame)
{
    m_ScreenshotRequest = frame >= 0 ? frame : -1;
}

int OVRARenderer::GetCaptureRequest() const
{
    return m_ScreenshotRequest;
}

void OVRARenderer::RequestScreenshot()
{
    const auto lock = LockRenderer();
    if (m_MouseY >= 15) {
        m_ScreenshotRequest = -2;
        return;
    }
    for (std::size_t i = 0; i < 4; ++i) {
        const DebugStep& row = kDebugSteps[i];
        if (m_MouseX >= row.belowX)
            continue;
        float& value = m_State.debugParams[i];
        if (i == 0)
            value = value == 10.0f ? 0.0f : value + 1.0f;
        else
            value = value + row.step > row.wrapAbove ? 0.0f : value + row.step;
        break;
    }
    common::PrintMessage(3, "P: %0.2f %0.2f %0.2f %0.2f\n", m_State.debugParams[0], m_State.debugParams[1],
        m_State.debugParams[2], m_State.debugParams[3]);
    // The command layer's screenshot command asks for a redraw after this call, which shows the new values.
}

void OVRARenderer::TakeScreenshot(int request)
{
    m_ScreenshotRequest = -1;
    if (request == -1)
        return;
    const bool playblastFrame = request >= 0;
    const QString folder = CaptureFolder(playblastFrame);
    const ScreenshotName screenshot = playblastFrame ? ScreenshotName() : ClaimScreenshotName(folder);
    const QString name = playblastFrame ? folder + QStringLiteral("/Frame-%1.jpg").arg(request, 5, 10, QLatin1Char('0'))
                                        : screenshot.path;
    // The picture is the 3D view, which lies above the panel below it in the window, whatever viewport the last
    // pass left set.
    GLint previous[4] = { 0, 0, 0, 0 };
    glGetIntegerv(GL_VIEWPORT, previous);
    glViewport(0, static_cast<GLint>(m_State.panelHeight), m_State.windowWidth, m_State.windowHeight);
    const bool written = ovra::utils::do_screenshot(QFile::encodeName(name).constData(), false);
    glViewport(previous[0], previous[1], previous[2], previous[3]);
    if (playblastFrame) {
        common::PrintMessage(2, "Shooting playblast %s\n", qPrintable(name));
        if (!written)
            LogLine(QStringLiteral("WARNING: the playblast picture %1 could not be written.").arg(name));
        return;
    }
    common::PrintMessage(2, "Shooting screenshot %s\n", qPrintable(name));
    if (!written) {
        if (screenshot.claimed)
            QFile::remove(name);
        command::gLogger.Report(QStringLiteral("The screenshot %1 could not be written.").arg(name),
            QStringLiteral("Check that the screenshots folder exists and can be written to."),
            command::Logger::Warning);
    }
}

void OVRARenderer::PrintInfluenceTable()
{
    std::lock_guard<command::CheckedMutex> sceneLock(command::gSceneMutex);
    const auto lock = LockRenderer();
    scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
    common::PrintMessage(2, "\tEffUp \tEffDown\tDSel \tUSel \tUEff \tSel\n");
    for (std::size_t i = 0; i < m_Joints.size(); ++i) {
        const JointClass& joint = *m_Joints[i];
        int up = 0, down = 0;
        bool downBySelection = false, upBySelection = false, upByEffector = false;
        graph->GetAttributeValue(joint.m_Uuid, "EffectiveUpInfluence", up);
        graph->GetAttributeValue(joint.m_Uuid, "EffectiveDownInfluence", down);
        graph->GetAttributeValue(joint.m_Uuid, "DownInfluencedBySelection", downBySelection);
        graph->GetAttributeValue(joint.m_Uuid, "UpInfluencedBySelection", upBySelection);
        graph->GetAttributeValue(joint.m_Uuid, "UpInfluencedByEffector", upByEffector);
        common::PrintMessage(2, "%3d -> \t%d \t %d \t %d \t %d \t %d \t %d %s\n", static_cast<int>(i), up, down,
            downBySelection, upBySelection, upByEffector, joint.m_Selected, joint.m_Name.c_str());
    }
    common::PrintMessage(2, "\n");
    for (const JointClass* joint : m_Joints) {
        if (joint->m_InfluencedChildren.empty())
            continue;
        common::PrintMessage(2, "%s -> ", joint->m_Name.c_str());
        for (const std::string& child : joint->m_InfluencedChildren) {
            const JointClass* found = FindJoint(child);
            common::PrintMessage(2, "%s - ", found ? found->m_Name.c_str() : "");
        }
        common::PrintMessage(2, "\n");
    }
}

scene::Color OVRARenderer::RenderTimeColor(double milliseconds)
{
    const auto mix = [](double k, double r, double g, double b) {
        return scene::Color((1.0 - k) * r + k, (1.0 - k) * g + k, (1.0 - k) * b + k, 1.0);
    };
    if (milliseconds <= 2000.0)
        return mix(milliseconds / 2000.0, 0.0, 1.0, 0.0);
    return mix(2000.0 / milliseconds, 1.0, 0.0, 0.0);
}

void OVRARenderer::TestDraw()
{
    common::Profiler profiler("TestDraw");
    if (m_ShowDebugText) {
        if (++m_FrameCount == 10) {
            if (m_CounterFrequency == 0)
                m_CounterFrequency = common::ElapsedTimer::GetFrequency();
            const std::int64_t now = common::ElapsedTimer::GetCounter();
            const double milliseconds
                = static_cast<double>(now - m_FrameStart) * 1000.0 / static_cast<double>(m_CounterFrequency);
            m_Fps = milliseconds > 0.0 ? 1000.0 / (milliseconds / 10.0) : 0.0;
            m_FrameStart = now;
            m_FrameCount = 0;
        }
        const int x = m_State.windowWidth - 100;
        char text[64];
        ovra::ftgl_begin(m_State.smallFontId);
        std::snprintf(text, sizeof text, "FPS %0.0f", m_Fps);
        ovra::ftgl_print(m_State.smallFontId, x, 16, 1.0f, 1.0f, 0.0f, 1.0f, text);
        const scene::Color c = RenderTimeColor(m_RenderSeconds);
        std::snprintf(text, sizeof text, "RCF %0.2f", m_RenderSeconds);
        ovra::ftgl_print(m_State.smallFontId, x, 32, static_cast<float>(c.GetR()), static_cast<float>(c.GetG()),
            static_cast<float>(c.GetB()), 1.0f, text);
        std::snprintf(text, sizeof text, "%d - %d", m_MouseX, m_MouseY);
        ovra::ftgl_print(m_State.smallFontId, x, 48, 1.0f, 1.0f, 0.0f, 1.0f, text);
        ovra::ftgl_end(
            m_State.smallFontId, m_Viewports.empty() ? m_OverlayCamera : m_Viewports.front()->m_OverlayCamera);
    }
    m_State.renderStates.SetAdditiveBlending(false);
    m_State.renderStates.SetColorBlending(false, 2, 5);
    m_State.programs.Bind(m_State.programs.Id(Program::Phong));
}

} // namespace velk::renderer
