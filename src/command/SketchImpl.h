#pragma once

#include "command/Posture.h"
#include "maths/Quaternion.h"
#include "maths/Real3.h"
#include "scene/Color.h"
#include "scene/Line.h"
#include "scene/Plane.h"
#include "scene/Polyline.h"
#include "scene/sketch/Stroke.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace velk::command {

// The workers of the sketch commands and the process-wide sketch state. The caller holds the scene mutex for
// every function here, the state included; none of them takes it.
class SketchImpl {
public:
    using JointPoint = Posture::JointScreenPoint;
    using RestrictionMap = std::map<std::string, std::set<std::string>>;

    // The sketch settings as they were when the stroke started.
    struct Settings {
        int sketchingMode = 0;
        int trackingMode = 0;
        bool visual = false;
        bool verbose = false;
        bool renormalize = false;
        bool window = false;
        bool cameraNormal = true;
        bool twist = false;
        int brushThreshold = 10;
        double sketchWidth = 1.0;
        scene::Color sketchColor;
        bool autoBranch = true;
    };

    struct State {
        // View pixels (x, y, 0).
        scene::Stroke stroke;
        // What the renderer draws while the user draws, one world point per accepted stroke point.
        scene::Polyline sketchPolyline;
        std::vector<scene::Line> lastStrokeLines;
        std::string startJoints;
        std::vector<std::string> recruitedJoints;
        std::map<std::string, maths::Real3> initialPositions;
        std::map<std::pair<std::string, std::string>, double> twistReferences;
        std::vector<std::string> debugLines;
        std::vector<std::string> debugPolylines;
        std::string sketchLog;
        Settings settings;
    };

    // One bone tried against the stroke.
    struct Candidate {
        int code = -1;
        JointPoint joint;
        JointPoint child;
        maths::Real3 targetPoint;
        double targetLength = 0.0;
        maths::Quaternion rotation;
        double distance = 0.0;
        // While a tie is broken deeper down: the candidate of the first level whose subtree the bone lies in.
        std::string branch;
    };

    // The display polyline is emptied, with the stroke, once it holds this many points.
    static constexpr std::size_t kDisplayPolylineReset = 1000;

    static State& GetState();

    // Commands.
    static int StartSketch(int x, int y);
    // -1 for a negative coordinate, nothing changed.
    static int AddLine(int x, int y);
    static bool ClearSketch();
    static int Initialize();
    static int ReadSettings();
    // A copy of the display polyline, for the renderer's update step.
    static scene::Polyline GetStroke();
    // Tells the renderer whether a stroke is being drawn.
    static void SetSketching(bool sketching);

    // Feedback nodes, removed at the next stroke.
    static void ClearDebugNodes();
    static std::string AddDebugLine(const scene::Line& line);
    static std::string AddDebugPolyline(const scene::Polyline& polyline);
    static std::string AddDebugCross(const maths::Real3& centre, double halfSize, const scene::Color& color);
    static std::string DrawDebugCircle(
        const maths::Real3& centre, const maths::Real3& normal, double radius, const scene::Color& color);

    // The verbose sketch log, written to the working folder.
    static void WriteSketchLog();
    static std::string SketchLogFileName();
    static std::string LogTimestamp();
    // Buffers one line when Verbose is on.
    static void Log(const std::string& text);
    // Values as the log prints them: six significant digits, vectors and quaternions in brackets.
    static std::string LogText(double value);
    static std::string LogText(const maths::Real3& value);
    static std::string LogText(const maths::Quaternion& value);

    // Bone fitting: 0 fitted, -1 camera axis along the bone, -2 no circle-line intersection. The joint keeps
    // its rotation unless the result is 0.
    static int SetJoint(const std::string& joint, const std::string& child, const maths::Real3& jointWorld,
        const maths::Real3& childWorld, const maths::Real3& a, const maths::Real3& b, int trackingMode,
        maths::Quaternion& rotation, double& distance);
    // Tries the bone against the stroke from `from` on and leaves the joint as it found it.
    static Candidate ComputeRotation(
        const JointPoint& joint, const JointPoint& child, const scene::Stroke& stroke, double from);

    // The stroke laid along a chain, parent first: 0 done, -1 empty stroke, -2 fewer than two joints, -3 stroke
    // not prepared.
    static int SetJoints(const scene::Stroke& stroke, const std::vector<std::string>& chain, const scene::Color& color);
    // Prepares the stroke, with a Warning when it is too long for its bends to be sampled at every unit.
    static void PrepareStroke(scene::Stroke& stroke);
    static void StoreInitialPositions(const std::vector<std::string>& chain);
    static void StoreTwistReferences(const std::vector<std::string>& chain);
    static void RestoreChildDirection(const std::string& child, const std::string& grandchild);
    static int DrawStrokePiece(
        const scene::Stroke& stroke, const std::string& joint, const scene::Color& color, double from, double to);
    static maths::Real3 ScreenToJointPlane(const maths::Real3& screenPoint, const std::string& joint);
    // Where the screen ray through a pixel (x, y, 0) meets the plane.
    static maths::Real3 ScreenToPlane(const maths::Real3& screenPoint, const scene::Plane& plane);

    // Chain choice.
    static std::vector<std::string> SpreadJoints(const scene::Stroke& stroke, const std::string& startJoint,
        bool forward, bool autoBranch, const RestrictionMap& restrictions);
    static JointPoint PickBestChild(
        const std::set<std::string>& candidates, const JointPoint& current, const scene::Stroke& stroke, double from);
    static Candidate PickWinner(const std::vector<Candidate>& candidates, const scene::Stroke& stroke, double from);
    static void RemoveNonOptimalCandidates(std::vector<Candidate>& candidates);
    static void ExpandToSketchable(std::set<std::string>& joints);
    static void KeepSketchable(std::vector<std::string>& joints);

    // Picking, tool modes, undo and redo, camera navigation.
    // The end of a stroke: status Changed once a stroke with a segment was dispatched, Unchanged for none.
    static void EndSketch(int x, int y, int& status);
    // 0; -1 empty or shorter than 20 pixels, -2 nothing selected and no start joint, -3 one joint selected
    // without start joint or recruited joints (or more recruited joints than the joint has ancestors).
    static int SketchIt();
    static std::string PickStartJoint(const scene::Stroke& stroke, int radius);
    static int SketchWithTwoJoints(const scene::Stroke& stroke, const std::string& a, const std::string& b);
    static int SketchWithSelection(const scene::Stroke& stroke, const std::string& a, const std::string& b);
    static int ForwardPosing(const scene::Stroke& stroke, const std::string& startJoint);
    // Chains over a common ancestor: 0, or -1 (no top, or a middle piece that does not reach it) and -3
    // (a part with no joint left) without posing.
    static int SketchFromStartJoint(
        const scene::Stroke& stroke, const std::string& startJoint, const std::string& selectedJoint);
    static int SketchWithSelectionOSR(const scene::Stroke& stroke, const std::string& a, const std::string& b);
    static void SetRootJoint(const scene::Stroke& s1, const scene::Stroke& s2, double t1, double t2,
        const std::string& root, const std::string& b, const std::string& a);
    static double SegmentAngle2D(
        const maths::Real3& p1, const maths::Real3& p2, const maths::Real3& p3, const maths::Real3& p4);
    // The least-squares rotation angle from P onto Q, x and y only; -1 for lists of different lengths.
    static double FitRotationAngle2D(const std::vector<maths::Real3>& p, const std::vector<maths::Real3>& q);
    // The root-first paths of a and b from their common ancestor on.
    static void TrimmedPaths(
        const std::string& a, const std::string& b, std::vector<std::string>& pathA, std::vector<std::string>& pathB);
    // Moves the stroke so that its start lies on the joint's screen position.
    static void PlaceOnJoint(scene::Stroke& stroke, const std::string& joint);

    // Sketch state file.
    // 0 once stored and undone (status Changed); -1 with nothing written or undone otherwise.
    static int SaveState(int& status);
    // 0 once restored (status Changed); -1 with nothing changed.
    static int LoadState(int& status);
    // Called once the end of a stroke made its version: the history head it left, or none when nothing was
    // committed, so that SaveState undoes only that version.
    static void RememberSketchVersion(bool committed);
};

} // namespace velk::command
