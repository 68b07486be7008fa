#include "command/PreferredBends.h"

#include "command/JointImpl.h"
#include "command/NodeAttributes.h"
#include "command/NodeImpl.h"
#include "command/SceneImpl.h"
#include "command/logger/Logger.h"
#include "maths/MathsConstants.h"
#include "maths/Matrix3x3.h"
#include "maths/Matrix4x4.h"
#include "maths/QuatExpMap.h"
#include "maths/Quaternion.h"
#include "maths/Real3.h"
#include "numik/BendSide.h"
#include "scenegraph/SGExactEquality.h"
#include "scenegraph/SGJoint.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <map>
#include <optional>
#include <utility>

namespace velk::command {

namespace bendworkers {

const maths::Real3 kUp(0.0, 1.0, 0.0);
// How far a bone must point down to count as a leg's (the cosine of its angle from straight down).
constexpr double kDownwards = 0.7;
// How far a bone must point sideways, across the way the feet point, to count as an arm's.
constexpr double kSideways = 0.5;
// A knee's or an elbow's bones are each at least this share of the skeleton's height, and neither is more than
// kLongerBone times the other: a finger's, a clavicle's or a foot's are not.
constexpr double kLongBone = 0.1;
constexpr double kLongerBone = 1.6;
// A side moved by no more than this (radians) by a turn by hand is the side the joint had: a bend in its own plane,
// or a hand's wobble across it.
constexpr double kSideKept = 5.0 * maths::Pi / 180.0;
// Bones within this angle (radians) of a straight line make a straight limb.
constexpr double kStraight = 5.0 * maths::Pi / 180.0;

maths::Real3 Direction(const maths::Real3& v)
{
    maths::Real3 unit = v;
    return unit.Normalize() ? unit : maths::Real3();
}

// A joint between two bones: its parent above and its one joint child below.
struct Limb {
    std::string joint;
    std::string child;
    maths::Real3 upper;
    maths::Real3 lower;
};

std::optional<Limb> LimbAt(const std::string& joint)
{
    const std::string parent = JointImpl::GetParent(joint);
    const std::vector<std::string> children = JointImpl::GetChildJoints(joint);
    if (parent.empty() || children.size() != 1) {
        return std::nullopt;
    }
    const maths::Real3 top = JointImpl::GetWorldTransform(parent).GetTranslation();
    const maths::Real3 middle = JointImpl::GetWorldTransform(joint).GetTranslation();
    const maths::Real3 bottom = JointImpl::GetWorldTransform(children.front()).GetTranslation();
    return Limb { joint, children.front(), middle - top, bottom - middle };
}

bool LongBones(const Limb& limb, double height)
{
    const double a = limb.upper.Length();
    const double b = limb.lower.Length();
    return a >= kLongBone * height && b >= kLongBone * height && std::max(a, b) <= kLongerBone * std::min(a, b);
}

// The toe below a limb's child, when the child is an ankle: of its child joints, the one reached by the longest bone
// more level than steep. A heel or a roll helper beside it (shorter, or straight below the ankle) changes nothing.
std::optional<maths::Real3> ToeOf(const Limb& limb)
{
    const maths::Real3 ankle = JointImpl::GetWorldTransform(limb.child).GetTranslation();
    std::optional<maths::Real3> toe;
    double longest = 0.0;
    for (const std::string& child : JointImpl::GetChildJoints(limb.child)) {
        const maths::Real3 bone = JointImpl::GetWorldTransform(child).GetTranslation() - ankle;
        const maths::Real3 level(bone.x, 0.0, bone.z);
        if (level.Length() > std::fabs(bone.y) && level.Length() > longest) {
            longest = level.Length();
            toe = Direction(level);
        }
    }
    return toe;
}

bool GoesDown(const maths::Real3& bone)
{
    return Direction(bone).Dot(kUp * -1.0) > kDownwards;
}

// A leg's knee: between two long bones going down, below the hips.
bool Knee(const Limb& limb, double height, double hips)
{
    return LongBones(limb, height) && GoesDown(limb.upper) && GoesDown(limb.lower)
        && JointImpl::GetWorldTransform(limb.joint).GetTranslation().y < hips;
}

// An arm's elbow, above the hips: sideways, as a model stands, or hanging, as a take's first frame may hold it; never
// a bone going up (a spine, a neck).
bool Elbow(const Limb& limb, double height, double hips, const maths::Real3& across)
{
    const auto armBone = [&across](const maths::Real3& bone) {
        return std::fabs(Direction(bone).Dot(across)) > kSideways || GoesDown(bone);
    };
    return LongBones(limb, height) && armBone(limb.upper) && armBone(limb.lower)
        && JointImpl::GetWorldTransform(limb.joint).GetTranslation().y >= hips;
}

// The height of the hips, where the legs hang from: the lowest joint the limbs hanging down (legs, and arms hanging as
// a take may hold them) have in common, the one where their chains meet. Skeleton roots side by side under a node that
// is no joint meet nowhere: then the highest of their roots, which stand at the hips.
std::optional<double> HipsHeight(const std::vector<Limb>& limbs, double height)
{
    std::optional<std::vector<std::string>> shared;
    double highestRoot = -std::numeric_limits<double>::infinity();
    for (const Limb& limb : limbs) {
        if (!LongBones(limb, height) || !GoesDown(limb.upper) || !GoesDown(limb.lower)) {
            continue;
        }
        std::vector<std::string> path = JointImpl::GetPathToRoot(JointImpl::GetParent(limb.joint));
        highestRoot = std::max(highestRoot, JointImpl::GetWorldTransform(path.back()).GetTranslation().y);
        std::reverse(path.begin(), path.end());
        if (!shared.has_value()) {
            shared = path;
            continue;
        }
        std::size_t common = 0;
        while (common < shared->size() && common < path.size() && (*shared)[common] == path[common]) {
            ++common;
        }
        shared->resize(common);
    }
    if (!shared.has_value()) {
        return std::nullopt;
    }
    return shared->empty() ? highestRoot : JointImpl::GetWorldTransform(shared->back()).GetTranslation().y;
}

// Where the feet point, level: the mean of each knee's ankle-to-toe direction, when they agree.
std::optional<maths::Real3> Forward(const std::vector<Limb>& knees)
{
    maths::Real3 sum;
    std::vector<maths::Real3> feet;
    for (const Limb& knee : knees) {
        if (const std::optional<maths::Real3> toe = ToeOf(knee)) {
            feet.push_back(*toe);
            sum = sum + *toe;
        }
    }
    if (feet.empty() || !sum.Normalize()) {
        return std::nullopt;
    }
    for (const maths::Real3& foot : feet) {
        if (foot.Dot(sum) < 0.5) {
            return std::nullopt;
        }
    }
    return sum;
}

double Height(const std::vector<std::string>& joints)
{
    double low = 0.0;
    double high = 0.0;
    bool first = true;
    for (const std::string& joint : joints) {
        const double y = JointImpl::GetWorldTransform(joint).GetTranslation().y;
        low = first ? y : std::min(low, y);
        high = first ? y : std::max(high, y);
        first = false;
    }
    return high - low;
}

// The two bones a joint bends between, as the scene holds them now: read from the joints' own values rather than
// from the skeleton the last evaluation built, which a command run before the next draw would find stale.
std::optional<numik::LimbBones> BonesOf(const std::string& joint)
{
    const std::vector<std::string> children = JointImpl::GetChildJoints(joint);
    const std::string parent = JointImpl::GetParent(joint);
    if (parent.empty() || !JointImpl::IsJoint(parent) || children.empty()) {
        return std::nullopt;
    }
    maths::Real3 childOffset;
    for (const std::string& below : children) {
        childOffset = childOffset + JointImpl::GetLocalTranslation(below) + JointImpl::GetCenter(below);
    }
    return numik::LimbBones { JointImpl::GetLocalTranslation(joint) + JointImpl::GetCenter(joint), childOffset };
}

// Gives the joint the side towards `towards` (world, across the limb's upper bone): its own rotation when its child
// bone already swings that way by the default bend, otherwise that rotation turned, in the parent's frame and as
// little as can be, so that the child bone swings that way by the default bend. The joint's twist and rest roll stay
// as they are, and a limb the rig holds straight or bent the other way (a knee locked past straight) gets the side
// all the same.
void GiveSide(const Limb& limb, const maths::Real3& towards)
{
    const std::optional<numik::LimbBones> bones = BonesOf(limb.joint);
    if (!bones.has_value()) {
        return;
    }
    const maths::Matrix3x3 toParent = JointImpl::GetParentTransform(limb.joint).GetRotationMatrix().Transposed();
    const maths::Real3 along = Direction(bones->parentBone);
    maths::Real3 side = towards * toParent;
    side = Direction(side - along * side.Dot(along));
    const maths::Matrix3x3 rotation = JointImpl::GetLocalRotation(limb.joint).GetQuaternion().ToMatrix3x3();
    const maths::Real3 child = numik::ChildBoneDirection(bones->childOffset, rotation);
    if (side.Length() == 0.0 || child.Length() == 0.0) {
        return;
    }
    // A limb bent that way by its rest bones alone has no rotation of its own, which as a preferred rotation keeps no
    // side: it is given the default bend as any other.
    const maths::QuatExpMap own = JointImpl::GetLocalRotation(limb.joint);
    if (child.Dot(side) >= std::sin(PreferredBends::kDefaultBend) && scenegraph::SGJoint::KeepsSide(own)) {
        attributes::Write(limb.joint, "PreferredRotation", own);
        return;
    }
    const double bend = PreferredBends::kDefaultBend;
    const maths::Real3 wanted = along * std::cos(bend) + side * std::sin(bend);
    const maths::Real3 axis = child.Cross(wanted);
    const double angle = std::atan2(axis.Length(), child.Dot(wanted));
    // A child bone pointing straight against the wanted one turns about the side's normal.
    const maths::Real3 about = axis.Length() > 1e-9 ? axis : along.Cross(side);
    const maths::Matrix3x3 turn = maths::Quaternion(about, angle).ToMatrix3x3();
    attributes::Write(limb.joint, "PreferredRotation", maths::QuatExpMap((rotation * turn).ToQuaternion()));
}

// The side the rotation gives the joint: where it swings the child bone off the parent bone's line; none when the
// child bone lies (nearly) on that line. A rotation of exactly none is what a joint starts with, and as a preferred
// rotation it keeps no side whatever the rig's rest bend: so it gives none here either, or setting it would seem to
// keep a side that the stored value then drops.
std::optional<maths::Real3> SideOf(const numik::LimbBones& bones, const maths::QuatExpMap& rotation)
{
    if (!scenegraph::SGJoint::KeepsSide(rotation)) {
        return std::nullopt;
    }
    return numik::SideNormal(bones.parentBone, bones.childOffset, rotation.GetQuaternion().ToMatrix3x3());
}

// The angle (radians) between two sides.
double SideMove(const maths::Real3& from, const maths::Real3& to)
{
    return std::acos(std::clamp(from.Dot(to), -1.0, 1.0));
}

std::optional<maths::Real3> PreferredSideOf(const std::string& joint, const numik::LimbBones& bones)
{
    return SideOf(bones, attributes::Read(joint, "PreferredRotation", maths::QuatExpMap()));
}

// The names of the joints that took one of `takes`, in alphabetical order, which reads the same whatever order
// the joints were found in.
std::string Names(const std::vector<PreferredBends::Taken>& outcome, std::initializer_list<PreferredBends::Take> takes)
{
    std::vector<std::string> found;
    for (const PreferredBends::Taken& taken : outcome) {
        if (std::find(takes.begin(), takes.end(), taken.take) != takes.end()) {
            found.push_back(taken.name);
        }
    }
    std::sort(found.begin(), found.end());
    std::string names;
    for (const std::string& name : found) {
        names += (names.empty() ? "" : ", ") + name;
    }
    return names;
}

} // namespace bendworkers

int PreferredBends::DeriveDefaults(const std::vector<std::string>& joints)
{
    using namespace bendworkers;
    const double height = Height(joints);
    if (!(height > 0.0)) {
        return 0;
    }
    std::vector<Limb> limbs;
    for (const std::string& joint : joints) {
        if (const std::optional<Limb> limb = LimbAt(joint)) {
            limbs.push_back(*limb);
        }
    }
    const std::optional<double> hips = HipsHeight(limbs, height);
    if (!hips.has_value()) {
        return 0;
    }
    std::vector<Limb> knees;
    std::vector<Limb> others;
    for (const Limb& limb : limbs) {
        (Knee(limb, height, *hips) ? knees : others).push_back(limb);
    }
    const std::optional<maths::Real3> forward = Forward(knees);
    if (!forward.has_value()) {
        return 0;
    }
    const maths::Real3 across = Direction(kUp.Cross(*forward));
    std::map<std::string, const Limb*> elbows;
    for (const Limb& limb : others) {
        if (Elbow(limb, height, *hips, across)) {
            elbows[limb.joint] = &limb;
        }
    }
    int given = 0;
    for (const Limb& knee : knees) {
        if (!PreferredBends::HasSide(knee.joint)) {
            // The ankle goes back.
            GiveSide(knee, *forward * -1.0);
            ++given;
        }
    }
    for (const auto& [joint, limb] : elbows) {
        // Of two elbow-like joints in a row (a shoulder before the elbow) the elbow is the lower one, whose bones
        // are the forearm's and the upper arm's.
        const auto below = elbows.find(limb->child);
        if (below != elbows.end()
            && below->second->upper.Length() + below->second->lower.Length()
                >= limb->upper.Length() + limb->lower.Length()) {
            continue;
        }
        if (!PreferredBends::HasSide(joint)) {
            // The hand comes forward.
            GiveSide(*limb, *forward);
            ++given;
        }
    }
    return given;
}

bool PreferredBends::IsStraightWithoutSide(const std::string& joint)
{
    using namespace bendworkers;
    const std::optional<Limb> limb = LimbAt(joint);
    if (!limb.has_value() || PreferredBends::HasSide(joint)) {
        return false;
    }
    const double cosine = Direction(limb->upper).Dot(Direction(limb->lower));
    return cosine > std::cos(kStraight);
}

bool PreferredBends::HasSide(const std::string& joint)
{
    const std::optional<numik::LimbBones> bones = bendworkers::BonesOf(joint);
    return bones.has_value() && bendworkers::PreferredSideOf(joint, *bones).has_value();
}

std::vector<PreferredBends::Taken> PreferredBends::SetFromCurrentPose(const std::vector<std::string>& joints)
{
    using namespace bendworkers;
    std::vector<Taken> outcome;
    for (const std::string& joint : joints) {
        Taken taken { joint, NodeImpl::GetName(joint), Take::NoBones };
        const std::optional<numik::LimbBones> bones = BonesOf(joint);
        if (bones.has_value()) {
            const maths::QuatExpMap current = JointImpl::GetLocalRotation(joint);
            const std::optional<maths::Real3> kept = PreferredSideOf(joint, *bones);
            const std::optional<maths::Real3> side = SideOf(*bones, current);
            if (!side.has_value()) {
                taken.take = kept.has_value() ? Take::StraightKeptSide : Take::StraightNoSide;
            } else {
                taken.take = kept.has_value() && side->Dot(*kept) < 0.0 ? Take::SetOtherWay : Take::Set;
                const maths::QuatExpMap preferred = attributes::Read(joint, "PreferredRotation", maths::QuatExpMap());
                if (!scenegraph::ExactlyEqual(current, preferred)) {
                    attributes::Write(joint, "PreferredRotation", current);
                    taken.written = true;
                }
            }
        }
        outcome.push_back(taken);
    }
    return outcome;
}

PreferredBends::Report PreferredBends::Describe(const std::vector<Taken>& outcome)
{
    using namespace bendworkers;
    Report report;
    const std::string set = Names(outcome, { Take::Set, Take::SetOtherWay });
    const std::string otherWay = Names(outcome, { Take::SetOtherWay });
    const std::string keptSide = Names(outcome, { Take::StraightKeptSide });
    const std::string noSide = Names(outcome, { Take::StraightNoSide });
    const std::string noBones = Names(outcome, { Take::NoBones });
    report.taken = !set.empty();
    const std::pair<const std::string*, const char*> sentences[] = {
        { &set, "Preferred bend set from the pose on screen: " },
        { &otherWay, "Bending the other way from now on: " },
        { &keptSide, "Straight, so keeping the side it had: " },
        { &noSide, "Straight, so given no side: " },
        { &noBones, "Not between two bones, so given no side: " },
    };
    report.what = report.taken ? std::string() : std::string("No preferred bend was set.");
    for (const auto& [names, sentence] : sentences) {
        if (!names->empty()) {
            report.what += (report.what.empty() ? "" : " ") + std::string(sentence) + *names + ".";
        }
    }
    if (!keptSide.empty() || !noSide.empty()) {
        report.todo = "Bend a straight joint a little the way it should bend, then set it again.";
    } else if (!noBones.empty()) {
        report.todo = "Select a joint between two bones: a knee, an elbow, or a joint along a spine or a tail.";
    } else if (!otherWay.empty()) {
        report.todo = "If that was not meant, undo it.";
    } else {
        report.todo = "The IK keeps each of them bent that way at every frame.";
    }
    const bool clean = report.taken && otherWay.empty() && keptSide.empty() && noSide.empty() && noBones.empty();
    report.level = clean ? Logger::Success : Logger::Warning;
    return report;
}

void PreferredBends::FollowRotation(const std::string& joint, Turn turn, const std::optional<maths::QuatExpMap>& before)
{
    using namespace bendworkers;
    const std::optional<numik::LimbBones> bones = BonesOf(joint);
    const maths::QuatExpMap stored = attributes::Read(joint, "PreferredRotation", maths::QuatExpMap());
    const std::optional<maths::Real3> kept = bones.has_value() ? SideOf(*bones, before.value_or(stored)) : std::nullopt;
    const maths::QuatExpMap turned = JointImpl::GetLocalRotation(joint);
    const std::optional<maths::Real3> side = kept.has_value() ? SideOf(*bones, turned) : std::nullopt;
    // Straight, the limb says nothing of its side: it keeps the one it had, which the next pull bends it to.
    if (!side.has_value()) {
        return;
    }
    // An effector or a smart foot holding the joint turns it back to its side: a turn that would move the side does
    // not stand, and the side stays what the user sees. A drag's press has told so already.
    const std::vector<std::string> holders = SceneImpl::GetEffectorsHolding(joint);
    if (!holders.empty() && SideMove(*kept, *side) > kSideKept) {
        if (turn == Turn::ByCommand) {
            const QString name = QString::fromStdString(NodeImpl::GetName(joint));
            const QString holder = QString::fromStdString(NodeImpl::GetName(holders.front()));
            gLogger.Report(
                QStringLiteral("%1 keeps the side it bends to: %2 holds it, and the IK turns it back to keep "
                               "%2 on its target.")
                    .arg(name, holder),
                QStringLiteral("Drag %1 with Translate IK instead, or set its pinning to None to turn %2 by hand.")
                    .arg(holder, name),
                Logger::Warning);
        }
        return;
    }
    attributes::Write(joint, "PreferredRotation", turned);
    if (turn == Turn::ByCommand) {
        if (const std::optional<Words> words = SideMoved(joint, stored)) {
            gLogger.Report(QString::fromStdString(words->what), QString::fromStdString(words->todo), Logger::Warning);
        }
    }
}

std::optional<PreferredBends::Words> PreferredBends::SideMoved(
    const std::string& joint, const maths::QuatExpMap& before)
{
    using namespace bendworkers;
    const std::optional<numik::LimbBones> bones = BonesOf(joint);
    const std::optional<maths::Real3> was = bones.has_value() ? SideOf(*bones, before) : std::nullopt;
    const std::optional<maths::Real3> now = bones.has_value() ? PreferredSideOf(joint, *bones) : std::nullopt;
    if (!was.has_value() || !now.has_value()) {
        return std::nullopt;
    }
    const double moved = SideMove(*was, *now);
    if (moved <= kSideKept) {
        return std::nullopt;
    }
    const std::string name = NodeImpl::GetName(joint);
    if (now->Dot(*was) < 0.0) {
        return Words { name
                + " now bends the other way, as it was turned: the IK keeps it on this side at every frame.",
            "If that was not meant, undo the rotation, or turn " + name + " back past straight." };
    }
    return Words { name + " now bends " + std::to_string(static_cast<int>(std::lround(moved * 180.0 / maths::Pi)))
            + " degrees off the side it had, as it was turned: the IK keeps it on this side at every frame.",
        "If that was not meant, undo the rotation, or turn " + name + " back towards the side it had." };
}

} // namespace velk::command
