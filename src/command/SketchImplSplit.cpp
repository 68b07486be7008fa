/*
 * Fits a stroke to a chain that climbs one branch and descends another, by cutting the stroke into
 * pieces and fitting each branch from its upper joint down. SketchFromStartJoint grows the chain
 * from the joint under the stroke's start, while SketchWithSelectionOSR takes the paths of two
 * selected joints. Order matters in both: a turn of the shared top joint moves what hangs below
 * it, so it is done first, and the pieces for the branches are placed and prepared afterwards.
 */
#include "command/SketchImpl.h"

#include "command/JointImpl.h"
#include "command/PostureImpl.h"
#include "command/SceneImpl.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace velk::command {

namespace sketchsplit {

const scene::Color kSplitFirstColor(0.93, 0.2, 0.0, 0.8);
const scene::Color kSplitSecondColor(0.96, 0.54, 0.25, 0.8);

double Length(const scene::Stroke& stroke)
{
    return stroke.GetLength() - stroke.GetStartLength();
}

// The piece between two lengths counted from the stroke's start.
scene::Stroke Piece(const scene::Stroke& stroke, double from, double to)
{
    return stroke.SubStroke(stroke.GetStartLength() + from, stroke.GetStartLength() + to);
}

maths::Real3 Screen(const std::string& joint)
{
    maths::Real3 point = PostureImpl::GetScreenPoint(joint).screenPosition;
    point.z = 0.0;
    return point;
}

double ScreenLength(const std::vector<std::string>& joints)
{
    return PostureImpl::GetScreenLength(PostureImpl::GetScreenPoints(joints));
}

// Turns the joint about the camera's viewing axis by alpha.
void TurnInView(const std::string& joint, double alpha)
{
    PostureImpl::RotateInWorld(joint, (SceneImpl::GetCameraViewDirection() * alpha).ToQuaternion());
}

std::size_t Depth(const std::string& joint)
{
    return JointImpl::GetPathToRoot(joint).size();
}

// Drops the front joints (and their screen points) that `selected` does not move.
void KeepInfluenced(
    const std::string& selected, std::vector<std::string>& path, std::vector<Posture::JointScreenPoint>& points)
{
    const std::vector<std::string> influenced = SceneImpl::GetInfluencedJointsOfJoint(selected);
    // Stops at the first influenced joint, so later ones are not looked at. Path and points must
    // match entry by entry; if nothing is influenced, both end up empty and the caller gives up.
    while (!path.empty() && std::find(influenced.begin(), influenced.end(), path.front()) == influenced.end()) {
        path.erase(path.begin());
        if (!points.empty()) {
            points.erase(points.begin());
        }
    }
}

} // namespace sketchsplit

int SketchImpl::SketchFromStartJoint(
    const scene::Stroke& original, const std::string& startJoint, const std::string& selectedJoint)
{
    using namespace sketchsplit;
    std::vector<std::string> pathStart;
    std::vector<std::string> pathSelected;
    TrimmedPaths(startJoint, selectedJoint, pathStart, pathSelected);
    std::set<std::string> joints(pathStart.begin(), pathStart.end());
    joints.insert(pathSelected.begin(), pathSelected.end());
    scene::Stroke stroke = original;
    // The walk may climb and pass forks, but the map built from the two paths restricts its steps.
    std::vector<std::string> chain
        = SpreadJoints(stroke, startJoint, false, true, PostureImpl::GetNeighbourMap(joints));
    stroke.Prepare();
    if (chain.empty()) {
        return -1;
    }
    const Settings& settings = GetState().settings;
    if (!PostureImpl::AreOnSeparateBranches(chain.front(), chain.back())) {
        // The walk went upwards, so stroke and chain are turned together and the chain begins at
        // its upper joint.
        if (Depth(chain.back()) < Depth(chain.front())) {
            stroke.Reverse();
            std::reverse(chain.begin(), chain.end());
        }
        PlaceOnJoint(stroke, chain.front());
        stroke.Prepare();
        SetJoints(stroke, chain, settings.sketchColor);
        return 0;
    }
    const std::string top = PostureImpl::GetChainTop(chain);
    const auto found = std::find(chain.begin(), chain.end(), top);
    // The top needs a chain joint on either side to make the middle part.
    if (top.empty() || found == chain.begin() || found == chain.end() || found + 1 == chain.end()) {
        return -1;
    }
    // For the chain a, b, T, c, e with T as top, d is 2: lower becomes b, a, middle b, T, c and
    // upper c, e.
    const auto d = static_cast<std::size_t>(found - chain.begin());
    std::vector<std::string> lower(chain.begin(), chain.begin() + static_cast<std::ptrdiff_t>(d));
    std::reverse(lower.begin(), lower.end());
    const std::vector<std::string> middle { chain[d - 1], top, chain[d + 1] };
    const std::vector<std::string> upper(chain.begin() + static_cast<std::ptrdiff_t>(d + 1), chain.end());
    const double g = ScreenLength(lower);
    const double h = ScreenLength(middle);
    // With 40 for the lower part and 50 for the middle, a stroke of 130 is cut into 0 to 40, 40 to
    // 90 and 90 to 130.
    scene::Stroke s1 = Piece(stroke, 0.0, g);
    scene::Stroke s2 = Piece(stroke, g, g + h);
    scene::Stroke s3 = Piece(stroke, g + h, Length(stroke));
    // The middle piece must reach past the top's first bone, or there is no point of it to put on the top.
    const double share = s2.GetLineCount() == 0 ? -1.0 : (Screen(middle[0]) - Screen(middle[1])).Length() / Length(s2);
    // Written as a negation so that NaN, which a middle piece of no length can give, is refused
    // too.
    if (!(share >= 0.0 && share <= 1.0)) {
        return -1;
    }
    s2.Prepare();
    // Bones of 20 and 30 on a piece of 50 give a share of 0.4, so the point two fifths along lands
    // on the top.
    s2.Translate(Screen(top) - s2.LinearPointAt(s2.GetStartLength() + share * Length(s2)));
    TurnInView(top, SegmentAngle2D(s2.GetStartPoint(), s2.GetEndPoint(), Screen(middle[0]), Screen(middle[2])));
    // The first piece was drawn towards the top, so its end goes onto the first lower joint before
    // it is reversed to start there.
    s1.Translate(Screen(lower.front()) - s1.GetEndPoint());
    s1.Reverse();
    PlaceOnJoint(s3, upper.front());
    s1.Prepare();
    s2.Prepare();
    s3.Prepare();
    SetJoints(s1, lower, kSplitFirstColor);
    SetJoints(s3, upper, kSplitSecondColor);
    return 0;
}

int SketchImpl::SketchWithSelectionOSR(const scene::Stroke& original, const std::string& a, const std::string& b)
{
    using namespace sketchsplit;
    Log("SketchWithSelection OSR: Find the root paths both joints");
    std::vector<std::string> pathA;
    std::vector<std::string> pathB;
    TrimmedPaths(a, b, pathA, pathB);
    Log("SketchWithSelection OSR: Transform the stroke");
    // Taken before KeepInfluenced can cut the ancestor off; later it tells which part still holds
    // it.
    const std::string ancestor = pathA.front();
    std::vector<Posture::JointScreenPoint> pointsA = PostureImpl::GetScreenPoints(pathA);
    std::vector<Posture::JointScreenPoint> pointsB = PostureImpl::GetScreenPoints(pathB);
    const double lengthA = PostureImpl::GetScreenLength(pointsA);
    const double lengthB = PostureImpl::GetScreenLength(pointsB);
    scene::Stroke stroke = original;
    if (Length(stroke) > 0.0) {
        // Path lengths of 60 and 40 and a stroke of 250 give the factor 0.4; the first 60 then
        // belong to a's path and the last 40 to b's.
        stroke.ScaleAboutStart((lengthA + lengthB) / Length(stroke));
    }
    const double m = Length(stroke);
    Log("SketchWithSelection OSR: Use only the recruited parts of the chains");
    KeepInfluenced(a, pathA, pointsA);
    KeepInfluenced(b, pathB, pointsB);
    KeepSketchable(pathA);
    KeepSketchable(pathB);
    // A part left without a sketchable joint is given up, as an empty one is.
    if (pointsA.empty() || pointsB.empty() || pathA.empty() || pathB.empty()) {
        Log("SketchWithSelection OSR: Split chains are empty");
        return -3;
    }
    Log("SketchWithSelection OSR: Split and transform the strokes separately");
    scene::Stroke sa = Piece(stroke, 0.0, lengthA);
    sa.Reverse();
    scene::Stroke sb = Piece(stroke, m - lengthB, m);
    PlaceOnJoint(sa, pathA.front());
    PlaceOnJoint(sb, pathB.front());
    Log("SketchWithSelection OSR: Parametrize lower and upper stroke");
    sa.Prepare();
    sb.Prepare();
    if (pathA.front() != pathB.front()) {
        ClearDebugNodes();
        // The part that holds the ancestor goes first. Its turn carries the other branch along, so
        // the other piece is placed and prepared again on the moved joint.
        if (pathA.front() == ancestor) {
            SetJoints(sa, pathA, kSplitFirstColor);
            PlaceOnJoint(sb, pathB.front());
            sb.Prepare();
            SetJoints(sb, pathB, kSplitSecondColor);
        } else if (pathB.front() != ancestor) {
            SetJoints(sa, pathA, kSplitFirstColor);
            SetJoints(sb, pathB, kSplitSecondColor);
        } else {
            SetJoints(sb, pathB, kSplitSecondColor);
            PlaceOnJoint(sa, pathA.front());
            sa.Prepare();
            SetJoints(sa, pathA, kSplitFirstColor);
        }
    } else {
        Log("SketchWithSelection OSR: Handle the root joint");
        // Each side needs a first bone beyond the shared joint, as entry 1 is read from points and
        // paths alike.
        if (pointsA.size() < 2 || pointsB.size() < 2 || pathA.size() < 2 || pathB.size() < 2) {
            Log("SketchWithSelection OSR: Split chains are empty");
            return -3;
        }
        const double f = (pointsA[0].screenPosition - pointsA[1].screenPosition).Length();
        const double g = (pointsB[0].screenPosition - pointsB[1].screenPosition).Length();
        Log("SketchWithSelection OSR: Set the root joint");
        SetRootJoint(sa, sb, f, g, ancestor, pathA[1], pathB[1]);
        // The first f of the piece was spent on the bone from the ancestor: with f = 20 and a
        // piece of 60, 20 to 60 remains.
        scene::Stroke saRest = Piece(sa, f, Length(sa));
        scene::Stroke sbRest = Piece(sb, g, Length(sb));
        // PlaceOnJoint looks the position up anew; the one stored in pointsA dates from before the
        // turn.
        PlaceOnJoint(saRest, pointsA[1].joint);
        PlaceOnJoint(sbRest, pointsB[1].joint);
        pathA.erase(pathA.begin());
        pathB.erase(pathB.begin());
        ClearDebugNodes();
        Log("SketchWithSelection OSR: Parametrize lower stroke");
        saRest.Prepare();
        Log("SketchWithSelection OSR: Parametrize upper stroke");
        sbRest.Prepare();
        SetJoints(saRest, pathA, kSplitFirstColor);
        SetJoints(sbRest, pathB, kSplitSecondColor);
    }
    Log("SketchWithSelection OSR: Set reference posture");
    return 0;
}

// Turns the root so that the ends of its two first bones line up with the points the strokes reach
// after t1 and t2. Here b belongs to s1 and a to s2; swapping them would turn the root half a
// circle off.
void SketchImpl::SetRootJoint(const scene::Stroke& s1, const scene::Stroke& s2, double t1, double t2,
    const std::string& root, const std::string& b, const std::string& a)
{
    using namespace sketchsplit;
    const maths::Real3 p = s1.SplinePointAt(s1.GetStartLength() + t1);
    const maths::Real3 q = s2.SplinePointAt(s2.GetStartLength() + t2);
    TurnInView(root, SegmentAngle2D(p, q, Screen(b), Screen(a)));
}

// Only the directions count, not the places: from (0, 0)-(1, 0) to (5, 5)-(5, 7) is a quarter
// turn, pi / 2.
double SketchImpl::SegmentAngle2D(
    const maths::Real3& p1, const maths::Real3& p2, const maths::Real3& p3, const maths::Real3& p4)
{
    return FitRotationAngle2D({ p1, p2 }, { p3, p4 });
}

// Gives the angle that best turns p onto q in the least-squares sense, with each list centred on
// its mean. Lists of different size give -1.0, which is also a possible angle, so callers must
// pass equal ones. Empty lists give 0 before n could divide by zero.
double SketchImpl::FitRotationAngle2D(const std::vector<maths::Real3>& p, const std::vector<maths::Real3>& q)
{
    if (p.size() != q.size()) {
        return -1.0;
    }
    if (p.empty()) {
        return 0.0;
    }
    const double n = static_cast<double>(p.size());
    double cross = 0.0;
    double dot = 0.0;
    double spx = 0.0;
    double spy = 0.0;
    double sqx = 0.0;
    double sqy = 0.0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        cross += p[i].x * q[i].y - p[i].y * q[i].x;
        dot += p[i].x * q[i].x + p[i].y * q[i].y;
        spx += p[i].x;
        spy += p[i].y;
        sqx += q[i].x;
        sqy += q[i].y;
    }
    return std::atan2(cross - (sqy * spx - sqx * spy) / n, dot - (sqy * spy + sqx * spx) / n);
}

} // namespace velk::command
