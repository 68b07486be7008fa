#include "command/PreferredBends.h"

#include "command/JointImpl.h"
#include "command/NodeAttributes.h"
#include "maths/Matrix3x3.h"
#include "maths/Matrix4x4.h"
#include "maths/QuatExpMap.h"
#include "maths/Real3.h"
#include "scenegraph/SGExactEquality.h"
#include "scenegraph/SGJoint.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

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
    return attributes::Read(joint, "PreferredRotation", maths::QuatExpMap()).GetExpMap().Length()
        >= scenegraph::SGJoint::kSmallestBendSide;
}

bool PreferredBends::SetFromCurrentPose(const std::vector<std::string>& joints)
{
    bool changed = false;
    for (const std::string& joint : joints) {
        const maths::QuatExpMap current = JointImpl::GetLocalRotation(joint);
        const maths::QuatExpMap preferred = attributes::Read(joint, "PreferredRotation", maths::QuatExpMap());
        if (!scenegraph::ExactlyEqual(current, preferred)) {
            attributes::Write(joint, "PreferredRotation", current);
            changed = true;
        }
    }
    return changed;
}

void PreferredBends::FollowRotation(const std::string& joint)
{
    if (HasSide(joint)) {
        attributes::Write(joint, "PreferredRotation", JointImpl::GetLocalRotation(joint));
    }
}

} // namespace velk::command
