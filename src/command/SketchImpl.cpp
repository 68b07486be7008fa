/*
 * Keeps the sketch state that all commands share and does the work on it that needs no joints:
 * collecting the stroke, its display copy, the feedback nodes and the verbose log. StartSketch
 * wipes the old sketch, takes a snapshot of the settings and adds the first point through AddLine,
 * which feeds later points too. Each accepted point goes into the stroke as a pixel and into the
 * display polyline as a world point. Feedback nodes are remembered by uuid until ClearDebugNodes
 * deletes them, and log lines gather in memory until WriteSketchLog appends them to a file.
 */
#include "command/SketchImpl.h"

#include "command/CommandImpl.h"
#include "command/RendererFacade.h"
#include "command/SceneImpl.h"
#include "command/logger/Logger.h"
#include "maths/Vec2.h"
#include "scene/Plane.h"
#include "scene/Point.h"

#include <QDate>
#include <QDateTime>
#include <QFile>

#include <cmath>
#include <sstream>

namespace velk::command {

SketchImpl::State& SketchImpl::GetState()
{
    // Built at the first call and kept until the process ends. The language guards only its
    // construction; its contents rely on the scene mutex.
    static State gState;
    return gState;
}

int SketchImpl::StartSketch(int x, int y)
{
    State& state = GetState();
    state.stroke.Clear();
    ClearDebugNodes();
    // Read before AddLine, which gives the first display point the colour and width found here.
    ReadSettings();
    // A start at negative coordinates only wipes the previous sketch: no stroke is being drawn then.
    if (AddLine(x, y) == 0) {
        SetSketching(true);
    }
    return 0;
}

int SketchImpl::AddLine(int x, int y)
{
    // Zero is a valid coordinate. Negatives are turned away before the state is touched, and
    // StartSketch relies on the -1 to leave the sketching flag alone.
    if (x < 0 || y < 0) {
        return -1;
    }
    State& state = GetState();
    state.stroke.AddPoint(maths::Real3(x, y, 0.0));
    // The display point lies where the pixel's ray meets the camera-facing plane through the world
    // origin, so its depth does not follow any joint.
    const maths::Real3 hit
        = ScreenToPlane(maths::Real3(x, y, 0.0), SceneImpl::GetCameraFacingPlane(maths::Real3(0.0, 0.0, 0.0)));
    state.sketchPolyline.AddPoint(scene::Point(hit, state.settings.sketchColor));
    state.sketchPolyline.SetWidth(state.settings.sketchWidth);
    // With 999 points both lists stay; the 1000th empties the stroke, the display and the feedback
    // nodes at once, and the call still returns 0. The next point then starts again from an empty
    // stroke.
    if (state.sketchPolyline.GetPointCount() == kDisplayPolylineReset) {
        state.stroke.Clear();
        ClearDebugNodes();
    }
    return 0;
}

maths::Real3 SketchImpl::ScreenToPlane(const maths::Real3& screenPoint, const scene::Plane& plane)
{
    return plane.Intersect(SceneImpl::UnprojectScreenPoint(maths::Vec2(screenPoint.x, screenPoint.y)));
}

bool SketchImpl::ClearSketch()
{
    GetState().stroke.Clear();
    ClearDebugNodes();
    return true;
}

int SketchImpl::Initialize()
{
    State& state = GetState();
    state.stroke.Clear();
    ClearDebugNodes();
    // StartSketch and ClearSketch leave these lines in place; Initialize drops them as well.
    state.lastStrokeLines.clear();
    ReadSettings();
    return 0;
}

int SketchImpl::ReadSettings()
{
    Settings& settings = GetState().settings;
    settings.sketchingMode = static_cast<int>(SceneImpl::GetSketchSketchingMode());
    settings.trackingMode = static_cast<int>(SceneImpl::GetSketchTrackingMode());
    settings.visual = SceneImpl::GetSketchVisual();
    settings.verbose = SceneImpl::GetSketchVerbose();
    settings.renormalize = SceneImpl::GetSketchRenormalize();
    settings.window = SceneImpl::GetSketchWindow();
    settings.cameraNormal = SceneImpl::GetSketchCameraNormal();
    settings.twist = SceneImpl::GetSketchTwist();
    settings.brushThreshold = SceneImpl::GetSketchBrushThreshold();
    settings.sketchWidth = SceneImpl::GetSketchSketchWidth();
    settings.sketchColor = SceneImpl::GetSketchSketchColor();
    settings.autoBranch = SceneImpl::GetSketchAutoBranch();
    return 0;
}

scene::Polyline SketchImpl::GetStroke()
{
    return GetState().sketchPolyline;
}

void SketchImpl::SetSketching(bool sketching)
{
    // Without a renderer the flag is dropped, not kept for later.
    if (RendererFacade* renderer = CommandImpl::GetRenderer()) {
        renderer->SetSketching(sketching);
    }
}

void SketchImpl::ClearDebugNodes()
{
    State& state = GetState();
    for (std::vector<std::string>* list : { &state.debugLines, &state.debugPolylines }) {
        // The nodes go before their uuids are cleared: the lists are the record of what to delete,
        // and a uuid lost first would leave its node in the scene.
        SceneImpl::DeleteUnrecordedNodes(*list);
        list->clear();
    }
    state.sketchPolyline.Clear();
}

std::string SketchImpl::AddDebugLine(const scene::Line& line)
{
    const std::string uuid = SceneImpl::CreateNewLine(line);
    GetState().debugLines.push_back(uuid);
    return uuid;
}

std::string SketchImpl::AddDebugPolyline(const scene::Polyline& polyline)
{
    const std::string uuid = SceneImpl::CreateNewPolyline(polyline);
    GetState().debugPolylines.push_back(uuid);
    return uuid;
}

std::string SketchImpl::AddDebugCross(const maths::Real3& centre, double halfSize, const scene::Color& color)
{
    const std::string uuid = SceneImpl::CreateNewCross(centre, halfSize, color);
    // Crosses share the polyline list, which is enough for ClearDebugNodes to find them.
    GetState().debugPolylines.push_back(uuid);
    return uuid;
}

std::string SketchImpl::DrawDebugCircle(
    const maths::Real3& centre, const maths::Real3& normal, double radius, const scene::Color& color)
{
    constexpr int kSteps = 50;
    // The circle is built in the XZ plane around the Y axis, then turned so that Y points along
    // the normal.
    const maths::Quaternion turn = maths::Real3(0.0, 1.0, 0.0).RotationTo(normal);
    scene::Polyline circle("Polyline");
    // The bound is inclusive: 51 points in steps of 7.2 degrees, the last on top of the first,
    // which closes the open polyline.
    for (int i = 0; i <= kSteps; ++i) {
        const double angle = i * 2.0 * M_PI / kSteps;
        const maths::Real3 point = maths::Real3(radius * std::sin(angle), 0.0, radius * std::cos(angle)) * turn;
        circle.AddPoint(scene::Point(point + centre, color));
    }
    return AddDebugPolyline(circle);
}

std::string SketchImpl::SketchLogFileName()
{
    // The day is part of the name, so strokes of one day append to one file and the next day
    // starts another.
    return "Sketch-Log-" + QDate::currentDate().toString(QStringLiteral("yy-MM-dd")).toStdString() + ".txt";
}

std::string SketchImpl::LogTimestamp()
{
    return QDateTime::currentDateTime().toString(Qt::TextDate).toStdString() + " ";
}

void SketchImpl::Log(const std::string& text)
{
    State& state = GetState();
    if (!state.settings.verbose) {
        return;
    }
    state.sketchLog += LogTimestamp();
    // Joint names come from the files the user imports.
    state.sketchLog += Logger::EscapedForLog(QString::fromStdString(text)).toStdString();
    // Added after the escaping, so it stays a real line end.
    state.sketchLog += '\n';
}

std::string SketchImpl::LogText(double value)
{
    std::ostringstream stream;
    // Default stream precision: 1234567.0 prints as 1.23457e+06 and 0.1234567 as 0.123457.
    stream << value;
    return stream.str();
}

std::string SketchImpl::LogText(const maths::Real3& value)
{
    std::ostringstream stream;
    stream << "[" << value.x << ", " << value.y << ", " << value.z << "]";
    return stream.str();
}

std::string SketchImpl::LogText(const maths::Quaternion& value)
{
    std::ostringstream stream;
    stream << "[" << value.x << ", " << value.y << ", " << value.z << ", " << value.w << "]";
    return stream.str();
}

void SketchImpl::WriteSketchLog()
{
    State& state = GetState();
    if (!state.settings.verbose) {
        return;
    }
    QFile file(QString::fromStdString(SketchLogFileName()));
    if (file.open(QIODevice::Append | QIODevice::Text)) {
        file.write(state.sketchLog.data(), static_cast<qint64>(state.sketchLog.size()));
        file.write("\n");
        file.close();
    }
    // Emptied whether or not the file opened, so the buffer does not grow from stroke to stroke.
    state.sketchLog.clear();
}

} // namespace velk::command
