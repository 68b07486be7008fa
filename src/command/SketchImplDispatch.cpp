/*
 * Takes a finished stroke and sends it to the posing method that suits the selection. EndSketch
 * adds the last point and runs SketchIt, which routes by how many joints are selected and whether
 * the stroke began on one. The routes defined here find a chain that runs from its upper joint
 * down, put the stroke's start on it, prepare the stroke and hand both to SetJoints. Stroke,
 * settings and start joint live in the shared State, so the stroke is cleared only after SketchIt
 * has read it.
 */
#include "command/SketchImpl.h"

#include "command/JointImpl.h"
#include "command/NodeImpl.h"
#include "command/PostureImpl.h"
#include "command/SceneImpl.h"
#include "command/logger/Logger.h"
#include "scene/NodeType.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace velk::command {

namespace sketchdispatch {

constexpr double kShortestStroke = 20.0;
const scene::Color kDispatchFailureGrey(0.72, 0.72, 0.72, 1.0);

std::string Name(const std::string& joint)
{
    return NodeImpl::GetName(joint);
}

// Lengths on a stroke need not begin at 0: one that runs from 5 to 45 is 40 long.
double StrokeLength(const scene::Stroke& stroke)
{
    return stroke.GetLength() - stroke.GetStartLength();
}

double ChainScreenLength(const std::vector<std::string>& joints)
{
    return PostureImpl::GetScreenLength(PostureImpl::GetScreenPoints(joints));
}

// Scales the stroke about its start so that it is as long on screen as `length`; a stroke of no length stays.
void ScaleToLength(scene::Stroke& stroke, double length)
{
    const double current = StrokeLength(stroke);
    if (current > 0.0) {
        stroke.ScaleAboutStart(length / current);
    }
}

// The log goes out on every return path of the dispatch.
int Finish(int result)
{
    SketchImpl::WriteSketchLog();
    return result;
}

} // namespace sketchdispatch

// Both paths are turned to run from the root down, then cut so that they begin at their last
// shared joint. R, S, A and R, S, B, C share two joints, one is cut, and S, A and S, B, C remain.
// R, S and R, S, B give S and S, B.
void SketchImpl::TrimmedPaths(
    const std::string& a, const std::string& b, std::vector<std::string>& pathA, std::vector<std::string>& pathB)
{
    pathA = JointImpl::GetPathToRoot(a);
    pathB = JointImpl::GetPathToRoot(b);
    std::reverse(pathA.begin(), pathA.end());
    std::reverse(pathB.begin(), pathB.end());
    std::size_t common = 0;
    while (common < pathA.size() && common < pathB.size() && pathA[common] == pathB[common]) {
        ++common;
    }
    // A single shared joint is already at the front, and with none the paths stay whole.
    if (common > 1) {
        pathA.erase(pathA.begin(), pathA.begin() + static_cast<std::ptrdiff_t>(common - 1));
        pathB.erase(pathB.begin(), pathB.begin() + static_cast<std::ptrdiff_t>(common - 1));
    }
}

void SketchImpl::PlaceOnJoint(scene::Stroke& stroke, const std::string& joint)
{
    maths::Real3 target = PostureImpl::GetScreenPoint(joint).screenPosition;
    target.z = 0.0;
    stroke.Translate(target - stroke.GetStartPoint());
}

void SketchImpl::EndSketch(int x, int y, int& status)
{
    status = status::NothingDone;
    AddLine(x, y);
    State& state = GetState();
    // Tested after AddLine, since the last point may be what gives the stroke its first line.
    if (state.stroke.GetLineCount() == 0) {
        state.stroke.Clear();
        ClearDebugNodes();
        SetSketching(false);
        status = status::Unchanged;
        return;
    }
    state.lastStrokeLines = state.stroke.GetLines();
    // The returned code is not looked at, so the status below says that a stroke was handled, not
    // that a joint moved.
    SketchIt();
    state.stroke.Clear();
    SetSketching(false);
    status = status::Changed;
}

// Returns -1 for a short stroke, -2 when no joint is selected or found under the start, and -3
// when the recruited joints give no usable top. Otherwise it returns 0, even if the chosen route
// gave up or more than two joints were selected.
int SketchImpl::SketchIt()
{
    using sketchdispatch::Finish;
    using sketchdispatch::Name;
    State& state = GetState();
    Log("--------------------------------------------------");
    Log("SketchIt: Begin sketching");
    Log("SketchIt: Lock render");
    const scene::Stroke stroke = state.stroke;
    if (stroke.GetLineCount() == 0 || sketchdispatch::StrokeLength(stroke) < sketchdispatch::kShortestStroke) {
        Log("SketchIt: Return. Empty stroke or length less than 20");
        return Finish(-1);
    }
    Log("SketchIt: Get Sketch Settings");
    const std::vector<std::string> selected = JointImpl::GetSelectedJoints();
    state.startJoints = PickStartJoint(stroke, state.settings.brushThreshold);
    if (selected.size() == 1) {
        const std::string& joint = selected.front();
        Log("SketchIt: One joint selected");
        ClearDebugNodes();
        if (!state.startJoints.empty()) {
            Log("SketchIt: j1: " + Name(state.startJoints));
            Log("SketchIt: j2: " + Name(joint));
            SketchFromStartJoint(stroke, state.startJoints, joint);
        } else {
            state.recruitedJoints = SceneImpl::GetUpInfluencedBySelection();
            const std::vector<std::string> path = JointImpl::GetPathToRoot(joint);
            if (state.recruitedJoints.empty()) {
                Log("SketchIt: Recruited upper influence joints are empty");
                return Finish(-3);
            }
            // More recruited joints than the joint has on its way to the root: nothing to stand for.
            if (state.recruitedJoints.size() > path.size()) {
                Log("SketchIt: Recruited upper influence joints beyond the root");
                return Finish(-3);
            }
            // Three recruited joints make path[2] the top. The two tests above keep the index from
            // dropping below 0 or passing the end of the path.
            const std::string& top = path[state.recruitedJoints.size() - 1];
            Log("SketchIt: j1: " + Name(joint));
            Log("SketchIt: j2: " + Name(top));
            SketchWithSelection(stroke, top, joint);
        }
    } else if (selected.size() == 2) {
        Log("SketchIt: Two joints selected");
        SketchWithTwoJoints(stroke, selected[0], selected[1]);
    } else if (selected.size() > 2) {
        Log("SketchIt: More than two joints selected");
        ClearDebugNodes();
        gLogger.Report(QStringLiteral("More than two joints selected"),
            QStringLiteral("Please select one or two joints"), Logger::Warning);
    } else {
        if (state.startJoints.empty()) {
            Log("SketchIt: Return. SketchImpl::m_startJoints empty");
            // In visual mode the debug nodes of an earlier sketch stay when the stroke hit
            // nothing.
            if (!state.settings.visual) {
                ClearDebugNodes();
            }
            return Finish(-2);
        }
        ClearDebugNodes();
        ForwardPosing(stroke, state.startJoints);
    }
    Log("SketchIt: Set reference posture");
    // Comes after the routes so that it works on the new posture; the early returns above skip it.
    if (SceneImpl::GetRefPoseMode(SceneImpl::ManagerLookup::Quiet) == 2) {
        CommandStatus refPoseStatus = status::NothingDone;
        SceneImpl::UpdateRefPose(refPoseStatus);
    }
    Log("SketchIt: Write to stream");
    WriteSketchLog();
    Log("SketchIt: Done successfully");
    return 0;
}

void SketchImpl::PrepareStroke(scene::Stroke& stroke)
{
    // Only a view zoomed to absurd distances or a damaged state file makes such a stroke; it costs no more than
    // a long one, but the user hears why the bends may be missed.
    const double length = stroke.GetLength() - stroke.GetStartLength();
    const QString zoom = QStringLiteral("Zoom the view so that the chain fits on the screen, then sketch again.");
    // Tested first because a NaN makes the comparison below false and would go unreported.
    if (!std::isfinite(length)) {
        gLogger.Report(
            QStringLiteral("The stroke has no finite length: its bends are not looked for"), zoom, Logger::Warning);
    } else if (length > static_cast<double>(scene::Stroke::kMaxCurvatureSamples + 1)) {
        gLogger.Report(QStringLiteral("The stroke is %1 units long: its bends are looked for at %2 points only")
                           .arg(length, 0, 'g', 6)
                           .arg(scene::Stroke::kMaxCurvatureSamples),
            zoom, Logger::Warning);
    }
    stroke.Prepare();
}

std::string SketchImpl::PickStartJoint(const scene::Stroke& stroke, int radius)
{
    if (stroke.GetLineCount() == 0) {
        return std::string();
    }
    const maths::Real3 start = stroke.GetFirstLine().GetStart();
    return NodeImpl::Pick(start.x, start.y, scene::NodeTypes::Joint, static_cast<double>(radius));
}

int SketchImpl::SketchWithTwoJoints(const scene::Stroke& stroke, const std::string& a, const std::string& b)
{
    Log("SketchIt: j1: " + sketchdispatch::Name(a));
    Log("SketchIt: j2: " + sketchdispatch::Name(b));
    if (PostureImpl::AreOnSeparateBranches(a, b)) {
        Log("SketchIt: Sketch with selection OSR");
        SketchWithSelectionOSR(stroke, a, b);
    } else {
        Log("SketchIt: Sketch with selection No OSR");
        SketchWithSelection(stroke, a, b);
    }
    return 0;
}

// The longer trimmed path is the chain and runs from the upper joint down, while the stroke runs
// from a to b. For a = T and b = R on the path R, S, T, the chain is R, S, T and the stroke is
// reversed to match.
int SketchImpl::SketchWithSelection(const scene::Stroke& original, const std::string& a, const std::string& b)
{
    Log("SketchWithSelection: Start");
    Log("SketchWithSelection: Find paths to root to find common prefix");
    std::vector<std::string> pathA;
    std::vector<std::string> pathB;
    TrimmedPaths(a, b, pathA, pathB);
    std::vector<std::string> chain = pathB.size() > pathA.size() ? pathB : pathA;
    scene::Stroke stroke = original;
    // One joint has no bone to turn, as when a and b are the same; the stroke is then only drawn
    // in grey.
    if (chain.size() < 2) {
        Log("SketchWithSelection: Chain too short. Quit");
        ClearDebugNodes();
        DrawStrokePiece(stroke, GetState().startJoints, sketchdispatch::kDispatchFailureGrey, stroke.GetStartLength(),
            stroke.GetLength());
        return -2;
    }
    Log("SketchWithSelection: Transform stroke");
    // Has to come before KeepSketchable, which may drop b from the front and so hide that the
    // stroke runs upwards.
    if (b == chain.front()) {
        stroke.Reverse();
    }
    KeepSketchable(chain);
    if (chain.empty()) {
        return -2;
    }
    // Scaling about the start keeps the stroke on the joint, and preparing comes last because it
    // has to see the final shape.
    PlaceOnJoint(stroke, chain.front());
    sketchdispatch::ScaleToLength(stroke, sketchdispatch::ChainScreenLength(chain));
    ClearDebugNodes();
    Log("SketchWithSelection: Parametrize stroke");
    PrepareStroke(stroke);
    SetJoints(stroke, chain, GetState().settings.sketchColor);
    Log("SketchWithSelection: Ended");
    return 0;
}

int SketchImpl::ForwardPosing(const scene::Stroke& original, const std::string& startJoint)
{
    const Settings& settings = GetState().settings;
    Log("SketchIt: startJoint: " + sketchdispatch::Name(startJoint));
    Log("SketchIt: Forward Posing");
    Log("SketchIt: Transform stroke");
    scene::Stroke stroke = original;
    PlaceOnJoint(stroke, startJoint);
    // Mode 0 lets the stroke choose the chain, while mode 1 takes the chain from the hierarchy and
    // fits the stroke to it. In other modes nothing is posed.
    if (settings.trackingMode == 0) {
        Log("SketchIt: Parametrize stroke");
        PrepareStroke(stroke);
        Log("SketchIt: Trajectory mode");
        // The stroke is not scaled here, since its length on screen decides how many bones
        // SpreadJoints takes in.
        const std::vector<std::string> chain
            = SpreadJoints(stroke, startJoint, true, settings.autoBranch, RestrictionMap());
        SetJoints(stroke, chain, settings.sketchColor);
    } else if (settings.trackingMode == 1) {
        Log("SketchIt: Shape mode");
        if (JointImpl::IsSingleChain(startJoint)) {
            const std::vector<std::string> below = JointImpl::GetDescendants(startJoint, false);
            if (!below.empty()) {
                SketchWithSelection(stroke, startJoint, below.front());
            }
        } else if (settings.autoBranch) {
            gLogger.Report(QStringLiteral("Shape Tracking with non-single branch in Forward Posing"),
                QStringLiteral("Either disable Auto-branch or use Position Tracking"), Logger::Warning);
        } else {
            std::vector<std::string> chain = JointImpl::GetDescendants(startJoint, true);
            // The first descendant serves as the far end: C, B plus the start A, reversed, gives
            // A, B, C with C at the back.
            chain.push_back(startJoint);
            std::reverse(chain.begin(), chain.end());
            sketchdispatch::ScaleToLength(stroke, sketchdispatch::ChainScreenLength(chain));
            SketchWithSelection(stroke, startJoint, chain.back());
        }
    }
    return 0;
}

} // namespace velk::command
