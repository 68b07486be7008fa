/*
 * Edits a joint's motion from a stroke drawn over its trail. The press picks a trail, each drag
 * step adds a point to the stroke, and the release fits a spline to it, gives the fit a time range
 * on the trail, has the IK manager solve the frames in that range and replaces the joints' keys
 * with the result. The calls share CurveEditState, so they have to come in the order start, add,
 * end. The release returns early with a status when a stage cannot go on, and takes the scene back
 * when the solve is cancelled.
 */
#include "command/CurveEditImpl.h"

#include "command/AnimLayerImpl.h"
#include "command/CommandStatus.h"
#include "command/CurveEditState.h"
#include "command/JointImpl.h"
#include "command/NodeAttributes.h"
#include "command/PoseTypes.h"
#include "command/SceneImpl.h"
#include "command/logger/Logger.h"
#include "maths/Matrix4x4.h"
#include "maths/QuatExpMap.h"
#include "numik/NumIKOpenCL.h"
#include "scene/Line.h"
#include "scene/NodeType.h"
#include "scene/Plane.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/SGNumIKManager.h"
#include "scenegraph/SceneGraph.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <tuple>

namespace velk::command {

namespace curveedit {

namespace T = scene::NodeTypes;

// A trail has to be strictly nearer than this on screen to be picked.
constexpr double kPickPixels = 10.0;
const scene::Color kOrange(1, 0.5, 0, 1);
const scene::Color kBlack(0, 0, 0, 1);

struct TimeValues {
    double playbackStart = 0.0;
    double playbackEnd = 0.0;
    int playbackFrames = 0;
    double snapping = 1.0;
};

TimeValues ReadTime()
{
    const std::string time = SceneImpl::GetDefaultTime();
    TimeValues values;
    values.playbackStart = attributes::Read<double>(time, "PlaybackStartFrame", 0.0);
    values.playbackEnd = attributes::Read<double>(time, "PlaybackEndFrame", 0.0);
    values.playbackFrames = attributes::Read<int>(time, "NbPlaybackFrames", 0);
    values.snapping = attributes::Read<double>(time, "Snapping", 1.0);
    return values;
}

scene::Line Unproject(int x, int y)
{
    return SceneImpl::UnprojectScreenPoint(maths::Vec2(x, y));
}

// Null for an empty uuid and also for a node of another type; CannotSolve turns that null into a
// message before the manager is used.
scenegraph::SGNumIKManager* Manager(const std::string& uuid)
{
    return uuid.empty() ? nullptr : dynamic_cast<scenegraph::SGNumIKManager*>(attributes::Graph()->GetNode(uuid));
}

// Clears what belongs to one stroke. The joint, the trail uuid, the start and end times, the
// displayed trajectory and the partialEditing choice are left alone, so callers set the times and
// the joint again.
void Reset()
{
    CurveEditState& s = CurveEditState::Get();
    s.editedTrail.Clear();
    s.projectedStrokePolyline.Clear();
    s.strokePolyline.Clear();
    s.screenStroke.Clear();
    s.projectedStrokePolyline.SetWidth(5.0);
    s.strokePolyline.SetWidth(5.0);
    s.extendedBeforeStart = false;
    s.extendedAfterEnd = false;
}

bool PickTrail(int x, int y, std::string& uuid)
{
    CurveEditState& s = CurveEditState::Get();
    // Ordered by screen distance, so the first entry is the nearest trail: of trails at 7 and 4
    // pixels the one at 4 is picked. Two trails at exactly the same distance share an entry, and
    // the later one replaces the earlier.
    std::map<double, std::string> candidates;
    for (const std::string& trail : SceneImpl::GetNodes(T::Trail)) {
        s.editedTrail = attributes::Read<scene::Polyline>(trail, "Polyline", scene::Polyline());
        const scene::Stroke onScreen = SceneImpl::PolylineToScreenStroke(s.editedTrail);
        if (onScreen.GetLineCount() == 0) {
            continue;
        }
        const double distance = onScreen.DistanceToPoint(maths::Real3(x, y, 0.0));
        if (distance < kPickPixels) {
            candidates[distance] = trail;
        }
    }
    if (candidates.empty()) {
        return false;
    }
    uuid = candidates.begin()->second;
    return true;
}

// The distance from the ray to the edited trail, with the nearest trail point's time.
double NearestTrailPoint(const scene::Line& ray, maths::Real3& point, double& time)
{
    const scene::Polyline& trail = CurveEditState::Get().editedTrail;
    const std::vector<scene::Point> points = trail.GetPoints();
    // An empty trail has no time to give: -1 marks that, and the origin stands in as the point, so
    // that the stroke can still be placed on a view plane.
    if (points.empty()) {
        point = maths::Real3(0.0, 0.0, 0.0);
        time = -1.0;
        return DBL_MAX;
    }
    if (points.size() == 1) {
        time = 0.0;
        double t = 0.0;
        const maths::Real3 p = points[0].GetPosition();
        point = ray.Project(p, t);
        t = std::clamp(t, 0.0, 1.0);
        point = ray.PointAt(t);
        return (p - point).Length();
    }
    std::vector<std::tuple<double, double, maths::Real3>> candidates;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        maths::Real3 p;
        double u = 0.0;
        const double d = CurveEditImpl::SegmentToRayDistance(
            ray.GetStart(), ray.GetEnd(), points[i].GetPosition(), points[i + 1].GetPosition(), p, u);
        // The time is interpolated along the segment: between points at 10 and 12 with u 0.25 it
        // is 10.5.
        const double tA = points[i].GetTime();
        const double tB = points[i + 1].GetTime();
        candidates.emplace_back(d, tA + (tB - tA) * u, p);
    }
    // Of segments equally far from the ray, as where a trail crosses itself, the one with the
    // earlier time wins.
    const auto best = std::min_element(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
        return std::get<0>(a) != std::get<0>(b) ? std::get<0>(a) < std::get<0>(b) : std::get<1>(a) < std::get<1>(b);
    });
    time = std::get<1>(*best);
    point = std::get<2>(*best);
    return std::get<0>(*best);
}

// Gives a screen ray a depth: the point where it meets the plane that goes through the given point
// and faces along the camera's view direction. The stroke thus lies as deep in the scene as the
// trail beside it.
maths::Real3 OnViewPlane(const scene::Line& ray, const maths::Real3& through)
{
    const scene::Plane plane(through, SceneImpl::GetCameraViewDirection());
    return plane.Intersect(ray);
}

// For a stroke that ends on the trail but starts off it. The start is put as far back along the
// trail as the fit is long: with the end at length 30 and a fit of length 12, it goes to the time
// at length 18. If that is not after the trail's first time, the start is held there and
// extendedBeforeStart is set. Returns -1 when a length or time cannot be found.
int ExtendStartBackward()
{
    CurveEditState& s = CurveEditState::Get();
    const double fitLength = s.fittedSpline.GetLength(100);
    const double atEnd = s.editedTrail.GetLengthAtTime(s.endTime);
    if (atEnd == -1.0) {
        return -1;
    }
    const double t = s.editedTrail.GetTimeAtLength(atEnd - fitLength);
    const double trailStart = s.editedTrail.GetStartTime();
    if (t == -1.0) {
        return -1;
    }
    if (trailStart >= t) {
        s.extendedBeforeStart = true;
    }
    s.startTime = std::max(t, trailStart);
    return 0;
}

// -1 also for a trail that does not move or moves at no speed: no end time can come from it.
int ExtendEndForward()
{
    CurveEditState& s = CurveEditState::Get();
    const double fitLength = s.fittedSpline.GetLength(100);
    const double atStart = s.editedTrail.GetLengthAtTime(s.startTime);
    if (atStart == -1.0) {
        return -1;
    }
    const double t = s.editedTrail.GetTimeAtLength(atStart + fitLength);
    const double trailEnd = s.editedTrail.GetEndTime();
    if (t == -1.0) {
        return -1;
    }
    if (t < trailEnd) {
        s.endTime = t;
        return 0;
    }
    // The fit reaches past the trail's end, so the end time comes from the average speed. From
    // start time 20, a length of 12 at speed 0.5 gives 44, cut back to the last point's time if
    // that is 40. The negated comparison also turns away a speed that is not a number.
    const double speed = s.editedTrail.GetAverageSpeed();
    if (s.editedTrail.GetPointCount() < 2 || !(speed > 0.0)) {
        return -1;
    }
    s.endTime = std::min(s.startTime + fitLength / speed, s.editedTrail.GetLastPoint().GetTime());
    s.extendedAfterEnd = true;
    // 1 still means success; FitAndTime treats -1 alone as a failure.
    return 1;
}

// Spreads the stroke evenly over the edited time and puts each piece at the trail's depth for its
// moment. With times 10 to 20 and 5 lines, the line starts get 10, 12, 14, 16 and 18; the end of
// the last line adds no point. Without lines the loop does not run, so the division by n is never
// reached.
void ProjectStrokeAlongTrail()
{
    CurveEditState& s = CurveEditState::Get();
    const std::vector<scene::Line> lines = s.screenStroke.GetLines();
    const double n = static_cast<double>(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const maths::Real3 start = lines[i].GetStart();
        const scene::Line ray = SceneImpl::UnprojectScreenPoint(maths::Vec2(start.x, start.y));
        const scene::Point along = s.editedTrail.PointAtTime(s.startTime + (s.endTime - s.startTime) / n * i);
        s.projectedStrokePolyline.AddPoint(scene::Point(OnViewPlane(ray, along.GetPosition()), kOrange));
    }
}

// Maps the fit's own time range linearly onto startTime to endTime. A fit running from 0 to 1 and
// an edit from 10 to 30 move a key at 0.25 to 15.
void RetimeFit()
{
    CurveEditState& s = CurveEditState::Get();
    const double a = s.fittedSpline.GetStartTime();
    const double b = s.fittedSpline.GetEndTime();
    // A fit without a time span would divide by zero; its keys keep their times.
    if (!(b > a)) {
        return;
    }
    for (spline::TCBControlPoint* key : s.fittedSpline.GetControlPoints()) {
        key->SetTimeNoUpdate((s.endTime - s.startTime) / (b - a) * (key->GetTime() - a) + s.startTime);
    }
}

PoseCurvesMap ToPoseCurves(const std::map<std::string, SceneImpl::JointAnimCurves>& curves)
{
    PoseCurvesMap result;
    for (const auto& [joint, c] : curves) {
        result[joint] = PoseCurves { c.translation, c.rotation, c.expMapRotation };
    }
    return result;
}

// fittedKeys owns the key while the spline is handed a plain pointer, so the two have to be
// cleared together. A key that the spline does not accept is freed on return.
void AddFittedKey(const maths::Real3& value, double time)
{
    CurveEditState& s = CurveEditState::Get();
    auto key = std::make_unique<spline::TCBControlPoint>();
    key->SetValue(value);
    key->SetTimeNoUpdate(time);
    if (s.fittedSpline.AddControlPoint(key.get())) {
        s.fittedKeys.push_back(std::move(key));
    }
}

// Ties a loose end of the stroke to the existing animation: an end that neither lies on the trail
// nor was extended past it gets a key at the playback start or end, holding the joint's world
// position there as its present curves give it.
void AddAnchorKeys(const std::map<std::string, SceneImpl::JointAnimCurves>& curves)
{
    CurveEditState& s = CurveEditState::Get();
    const TimeValues time = ReadTime();
    const PoseCurvesMap poseCurves = ToPoseCurves(curves);
    if (time.playbackEnd != -1.0 && !s.startOnTrail && !s.extendedBeforeStart) {
        const SampledPose pose = SceneImpl::SamplePoseAtTime(poseCurves, time.playbackStart);
        AddFittedKey(SceneImpl::ComputeFKWorldTransform(s.jointUuid, pose).GetTranslation(), time.playbackStart);
    }
    if (time.playbackStart != -1.0 && !s.endOnTrail && !s.extendedAfterEnd) {
        const SampledPose pose = SceneImpl::SamplePoseAtTime(poseCurves, time.playbackEnd);
        AddFittedKey(SceneImpl::ComputeFKWorldTransform(s.jointUuid, pose).GetTranslation(), time.playbackEnd);
    }
}

void ShowFittedTrajectory()
{
    CurveEditState& s = CurveEditState::Get();
    // The trajectory of the previous edit goes first, so that each edit replaces the display
    // instead of adding to it.
    if (!s.trajectoryUuid.empty()) {
        CommandStatus ignored = status::NothingDone;
        SceneImpl::DeleteNode(s.trajectoryUuid, ignored);
    }
    const std::string joint = attributes::Read<std::string>(s.trailUuid, "Joint", std::string());
    s.trajectoryUuid = SceneImpl::CreateNewTrajectory(joint, s.fittedSpline);
}

// Collects the joints that the solve may key. An UpInfluence of 2 asks for a chain of 3, a missing
// one for a chain of 1. Chains of several effectors can share joints, so a joint already listed is
// not added again.
void AppendUpChain(const std::string& joint)
{
    CurveEditState& s = CurveEditState::Get();
    const int count = attributes::Read<int>(joint, "UpInfluence", 0) + 1;
    for (const std::string& j : JointImpl::GetUpChain(joint, count)) {
        if (std::find(s.keyedJoints.begin(), s.keyedJoints.end(), j) == s.keyedJoints.end()) {
            s.keyedJoints.push_back(j);
        }
    }
}

// The first manager in the scene is used. With none, managerUuid stays as EndCurveEdit cleared it,
// and CannotSolve then refuses the edit.
void GatherKeyedJoints()
{
    CurveEditState& s = CurveEditState::Get();
    const std::vector<std::string> managers = SceneImpl::GetNodes(T::NumIKManager);
    if (managers.empty()) {
        return;
    }
    s.managerUuid = managers.front();
    const std::vector<std::string> effectors = SceneImpl::GetNodes(T::NumIKEffector);
    // A single effector anywhere in the scene turns partial editing off, so the edit covers the
    // whole playback range. This has to happen before EndCurveEdit chooses its frame range.
    if (!effectors.empty()) {
        s.partialEditing = false;
    }
    for (const std::string& effector : effectors) {
        AppendUpChain(attributes::Read<std::string>(effector, "AttachedJoint", std::string()));
    }
}

// Makes newTrail with as many points as editedTrail, so that both can be walked with one index.
// Points are taken as evenly spaced in time: 11 points from 0 to 10 with an edited range of 3 to 6
// keep 0 to 2 and 7 to 10, and take 3 to 6 from the fit. Past the trail's end time the fit's last
// key value is repeated.
void BuildEditedTrail()
{
    CurveEditState& s = CurveEditState::Get();
    const std::vector<scene::Point> points = s.editedTrail.GetPoints();
    const std::size_t n = points.size();
    const double t0 = points.empty() ? 0.0 : points.front().GetTime();
    const double tl = points.empty() ? 0.0 : points.back().GetTime();
    const double step = n > 1 ? (tl - t0) / static_cast<double>(n - 1) : 0.0;
    const double te = s.editedTrail.GetEndTime();
    double lo = s.startTime;
    double hi = s.endTime;
    // Anchor keys may have stretched the fit beyond startTime and endTime, so the range is taken
    // from the spline again, and the frame numbers with it.
    if (s.partialEditing && !s.bothOnTrail) {
        const double snapping = ReadTime().snapping;
        lo = s.fittedSpline.GetStartTime();
        hi = s.fittedSpline.GetEndTime();
        s.firstFrame = static_cast<int>(lo / snapping) - (s.extendedBeforeStart ? 1 : 0);
        s.endFrame = static_cast<int>(hi / snapping) + 1;
        s.frameCount = s.endFrame - s.firstFrame - 1;
    }
    s.newTrail.Clear();
    const std::vector<spline::TCBControlPoint*>& keys = s.fittedSpline.GetControlPoints();
    for (std::size_t i = 0; i < n; ++i) {
        const double f = t0 + static_cast<double>(i) * step;
        if (f < lo) {
            s.newTrail.AddPoint(points[i]);
        } else if (f <= hi) {
            s.newTrail.AddPoint(scene::Point("Point", s.fittedSpline.Evaluate(f), f, kBlack));
        } else if (te >= f && te >= hi) {
            s.newTrail.AddPoint(points[i]);
        } else {
            const maths::Real3 last = keys.empty() ? maths::Real3(0.0, 0.0, 0.0) : keys.back()->GetValue();
            s.newTrail.AddPoint(scene::Point("Point", last, f, kBlack));
        }
    }
    s.newTrail.SetWidth(5.0);
}

// The joint's own effector when it has one; otherwise one made for this edit, pinned in translation only.
void BuildEffectorTargets(scenegraph::SGNumIKManager* manager)
{
    CurveEditState& s = CurveEditState::Get();
    s.effectorUuid = attributes::Read<std::string>(s.jointUuid, "Effector", std::string());
    s.effectorCreated = false;
    // The joint may still name an effector that is no longer in the graph, so the name alone is
    // not enough.
    if (s.effectorUuid.empty() || attributes::Graph()->GetNode(s.effectorUuid) == nullptr) {
        s.effectorUuid = SceneImpl::CreateNode("NumIKEffector", "CurveEditEffector");
        if (!s.effectorUuid.empty()) {
            s.effectorCreated = true;
            scenegraph::SceneGraph* graph = attributes::Graph();
            graph->Connect(s.jointUuid, "Self", s.effectorUuid, "AttachedJoint");
            graph->Connect(s.effectorUuid, "Self", manager->GetUuid(), "Effectors");
            attributes::Write<std::string>(s.jointUuid, "Effector", s.effectorUuid);
            attributes::Write<scene::PinningMode>(s.effectorUuid, "PinningMode", scene::PinningMode::T);
            manager->AllocMem();
        }
    }
    // One target for each trail point, read from newTrail by the index of editedTrail;
    // BuildEditedTrail therefore has to run first. The targets are appended, and SolveTrail clears
    // them after use so that the next edit starts with none.
    for (std::size_t i = 0; i < s.editedTrail.GetPointCount(); ++i) {
        const scene::Point* point = s.newTrail.GetPoint(i);
        s.effectorTargets.push_back(
            { { s.effectorUuid, point != nullptr ? point->GetPosition() : maths::Real3(0.0, 0.0, 0.0) } });
    }
}

// False when the user cancelled the solve.
bool SolveTrail(scenegraph::SGNumIKManager* manager)
{
    CurveEditState& s = CurveEditState::Get();
    // A read of the always-dirty output evaluates the node, which runs its solve.
    attributes::Read<bool>(manager->GetUuid(), "ForceUpdate", false);
    const bool cancelled = manager->GetMultiFrameEnd() == scenegraph::MultiFramePasses::End::Cancelled;
    s.effectorTargets.clear();
    // Runs after a cancelled solve too. An effector that the joint had before the edit is not
    // touched.
    if (s.effectorCreated) {
        attributes::Write<std::string>(s.jointUuid, "Effector", std::string());
        // Its place in the manager's list goes with it: a deletion alone would leave the place there, empty.
        attributes::Graph()->Disconnect(s.effectorUuid, "Self", manager->GetUuid(), "Effectors");
        CommandStatus ignored = status::NothingDone;
        SceneImpl::DeleteNode(s.effectorUuid, ignored);
        s.effectorCreated = false;
    }
    return !cancelled;
}

bool HasKeyAt(const std::string& joint, double t, bool translation)
{
    return !(translation ? AnimLayerImpl::GetTKey(joint, t) : AnimLayerImpl::GetRKey(joint, t)).empty();
}

// Writes one joint's keys at one time without replacing a key already there. A joint without a
// parent gets a translation key; a rotation key needs an existing rotation curve. With
// skipUnanimatedRoot, a root without a translation curve gets no key of either kind.
void KeyJoint(const std::string& joint, const SceneImpl::JointAnimCurves& curves, double t,
    const maths::Real3& position, const maths::Quaternion& rotation, bool skipUnanimatedRoot)
{
    // A boundary time can be negative: playback starting at 0 gives a first frame of -1, and no
    // key is written there.
    if (t < 0.0) {
        return;
    }
    const bool root = !JointImpl::HasParent(joint);
    if (root && skipUnanimatedRoot && curves.translation == nullptr) {
        return;
    }
    if (root && !HasKeyAt(joint, t, true)) {
        AnimLayerImpl::AddTKey(joint, "LocalTranslation", t, position);
    }
    if ((curves.rotation != nullptr || curves.expMapRotation != nullptr) && !HasKeyAt(joint, t, false)) {
        AnimLayerImpl::AddRKey(joint, "LocalRotation", t, maths::QuatExpMap(rotation));
    }
}

// Replaces the keys of the edited range: the poses at both boundaries are sampled, the old keys
// deleted, then the boundary poses and the solved frames keyed. Joints outside keyedJoints keep
// their keys, even where the solver returned a transform for them.
void WriteKeys(scenegraph::SGNumIKManager* manager, const std::map<std::string, SceneImpl::JointAnimCurves>& curves)
{
    CurveEditState& s = CurveEditState::Get();
    std::vector<numik::IKManager::FramePose> results = manager->GetIKManager()->GetFrameLocalTransforms();
    // The solver's output storage may still be sized for an earlier, longer window: only the edited frames.
    if (results.size() > static_cast<std::size_t>(std::max(s.frameCount, 0))) {
        // The lower limit of 0 matters: a negative count converted to size_t would become a huge
        // size.
        results.resize(static_cast<std::size_t>(std::max(s.frameCount, 0)));
    }
    // Nothing solved: the keys of the range stay as they are.
    if (results.empty()) {
        return;
    }
    const double snapping = ReadTime().snapping;
    const double t1 = s.firstFrame * snapping;
    const double t2 = s.endFrame * snapping;
    const PoseCurvesMap poseCurves = ToPoseCurves(curves);
    // Sampled while the old keys are still there, since the deletion below changes the animation
    // these poses have to preserve.
    const SampledPose pose1 = SceneImpl::SamplePoseAtTime(poseCurves, t1);
    const SampledPose pose2 = SceneImpl::SamplePoseAtTime(poseCurves, t2);
    auto keyed = [&s](const std::string& joint) {
        return std::find(s.keyedJoints.begin(), s.keyedJoints.end(), joint) != s.keyedJoints.end();
    };
    for (const auto& entry : curves) {
        if (!keyed(entry.first)) {
            continue;
        }
        std::vector<std::string> keys = AnimLayerImpl::GetTKeys(entry.first, t1, t2);
        const std::vector<std::string> rotationKeys = AnimLayerImpl::GetRKeys(entry.first, t1, t2);
        keys.insert(keys.end(), rotationKeys.begin(), rotationKeys.end());
        for (const std::string& key : keys) {
            CommandStatus ignored = status::NothingDone;
            AnimLayerImpl::DeleteKey(key, ignored);
        }
    }
    // Takes just the joint names from the solved frame; the values come from the pose sampled
    // before the deletion. At the start boundary a root without a translation curve is keyed as
    // well, at the end boundary it is skipped.
    auto keyPose = [&](const numik::IKManager::FramePose& frame, const SampledPose& pose, double t, bool end) {
        for (const auto& entry : frame) {
            const auto found = pose.find(entry.first);
            const auto jointCurves = curves.find(entry.first);
            if (!keyed(entry.first) || found == pose.end() || jointCurves == curves.end()) {
                continue;
            }
            KeyJoint(entry.first, jointCurves->second, t, found->second.first, found->second.second, end);
        }
    };
    // An edit extended past an end of the trail has no outside pose to hold at that end, so no
    // boundary key is written there.
    if (!s.extendedBeforeStart) {
        keyPose(results.front(), pose1, t1, false);
    }
    if (!s.extendedAfterEnd) {
        keyPose(results.back(), pose2, t2, true);
    }
    for (std::size_t k = 0; k < results.size(); ++k) {
        // firstFrame lies just before the solved frames: with firstFrame 4, snapping 1 and 5
        // results, the keys fall on 5 to 9 and the boundaries on 4 and 10.
        const double t = (s.firstFrame + 1 + static_cast<double>(k)) * snapping;
        for (const auto& [joint, matrix] : results[k]) {
            const auto jointCurves = curves.find(joint);
            if (!keyed(joint) || jointCurves == curves.end()) {
                continue;
            }
            KeyJoint(joint, jointCurves->second, t, matrix.GetTranslation(), matrix.GetRotation(), true);
        }
    }
}

// Why the multi-frame solve cannot run, empty when it can.
QString CannotSolve(scenegraph::SGNumIKManager* manager)
{
    if (manager == nullptr) {
        return "No IK Manager found in the scene";
    }
    // The node takes its PFIK mode from its input only when evaluated; the window set below relies on it.
    manager->UpdateInternals();
    const bool openCL = numik::NumIKOpenCL::HasInstance() && numik::NumIKOpenCL::GetInstance()->IsInitialized();
    const auto mode = attributes::Read<scene::PFIKMode>(manager->GetUuid(), "PFIKMode", scene::PFIKMode::SingleFrame);
    if (mode != scene::PFIKMode::PerFrame || !openCL) {
        return "The curve edit needs the multi-frame IK solve (PFIK mode 1 on an OpenCL device): no key was changed";
    }
    return QString();
}

// The fit and the edited times, by where the stroke's ends lie; 0 or a failure status.
int FitAndTime()
{
    CurveEditState& s = CurveEditState::Get();
    // Both ends lie on the trail in forward order, so the trail itself gives both times and
    // nothing has to be extended.
    if (s.startOnTrail && s.endOnTrail && s.endTime > s.startTime) {
        s.bothOnTrail = true;
        ProjectStrokeAlongTrail();
        return CurveEditImpl::FitStroke();
    }
    // Still true for a stroke drawn against the trail's direction. Its end time is then dropped:
    // the start is kept and ExtendEndForward works out a new end from the fit's length.
    s.bothOnTrail = s.startOnTrail && s.endOnTrail;
    if (CurveEditImpl::FitStroke() != 0) {
        return 2;
    }
    if (s.startOnTrail) {
        return ExtendEndForward() == -1 ? -1 : 0;
    }
    // Here the stroke's end is on the trail, because EndCurveEdit has already turned away strokes
    // with neither end on one.
    return ExtendStartBackward() == -1 ? -2 : 0;
}

} // namespace curveedit

int CurveEditImpl::StartCurveEdit(int x, int y)
{
    CurveEditState& s = CurveEditState::Get();
    s.strokeColor = scene::Color(0, 0, 1, 1);
    curveedit::Reset();
    std::string picked;
    s.startOnTrail = curveedit::PickTrail(x, y, picked);
    AddLineCurveEdit(x, y);
    // -1 stands for a start without a time. If the stroke began off the trail, the trail and the
    // joint are chosen at the release instead.
    s.startTime = -1.0;
    if (s.startOnTrail) {
        s.trailUuid = picked;
        // PickTrail leaves the last trail it looked at in editedTrail, so the picked one is read
        // again before its times are used.
        s.editedTrail = attributes::Read<scene::Polyline>(picked, "Polyline", scene::Polyline());
        s.jointUuid = attributes::Read<std::string>(picked, "Joint", std::string());
        maths::Real3 point;
        curveedit::NearestTrailPoint(curveedit::Unproject(x, y), point, s.startTime);
    }
    return 0;
}

// Records each mouse position twice: in pixels for the screen stroke, and in the scene on the view
// plane through the nearest trail point. Without trail points that plane goes through the origin.
int CurveEditImpl::AddLineCurveEdit(int x, int y)
{
    CurveEditState& s = CurveEditState::Get();
    s.screenStroke.AddPoint(maths::Real3(x, y, 0.0));
    const scene::Line ray = curveedit::Unproject(x, y);
    maths::Real3 nearest;
    double time = 0.0;
    curveedit::NearestTrailPoint(ray, nearest, time);
    s.strokePolyline.AddPoint(scene::Point(curveedit::OnViewPlane(ray, nearest), s.strokeColor));
    return 0;
}

// Returns 0 when the edit went through, including when there was no frame to solve; 1 when neither
// end is on a trail; 2 for a stroke of fewer than two points or one that cannot be fitted; -1 or
// -2 when the end or start cannot be extended; -3 when no joint can be keyed; -4 when the solver
// cannot run; kCancelled after a cancel.
int CurveEditImpl::EndCurveEdit(int x, int y)
{
    CurveEditState& s = CurveEditState::Get();
    // A Cancel of the solve gives back the scene and the editor's own choices as they are now.
    scenegraph::SceneGraph::ChangeMark mark(*attributes::Graph());
    // GatherKeyedJoints may turn partialEditing off and ShowFittedTrajectory replaces the
    // trajectory uuid; the cancel branch puts both back from these copies.
    const bool partialEditing = s.partialEditing;
    const std::string trajectory = s.trajectoryUuid;
    std::string picked;
    s.endOnTrail = curveedit::PickTrail(x, y, picked);
    if (!s.startOnTrail && !s.endOnTrail) {
        curveedit::Reset();
        return 1;
    }
    if (s.endOnTrail) {
        s.endTime = -1.0;
        maths::Real3 point;
        curveedit::NearestTrailPoint(curveedit::Unproject(x, y), point, s.endTime);
        if (!s.startOnTrail) {
            s.trailUuid = picked;
            s.editedTrail = attributes::Read<scene::Polyline>(picked, "Polyline", scene::Polyline());
            s.jointUuid = attributes::Read<std::string>(picked, "Joint", std::string());
        }
    }
    AddLineCurveEdit(x, y);
    if (s.strokePolyline.GetPointCount() < 2) {
        curveedit::Reset();
        return 2;
    }
    const int fitted = curveedit::FitAndTime();
    if (fitted == 2) {
        curveedit::Reset();
        return 2;
    }
    if (fitted != 0) {
        return fitted;
    }

    // Joints collected by earlier edits are not this edit's business.
    s.keyedJoints.clear();
    curveedit::AppendUpChain(s.jointUuid);
    const bool hasParent = JointImpl::HasParent(s.jointUuid);
    // An empty chain is acceptable for a root, which is added below on its own; for a joint with a
    // parent it leaves nothing to key.
    if (s.keyedJoints.empty() && hasParent) {
        return -3;
    }
    if (!hasParent && std::find(s.keyedJoints.begin(), s.keyedJoints.end(), s.jointUuid) == s.keyedJoints.end()) {
        s.keyedJoints.push_back(s.jointUuid);
    }
    double earliest = 0.0;
    double latest = 0.0;
    const std::map<std::string, SceneImpl::JointAnimCurves> curves = SceneImpl::GetAnimCurvesOfJoints(earliest, latest);
    s.endTime = std::min(s.endTime, latest);
    // Cleared so that the manager of an earlier edit cannot pass for one found now.
    s.managerUuid.clear();
    curveedit::GatherKeyedJoints();

    scenegraph::SGNumIKManager* manager = curveedit::Manager(s.managerUuid);
    const QString refusal = curveedit::CannotSolve(manager);
    if (!refusal.isEmpty()) {
        gLogger.Report(refusal, "Please switch the PFIK mode to 1 with an OpenCL device available.", Logger::Warning);
        return -4;
    }
    // No return may come between this call and EndCurveEditMode, or the manager would stay in
    // curve edit mode.
    manager->BeginCurveEditMode();
    const curveedit::TimeValues time = curveedit::ReadTime();
    if (s.partialEditing) {
        // firstFrame and endFrame lie just outside the solved frames. Times 4.6 to 9.3 with
        // snapping 1 give 4 and 10, so 5 frames, 5 to 9.
        s.firstFrame = static_cast<int>(s.startTime / time.snapping);
        s.endFrame = static_cast<int>(s.endTime / time.snapping) + 1;
        s.frameCount = s.endFrame - s.firstFrame - 1;
    } else {
        // The whole playback range: a start of 1 and 100 frames give firstFrame 0 and endFrame
        // 101, with frames 1 to 100 between them.
        s.firstFrame = static_cast<int>(time.playbackStart - 1);
        s.endFrame = s.firstFrame + 1 + time.playbackFrames;
        s.frameCount = time.playbackFrames;
    }
    bool solved = true;
    if (s.frameCount > 0 || s.extendedBeforeStart || s.extendedAfterEnd) {
        // The fit is retimed before the anchors are added: their times are already scene times,
        // and RetimeFit would scale them along with the stroke's keys.
        curveedit::RetimeFit();
        curveedit::AddAnchorKeys(curves);
        curveedit::ShowFittedTrajectory();
        if (s.frameCount > 0) {
            manager->SetFrameWindow(s.firstFrame + 1, s.frameCount);
            curveedit::BuildEditedTrail();
            curveedit::BuildEffectorTargets(manager);
            solved = curveedit::SolveTrail(manager);
            if (solved) {
                curveedit::WriteKeys(manager, curves);
            }
        }
    }
    manager->EndCurveEditMode();
    s.strokePolyline.Clear();
    if (!solved) {
        mark.TakeBack();
        s.partialEditing = partialEditing;
        s.trajectoryUuid = trajectory;
        gLogger.Report(QStringLiteral("The curve edit was cancelled."),
            QStringLiteral("The scene is as it was before the stroke."), Logger::Warning);
        return kCancelled;
    }
    SceneImpl::UpdateTrails();
    return 0;
}

int CurveEditImpl::ClearSketch()
{
    return 0;
}

int CurveEditImpl::DropStroke()
{
    curveedit::Reset();
    return 0;
}

// Finds the point of segment a to b nearest to the ray's line, returns their distance and sets u
// to its share of the way from a to b. For a segment from (0,0,0) to (4,0,0) and a ray from
// (3,1,5) to (3,1,-5), the point is (3,0,0), u is 0.75 and the distance 1.
double CurveEditImpl::SegmentToRayDistance(const maths::Real3& rayStart, const maths::Real3& rayEnd,
    const maths::Real3& a, const maths::Real3& b, maths::Real3& point, double& u)
{
    maths::Real3 e1 = b - a;
    e1.Normalize();
    maths::Real3 e2 = rayEnd - rayStart;
    e2.Normalize();
    const scene::Line segment(a, b);
    const auto endNearer = [&] {
        // The end with the smaller z, B on a tie.
        if (b.z > a.z) {
            point = a;
            u = 0.0;
        } else {
            point = b;
            u = 1.0;
        }
    };
    if ((a - b).Length() < 1e-4) {
        point = a;
        u = 0.0;
    } else if (e1.Cross(e2).Length() < 1e-7) {
        // Parallel lines have no single nearest point, and den would be close to zero, so one end
        // of the segment is taken.
        endNearer();
    } else {
        const double pa = e1.Dot(e1);
        const double pb = e1.Dot(e2);
        const double pc = e2.Dot(e2);
        const maths::Real3 w = a - rayStart;
        const double p = e1.Dot(w);
        const double q = e2.Dot(w);
        const double den = pb * pb - pa * pc;
        // Catches angles that the cross product lets through, because den shrinks with the square
        // of the sine: a sine of 1e-4 passes the test above but gives a den of about -1e-8.
        if (std::fabs(den) < 1e-7) {
            endNearer();
        } else {
            // Both directions have length 1, so sParam is a distance from a; limiting it to the
            // segment's length keeps the point between a and b.
            const double sParam = std::clamp((p * pc - q * pb) / den, 0.0, (b - a).Length());
            point = a + e1 * sParam;
            segment.Project(point, u);
        }
    }
    const scene::Line ray(rayStart, rayEnd);
    return (point - ray.Project(point)).Length();
}

} // namespace velk::command
