#include "command/PreferredBends.h"

#include "command/JointImpl.h"
#include "command/NodeAttributes.h"
#include "command/NodeImpl.h"
#include "command/logger/Logger.h"
#include "maths/Matrix3x3.h"
#include "maths/Matrix4x4.h"
#include "maths/QuatExpMap.h"
#include "maths/Real3.h"
#include "numik/BendSide.h"
#include "scenegraph/SGExactEquality.h"
#include "scenegraph/SGJoint.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <initializer_list>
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
// Bones within this angle (radians) of a straight line make a straight limb.
constexpr double kStraight = 5.0 * 3.14159265358979323846 / 180.0;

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

bool Knee(const Limb& limb, double height)
{
    return LongBones(limb, height) && Direction(limb.upper).Dot(kUp * -1.0) > kDownwards
        && Direction(limb.lower).Dot(kUp * -1.0) > kDownwards;
}

bool Elbow(const Limb& limb, double height, const maths::Real3& across)
{
    return LongBones(limb, height) && std::fabs(Direction(limb.upper).Dot(across)) > kSideways
        && std::fabs(Direction(limb.lower).Dot(across)) > kSideways;
}

// Where the feet point, level: the mean of each knee's ankle-to-toe direction, when they agree.
std::optional<maths::Real3> Forward(const std::vector<Limb>& knees)
{
    maths::Real3 sum;
    std::vector<maths::Real3> feet;
    for (const Limb& knee : knees) {
        const std::vector<std::string> toes = JointImpl::GetChildJoints(knee.child);
        if (toes.size() != 1) {
            continue;
        }
        maths::Real3 toe = JointImpl::GetWorldTransform(toes.front()).GetTranslation()
            - JointImpl::GetWorldTransform(knee.child).GetTranslation();
        toe.y = 0.0;
        if (!toe.Normalize()) {
            continue;
        }
        feet.push_back(toe);
        sum = sum + toe;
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

// The joint's rotation with a bend of `angle` about the world axis `axis` added: the child swings about it.
maths::QuatExpMap Bent(const std::string& joint, const maths::Real3& axis, double angle)
{
    // The axis in the frame the joint's rotation is given in, its parent's.
    const maths::Real3 local = axis * JointImpl::GetParentTransform(joint).GetRotationMatrix().Transposed();
    const maths::QuatExpMap bend(local * angle);
    return bend * JointImpl::GetLocalRotation(joint);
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

// Gives the joint the side whose bend moves its child about `axis`: its own bend when it already has one that way.
void GiveSide(const Limb& limb, const maths::Real3& axis)
{
    const maths::Real3 local = axis * JointImpl::GetParentTransform(limb.joint).GetRotationMatrix().Transposed();
    const maths::QuatExpMap rotation = JointImpl::GetLocalRotation(limb.joint);
    const bool bentThatWay = rotation.GetExpMap().Dot(local) >= PreferredBends::kDefaultBend;
    attributes::Write(
        limb.joint, "PreferredRotation", bentThatWay ? rotation : Bent(limb.joint, axis, PreferredBends::kDefaultBend));
}

// The two bones a joint bends between, in the frame its rotation is given in (its parent's): its offset from its
// parent joint, and its child's offset in its own frame; for a joint where the body branches, its children's mean.
struct Bones {
    maths::Real3 parent;
    maths::Real3 child;
};

std::optional<Bones> BonesOf(const std::string& joint)
{
    const std::vector<std::string> children = JointImpl::GetChildJoints(joint);
    if (JointImpl::GetParent(joint).empty() || children.empty()) {
        return std::nullopt;
    }
    maths::Real3 child;
    for (const std::string& below : children) {
        child = child + JointImpl::GetLocalTranslation(below) + JointImpl::GetCenter(below);
    }
    return Bones { JointImpl::GetLocalTranslation(joint) + JointImpl::GetCenter(joint),
        child * (1.0 / static_cast<double>(children.size())) };
}

// The side the rotation gives the joint: where it swings the child bone off the parent bone's line. A rotation
// of (nearly) none is a preferred rotation never set, which keeps no side, whatever the rig's rest bend.
std::optional<maths::Real3> SideOf(const Bones& bones, const maths::QuatExpMap& rotation)
{
    if (rotation.GetExpMap().Length() < scenegraph::SGJoint::kSmallestBendSide) {
        return std::nullopt;
    }
    return numik::SideNormal(bones.parent, bones.child, rotation.ToMatrix3x3());
}

std::optional<maths::Real3> PreferredSideOf(const std::string& joint, const Bones& bones)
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
    std::vector<Limb> knees;
    std::vector<Limb> others;
    for (const std::string& joint : joints) {
        if (const std::optional<Limb> limb = LimbAt(joint)) {
            (Knee(*limb, height) ? knees : others).push_back(*limb);
        }
    }
    const std::optional<maths::Real3> forward = Forward(knees);
    if (!forward.has_value()) {
        return 0;
    }
    const maths::Real3 across = Direction(kUp.Cross(*forward));
    std::map<std::string, const Limb*> elbows;
    for (const Limb& limb : others) {
        if (Elbow(limb, height, across)) {
            elbows[limb.joint] = &limb;
        }
    }
    int given = 0;
    for (const Limb& knee : knees) {
        if (!PreferredBends::HasSide(knee.joint)) {
            GiveSide(knee, Direction(Direction(knee.lower).Cross(*forward * -1.0)));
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
            GiveSide(*limb, Direction(Direction(limb->lower).Cross(*forward)));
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
    const std::optional<bendworkers::Bones> bones = bendworkers::BonesOf(joint);
    return bones.has_value() && bendworkers::PreferredSideOf(joint, *bones).has_value();
}

std::vector<PreferredBends::Taken> PreferredBends::SetFromCurrentPose(const std::vector<std::string>& joints)
{
    using namespace bendworkers;
    std::vector<Taken> outcome;
    for (const std::string& joint : joints) {
        Taken taken { joint, NodeImpl::GetName(joint), Take::NoBones };
        const std::optional<Bones> bones = BonesOf(joint);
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

void PreferredBends::FollowRotation(const std::string& joint)
{
    using namespace bendworkers;
    const std::optional<Bones> bones = BonesOf(joint);
    const std::optional<maths::Real3> kept = bones.has_value() ? PreferredSideOf(joint, *bones) : std::nullopt;
    if (!kept.has_value()) {
        return;
    }
    const maths::QuatExpMap turned = JointImpl::GetLocalRotation(joint);
    const std::optional<maths::Real3> side = SideOf(*bones, turned);
    // Straight, the limb says nothing of its side: it keeps the one it had, which the next pull bends it to.
    if (!side.has_value()) {
        return;
    }
    attributes::Write(joint, "PreferredRotation", turned);
    if (side->Dot(*kept) < 0.0) {
        const QString name = QString::fromStdString(NodeImpl::GetName(joint));
        gLogger.Report(
            QStringLiteral("%1 now bends the other way, as it was turned: the IK keeps it on this side at every frame.")
                .arg(name),
            QStringLiteral("If that was not meant, undo the rotation, or turn %1 back past straight.").arg(name),
            Logger::Warning);
    }
}

} // namespace velk::command
