/*
 * Turns one Roll value into a position target, an orientation target and a local ball rotation.
 * UpdateInternals mends Roll and caches the inputs; Process takes the roll, rest poses and pivots
 * from that cache, so it must run second. Points are row vectors, so matrix products apply from
 * left to right and end with the foot control. The phase angles agree at Roll 0 and 100, which
 * keeps them from jumping where one phase hands over to the next.
 */
#include "scenegraph/SGSmartFoot.h"

#include "command/logger/Logger.h"
#include "maths/Matrix3x3.h"
#include "scenegraph/SGAttributeAccess.h"
#include "scenegraph/SceneGraph.h"

#include <cmath>

namespace velk::scenegraph {

namespace {

// The angle inputs are in degrees, while RotationX takes radians.
constexpr double kDegree = M_PI / 180.0;

// A rotation of `angle` radians about the x axis.
maths::Matrix4x4 RotationX(double angle)
{
    return maths::QuatExpMap(angle, 0.0, 0.0).ToMatrix4x4();
}

// The rotation part alone, without translation.
maths::Matrix4x4 RotationOnly(const maths::Matrix4x4& matrix)
{
    maths::Matrix4x4 rotation = matrix;
    rotation.SetTranslation(maths::Real3(0.0, 0.0, 0.0));
    return rotation;
}

// A rigid inverse undoes rotation and translation only, so the matrices passed here must carry no
// scale.
maths::Matrix4x4 Inverse(const maths::Matrix4x4& matrix)
{
    return matrix.InverseRigid();
}

template <typename T> T ValueOf(const SGBaseNode& node, const char* name, const T& fallback)
{
    // The fallback stands in only for a null lookup; a stored value is returned unchecked.
    auto* attribute = AttributeAs<T>(node, name);
    return attribute != nullptr ? attribute->GetValue() : fallback;
}

// The ball joint's local rotation bent back by `angle` about the x axis of its parent frame.
maths::QuatExpMap BentBall(const maths::QuatExpMap& initial, const maths::Matrix4x4& parent, double angle)
{
    // The product carries the joint through parent, turns it by minus angle there, and returns it
    // to local space. At angle 0 the parent terms cancel and the initial rotation comes back.
    const maths::Matrix4x4 local = initial.ToMatrix4x4() * parent * Inverse(RotationX(angle)) * Inverse(parent);
    return maths::QuatExpMap(local.GetRotation());
}

} // namespace

SGSmartFoot::SGSmartFoot(const std::string& name)
    : SGNumIKEffector(name, scene::NodeTypes::SmartFoot)
    , m_Name(name)
{
    const maths::Matrix4x4 identity;
    AddAttribute<std::string>("AttachedBall", AttributeKind::Input, std::string());
    AddAttribute<maths::Matrix4x4>("BallInitPT", AttributeKind::Input, identity);
    AddAttribute<maths::Matrix4x4>("BallInitialTransform", AttributeKind::Input, identity);
    AddAttribute<maths::QuatExpMap>("BallInitialLocalRotation", AttributeKind::Input, maths::QuatExpMap());
    AddAttribute<maths::Matrix4x4>("AnkleInitialTransform", AttributeKind::Input, identity);
    AddAttribute<maths::Matrix4x4>("AnkleInitPT", AttributeKind::Input, identity);
    AddAttribute<maths::Matrix4x4>("HeelPivotTransform", AttributeKind::Input, identity);
    AddAttribute<maths::Matrix4x4>("BallPivotTransform", AttributeKind::Input, identity);
    AddAttribute<maths::Matrix4x4>("ToePivotTransform", AttributeKind::Input, identity);
    AddAttribute<double>("Roll", AttributeKind::Input, 0.0);
    // These angle defaults appear again as fallbacks in UpdateInternals and as member initialisers
    // in the header, so change all three together.
    AddAttribute<double>("MaxBendAngle", AttributeKind::Input, 60.0);
    AddAttribute<double>("HeelStraightAngle", AttributeKind::Input, 60.0);
    AddAttribute<double>("ToeStraightAngle", AttributeKind::Input, 120.0);
    AddAttribute<double>("FootprintScale", AttributeKind::Input, 1.0);
    AddAttribute<maths::QuatExpMap>("BallLocalRotationOut", AttributeKind::Output, maths::QuatExpMap());
    AddAttribute<maths::Matrix4x4>("HeelPivotWorldTransform", AttributeKind::Output, identity);
    AddAttribute<maths::Matrix4x4>("BallPivotWorldTransform", AttributeKind::Output, identity);
    AddAttribute<maths::Matrix4x4>("ToePivotWorldTransform", AttributeKind::Output, identity);
}

SGSmartFoot::~SGSmartFoot() = default;

double SGSmartFoot::ValidRoll(double roll)
{
    // This test has to come first: NaN fails both range comparisons and would otherwise be
    // returned as a valid roll. m_Roll still holds the previous evaluation's value here, because
    // the caller assigns it only after this returns.
    if (std::isnan(roll)) {
        command::gLogger.Report(QString("Roll of %1 is not a number: the previous roll %2 is kept")
                                    .arg(QString::fromStdString(m_Name))
                                    .arg(m_Roll),
            "Please try again with a roll value in [-100..200].", command::Logger::Warning);
        return m_Roll;
    }
    // Infinities are caught here too. A roll of 250 becomes 200 and one of -150 becomes -100,
    // while the limits themselves pass.
    if (roll < kMinRoll || roll > kMaxRoll) {
        const double clamped = roll < kMinRoll ? kMinRoll : kMaxRoll;
        command::gLogger.Report(QString("Roll %1 of %2 is outside [-100..200]: it has been clamped to %3")
                                    .arg(roll)
                                    .arg(QString::fromStdString(m_Name))
                                    .arg(clamped),
            "Please try again with a roll value in [-100..200].", command::Logger::Warning);
        return clamped;
    }
    return roll;
}

bool SGSmartFoot::UpdateInternals()
{
    SGNumIKEffector::UpdateInternals();
    const maths::Matrix4x4 identity;
    const double roll = ValueOf<double>(*this, "Roll", 0.0);
    m_Roll = ValidRoll(roll);
    // A NaN input equals nothing, so it is written back just as a clamped one is.
    if (!(m_Roll == roll) && !SceneGraph::GetInstance()->OpenOperations().IsAnsweringQuery()) {
        // Written back so the mended value is what the scene shows and saves, and is reported once; by an
        // evaluation outside a query, which changes nothing a save keeps.
        AttributeAs<double>(*this, "Roll")->SetValue(m_Roll);
    }
    m_MaxBendAngle = ValueOf<double>(*this, "MaxBendAngle", 60.0);
    m_HeelStraightAngle = ValueOf<double>(*this, "HeelStraightAngle", 60.0);
    m_ToeStraightAngle = ValueOf<double>(*this, "ToeStraightAngle", 120.0);
    m_AnkleInitial = ValueOf<maths::Matrix4x4>(*this, "AnkleInitialTransform", identity);
    m_BallInitial = ValueOf<maths::Matrix4x4>(*this, "BallInitialTransform", identity);
    m_BallInitialLocalRotation = ValueOf<maths::QuatExpMap>(*this, "BallInitialLocalRotation", maths::QuatExpMap());
    m_HeelPivot = ValueOf<maths::Matrix4x4>(*this, "HeelPivotTransform", identity);
    m_BallPivot = ValueOf<maths::Matrix4x4>(*this, "BallPivotTransform", identity);
    m_ToePivot = ValueOf<maths::Matrix4x4>(*this, "ToePivotTransform", identity);
    m_BallInitialParent = ValueOf<maths::Matrix4x4>(*this, "BallInitPT", identity);
    m_AnkleInitialParent = ValueOf<maths::Matrix4x4>(*this, "AnkleInitPT", identity);
    m_FootControl = ValueOf<maths::Matrix4x4>(*this, "ParentTransform", identity);
    return true;
}

// Splits one ankle frame between the effector pair: the first takes the position, the second the
// orientation.
void SGSmartFoot::TargetsFrom(const maths::Matrix4x4& frame)
{
    const auto effectors = GetEffectors();
    effectors.first->SetTargetPosition(frame.GetTranslation());
    effectors.second->SetTargetOrientation(frame.GetRotationMatrix());
}

bool SGSmartFoot::Process()
{
    CopyParentTransform();
    const maths::Matrix4x4& P = m_FootControl;
    const maths::Matrix4x4& Ai = m_AnkleInitial;
    const maths::Matrix4x4& Bi = m_BallInitial;
    const maths::Matrix4x4& Bpt = m_BallInitialParent;
    const maths::Matrix4x4& H = m_HeelPivot;
    const maths::Matrix4x4& Bp = m_BallPivot;
    const maths::Matrix4x4& T = m_ToePivot;
    // The published pivots follow the foot control alone and do not move with Roll.
    AttributeAs<maths::Matrix4x4>(*this, "HeelPivotWorldTransform")->SetValue(H * P);
    AttributeAs<maths::Matrix4x4>(*this, "BallPivotWorldTransform")->SetValue(Bp * P);
    AttributeAs<maths::Matrix4x4>(*this, "ToePivotWorldTransform")->SetValue(T * P);
    auto* ballOut = AttributeAs<maths::QuatExpMap>(*this, "BallLocalRotationOut");

    if (m_Roll <= 0.0) {
        ballOut->SetValue(m_BallInitialLocalRotation);
        // With a straight angle of 60, Roll -50 gives -30 degrees. Roll 0 gives no turn, leaving
        // the ankle at Ai * P.
        const double a = kDegree * m_HeelStraightAngle * m_Roll / 100.0;
        // Inverse(H) expresses the ankle's rest pose in the heel pivot's frame, so the turn leaves
        // the pivot point in place; H * P then brings the result back.
        TargetsFrom(Ai * Inverse(H) * RotationX(a) * H * P);
    } else if (m_Roll <= 100.0) {
        // With a maximum bend of 60, Roll 50 lifts the ankle by 30 degrees about the ball pivot,
        // and the ball joint bends by the same angle.
        const double a = kDegree * m_MaxBendAngle * m_Roll / 100.0;
        ballOut->SetValue(BentBall(m_BallInitialLocalRotation, Bpt, a));
        TargetsFrom(Ai * Inverse(Bp) * RotationX(a) * Bp * P);
    } else {
        // With the default angles, b falls from 60 degrees at Roll 100 through 30 at 150 to 0 at
        // 200, while t rises from 60 through 90 to 120.
        const double b = kDegree * (200.0 - m_Roll) * m_MaxBendAngle / 100.0;
        const double t = kDegree * ((m_ToeStraightAngle - m_MaxBendAngle) * (m_Roll - 100.0) / 100.0 + m_MaxBendAngle);
        ballOut->SetValue(BentBall(m_BallInitialLocalRotation, Bpt, b));
        const maths::Matrix4x4 orientation = Ai * RotationX(t) * P;
        // Dropping the translation makes Kb and Kt turn about the joint's own origin, expressed in
        // the ball's and the ankle's rest frames.
        const maths::Matrix4x4 Kb = RotationOnly(Bi * Inverse(RotationX(b)) * Inverse(Bi));
        const maths::Matrix4x4 Kt = RotationOnly(Ai * RotationX(t) * Inverse(Ai));
        // The toe tip is followed up the chain: o is its offset in the ball's rest frame, p1 its
        // place in the ankle's frame once the ball is bent by b, and p2 the ankle-to-toe offset
        // after the ankle turns by t.
        const maths::Real3 o = (T * Inverse(Bi)).GetTranslation();
        const maths::Real3 p1 = o * (Kb * Bi * Inverse(Ai));
        const maths::Real3 p2 = p1 * (Kt * RotationOnly(Ai));
        const auto effectors = GetEffectors();
        // Subtracting p2 from the toe pivot places the ankle so that the toe tip stays on the
        // pivot throughout this phase.
        effectors.first->SetTargetPosition((T.GetTranslation() - p2) * P);
        effectors.second->SetTargetOrientation(orientation.GetRotationMatrix());
    }
    return true;
}

std::string SGSmartFoot::GetName()
{
    return m_Name;
}

} // namespace velk::scenegraph
