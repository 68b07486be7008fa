#include "scenegraph/SGJoint.h"

#include "common/Profiler.h"
#include "scenegraph/SGAttributeAccess.h"
#include "scenegraph/SGExactEquality.h"
#include "scenegraph/SGValueTypes.h"
#include "scenegraph/SceneGraph.h"
#include "skeleton/AnatomicalJoint.h"

namespace velk::scenegraph {

namespace {

int ClampInfluence(int value, int bound)
{
    if (value > bound) {
        return bound;
    }
    return value < 0 ? 0 : value;
}

// A driven input takes its source's value, one that nothing drives the given start.
template <typename T> bool RestoreExactly(SGAttribute<T>& input, const T& start)
{
    T value = start;
    if (input.IsConnected()) {
        auto* source = dynamic_cast<SGAttribute<T>*>(input.GetSource());
        if (source == nullptr) {
            return false;
        }
        value = source->GetValue();
    }
    if (ExactlyEqual(input.GetValue(), value)) {
        return false;
    }
    input.SetReadValue(value);
    return true;
}

template <typename T> void WriteExactly(SGAttribute<T>& input, const T& value)
{
    if (!ExactlyEqual(input.GetValue(), value)) {
        input.SetReadValue(value);
    }
}

// Both halves: a rotation whose map is equal may still carry a quaternion of the other sign.
void WriteExactly(SGAttribute<maths::QuatExpMap>& input, const maths::QuatExpMap& value)
{
    const maths::QuatExpMap current = input.GetValue();
    if (!ExactlyEqual(current, value) || !ExactlyEqual(current.GetQuaternion(), value.GetQuaternion())) {
        input.SetReadValue(value);
    }
}

// Both halves of the rotation: a map that is equal may still carry a quaternion of the other sign.
bool SameInputs(const SGJoint::SolvedInputs& a, const SGJoint::SolvedInputs& b)
{
    return ExactlyEqual(a.rotation.GetQuaternion(), b.rotation.GetQuaternion()) && ExactlyEqual(a.rotation, b.rotation)
        && ExactlyEqual(a.center, b.center) && ExactlyEqual(a.translation, b.translation)
        && ExactlyEqual(a.scale, b.scale);
}

float SquaredPercentage(double percentage)
{
    const float ratio = static_cast<float>(percentage) / 100.0f;
    return ratio * ratio;
}

} // namespace

// A solve's write-back, the start pose shown for a capture and given back, a frame's restart: a joint holding a
// solve's result is saved at the start values the solve came from, so these writes leave the document as it was
// unless the start itself moved (a released edit kept as the start). Only that is a change of the user's work;
// an opened file merely drawn stays its file.
class SGJoint::OwnWrite {
public:
    explicit OwnWrite(SGJoint& joint)
        : m_Joint(joint)
        , m_Before(joint.SavedInputs())
    {
        m_Hold.emplace(*SceneGraph::GetInstance());
    }

    ~OwnWrite()
    {
        m_Hold.reset();
        if (m_Joint.SavedInputs() != m_Before) {
            SceneGraph::GetInstance()->NoteDocumentChange(&m_Joint);
        }
    }

    OwnWrite(const OwnWrite&) = delete;
    OwnWrite& operator=(const OwnWrite&) = delete;

private:
    SGJoint& m_Joint;
    const std::vector<QJsonValue> m_Before;
    std::optional<SceneGraph::SelfNotedWrite> m_Hold;
};

SGJoint::SGJoint(skeleton::Joint* joint)
    : SGBaseNode(scene::NodeTypes::Joint, joint->GetName(), true)
    , m_Joint(joint)
{
    const maths::QuatExpMap rotation(joint->GetRotation());
    const auto order = static_cast<maths::Real3::RotationOrder>(joint->GetRotationOrder());
    AddAttribute<std::string>("Parent", AttributeKind::Input, std::string());
    AddAttribute<maths::QuatExpMap>("LocalRotation", AttributeKind::Input, rotation);
    AddAttribute<maths::Real3::RotationOrder>("RotationOrder", AttributeKind::Input, order);
    AddAttribute<maths::Real3>("Center", AttributeKind::Input, joint->GetCenter());
    AddAttribute<maths::Real3>("LocalTranslation", AttributeKind::Input, joint->GetTranslation());
    AddAttribute<maths::Real3>("LocalScale", AttributeKind::Input, joint->GetScale());
    AddAttribute<int>("AnatomicalType", AttributeKind::Input, joint->GetAnatomicalJoint()->GetType());
    AddAttribute<int>("UpInfluence", AttributeKind::Input, GetMaxUpInfluence() - 1);
    AddAttribute<int>("DownInfluence", AttributeKind::Input, 0);
    AddAttribute<scene::PinningMode>("DownPinningMode", AttributeKind::Input, scene::PinningMode::TR);
    AddAttribute<double>("RotWeight", AttributeKind::Input, 100.0);
    AddAttribute<double>("TransWeight", AttributeKind::Input, 100.0);
    AddAttribute<bool>("Sketchable", AttributeKind::Input, UpdatePolicy::Passive, true);
    AddAttribute<std::string>("AnimLayer", AttributeKind::Input, UpdatePolicy::Passive, std::string());
    AddAttribute<std::string>("Effector", AttributeKind::Input, std::string());
    AddAttribute<int>("EffectiveUpInfluence", AttributeKind::Output, GetDepth() - 1);
    AddAttribute<int>("EffectiveDownInfluence", AttributeKind::Output, 0);
    AddAttribute<bool>("DownInfluencedBySelection", AttributeKind::Output, false);
    AddAttribute<bool>("UpInfluencedBySelection", AttributeKind::Output, false);
    AddAttribute<bool>("UpInfluencedByEffector", AttributeKind::Output, false);
    AddAttribute<maths::QuatExpMap>("LocalRotationOut", AttributeKind::Output, rotation);
    AddAttribute<maths::Real3>("LocalTranslationOut", AttributeKind::Output, joint->GetTranslation());
    AddAttribute<maths::Real3>("LocalScaleOut", AttributeKind::Output, joint->GetScale());

    m_NameIn = AttributeAs<std::string>(*this, "Name");
    m_ParentTransformIn = AttributeAs<maths::Matrix4x4>(*this, "ParentTransform");
    m_ParentRotationIn = AttributeAs<maths::QuatExpMap>(*this, "ParentRotation");
    m_LocalRotationIn = AttributeAs<maths::QuatExpMap>(*this, "LocalRotation");
    m_CenterIn = AttributeAs<maths::Real3>(*this, "Center");
    m_LocalTranslationIn = AttributeAs<maths::Real3>(*this, "LocalTranslation");
    m_LocalScaleIn = AttributeAs<maths::Real3>(*this, "LocalScale");
    m_AnatomicalTypeIn = AttributeAs<int>(*this, "AnatomicalType");
    m_UpInfluenceIn = AttributeAs<int>(*this, "UpInfluence");
    m_DownInfluenceIn = AttributeAs<int>(*this, "DownInfluence");
    m_RotWeightIn = AttributeAs<double>(*this, "RotWeight");
    m_TransWeightIn = AttributeAs<double>(*this, "TransWeight");
    m_EffectorIn = AttributeAs<std::string>(*this, "Effector");
    m_WorldTransformOut = AttributeAs<maths::Matrix4x4>(*this, "WorldTransform");
    m_WorldRotationOut = AttributeAs<maths::QuatExpMap>(*this, "WorldRotation");
    m_EffectiveUpInfluenceOut = AttributeAs<int>(*this, "EffectiveUpInfluence");
    m_EffectiveDownInfluenceOut = AttributeAs<int>(*this, "EffectiveDownInfluence");
    m_LocalRotationOut = AttributeAs<maths::QuatExpMap>(*this, "LocalRotationOut");
    m_LocalTranslationOut = AttributeAs<maths::Real3>(*this, "LocalTranslationOut");
    m_LocalScaleOut = AttributeAs<maths::Real3>(*this, "LocalScaleOut");
}

SGJoint::~SGJoint() = default;

int SGJoint::GetDepth() const
{
    return static_cast<int>(m_Joint->GetDepth());
}

int SGJoint::GetMaxUpInfluence() const
{
    return static_cast<int>(m_Joint->GetMaxUpInfluence());
}

int SGJoint::GetMaxDownInfluence() const
{
    return static_cast<int>(m_Joint->GetHeight());
}

void SGJoint::OnInputConnected(SGBaseAttribute* attribute)
{
    if (attribute == nullptr || attribute->GetName() != "Parent") {
        return;
    }
    auto* parentUuid = dynamic_cast<SGAttribute<std::string>*>(attribute);
    if (parentUuid == nullptr) {
        return;
    }
    auto* parent
        = dynamic_cast<SGJoint*>(SceneGraph::GetInstance()->GetNode(scene::NodeTypes::Joint, parentUuid->GetValue()));
    if (parent != nullptr && parent != this) {
        parent->GetJoint()->AddChild(m_Joint.get());
    }
}

SGJoint::SolveHold::SolveHold(const std::vector<SGJoint*>& joints)
{
    for (SGJoint* joint : joints) {
        if (joint != nullptr && !joint->m_HeldBySolve) {
            joint->m_HeldBySolve = true;
            m_Joints.push_back(joint);
        }
    }
}

SGJoint::SolveHold::~SolveHold()
{
    for (SGJoint* joint : m_Joints) {
        joint->m_HeldBySolve = false;
    }
}

bool SGJoint::UpdateInternals()
{
    common::Profiler profiler("velk::scenegraph::SGJoint::UpdateInternals");
    if (m_HeldBySolve) {
        return true;
    }
    m_LocalRotation = m_LocalRotationIn->GetValue();
    const maths::Real3 center = m_CenterIn->GetValue();
    const maths::Real3 translation = m_LocalTranslationIn->GetValue();
    const maths::Real3 scale = m_LocalScaleIn->GetValue();
    // Anything but the write-back of a solve that set these makes them the start of the next frame's solve.
    const SolvedInputs read { m_LocalRotation, center, translation, scale };
    m_HoldsSolvedValues = m_HoldsSolvedValues && SameInputs(read, m_Solved);
    if (!m_HoldsSolvedValues && m_BeforeRelease.has_value() && SameInputs(read, m_BeforeRelease->framePose)) {
        // An undo past a released edit: the frame's pose before it, with the start it came from.
        m_StartRotation = m_BeforeRelease->startRotation;
        m_StartTranslation = m_BeforeRelease->startTranslation;
        m_FramePose = m_BeforeRelease->framePose;
        m_FramePoseKnown = true;
        m_BeforeRelease.reset();
        m_BackBeforeRelease = true;
    }
    if (!m_HoldsSolvedValues && m_FramePoseKnown && SameInputs(read, m_FramePose)) {
        // An undo back to the pose the frame's solve reached: the start values it came from stay.
        m_Solved = m_FramePose;
        m_HoldsSolvedValues = true;
    }
    if (!m_HoldsSolvedValues) {
        m_StartRotation = m_LocalRotation;
        m_StartTranslation = translation;
        m_FramePoseKnown = false;
    }
    const int anatomicalType = m_AnatomicalTypeIn->GetValue();
    const int upInfluence = m_UpInfluenceIn->GetValue();
    const int downInfluence = m_DownInfluenceIn->GetValue();
    const double rotWeight = m_RotWeightIn->GetValue();
    const double transWeight = m_TransWeightIn->GetValue();
    const std::string effector = m_EffectorIn->GetValue();

    m_Joint->SetRotation(m_LocalRotation.GetQuaternion());
    m_Joint->SetCenter(center);
    m_Joint->SetTranslation(translation);
    m_Joint->SetScale(scale);
    const int previousType = m_Joint->GetAnatomicalJoint()->GetType();
    m_Joint->SetAnatomicalType(anatomicalType);
    if (m_Joint->GetAnatomicalJoint()->GetType() != previousType) {
        // The new kind must see the inputs too: a translation given with the switch to six degrees of freedom
        // would otherwise be lost at the next write-back.
        m_Joint->SetRotation(m_LocalRotation.GetQuaternion());
        m_Joint->SetTranslation(translation);
    }

    m_UpInfluence = upInfluence;
    m_DownInfluence = downInfluence;
    m_Effector = effector;

    m_Joint->SetRotWeight(SquaredPercentage(rotWeight));
    m_Joint->SetTransWeight(SquaredPercentage(transWeight));
    return true;
}

bool SGJoint::Process()
{
    common::Profiler profiler("velk::scenegraph::SGJoint::Process");
    maths::Matrix4x4 centerOffset;
    centerOffset.SetTranslation(m_Joint->GetCenter());
    m_WorldTransformOut->SetValue(m_Joint->GetLocalMatrix() * centerOffset * m_ParentTransformIn->GetValue());
    m_EffectiveUpInfluenceOut->SetValue(ClampInfluence(m_UpInfluence, GetDepth()));
    m_EffectiveDownInfluenceOut->SetValue(ClampInfluence(m_DownInfluence, GetMaxDownInfluence()));
    m_LocalTranslationOut->SetValue(m_Joint->GetTranslation() + m_Joint->GetCenter());
    m_LocalRotationOut->SetValue(m_LocalRotation);
    m_LocalScaleOut->SetValue(m_Joint->GetScale());
    m_WorldRotationOut->SetValue(m_ParentRotationIn->GetValue() * m_LocalRotation);
    return true;
}

std::string SGJoint::GetName()
{
    return m_NameIn->GetValue();
}

void SGJoint::UpdateExternals()
{
    const OwnWrite ownWrite(*this);
    common::Profiler profiler("velk::scenegraph::SGJoint::UpdateExternals");
    const maths::Quaternion rotation = m_Joint->GetRotation();
    const maths::Real3 translation = m_Joint->GetTranslation();
    const maths::Real3 scale = m_Joint->GetScale();
    const maths::Real3 center = m_Joint->GetCenter();
    m_CenterIn->SetValue(center);
    m_LocalTranslationIn->SetValue(translation);
    SceneGraph::GetInstance()->RecordValueBeforeWrite(m_LocalRotationIn);
    m_LocalRotation.SetQuaternion(rotation);
    // The quaternion as the map gives it, as the undo record and the file keep the rotation: an undo or a
    // reopening then gives the solved pose back to the bit, and the next solve starts from exactly that.
    m_LocalRotation = maths::QuatExpMap(m_LocalRotation.GetExpMap());
    m_LocalRotationIn->SetValue(m_LocalRotation);
    m_LocalScaleIn->SetValue(scale);
    m_EffectorIn->SetValue(m_Effector);
    SceneGraph::GetInstance()->RecordModification(m_LocalRotationIn);
    // As the inputs hold them: a write may leave a value within its type's tolerance as it was.
    m_Solved.rotation = m_LocalRotationIn->GetValue();
    m_Solved.center = m_CenterIn->GetValue();
    m_Solved.translation = m_LocalTranslationIn->GetValue();
    m_Solved.scale = m_LocalScaleIn->GetValue();
    if (!m_HoldsSolvedValues) {
        m_FramePose = m_Solved;
        m_FramePoseKnown = true;
    }
    m_HoldsSolvedValues = true;
}

bool SGJoint::HoldsFramePose() const
{
    return m_HoldsSolvedValues && m_FramePoseKnown && SameInputs(m_Solved, m_FramePose);
}

bool SGJoint::InputsHoldSolveResult() const
{
    const SolvedInputs read { m_LocalRotationIn->GetValue(), m_CenterIn->GetValue(), m_LocalTranslationIn->GetValue(),
        m_LocalScaleIn->GetValue() };
    return (m_HoldsSolvedValues && SameInputs(read, m_Solved)) || (m_FramePoseKnown && SameInputs(read, m_FramePose));
}

std::vector<QJsonValue> SGJoint::SavedInputs()
{
    std::vector<QJsonValue> saved;
    for (SGBaseAttribute* input : std::initializer_list<SGBaseAttribute*> {
             m_LocalRotationIn, m_LocalTranslationIn, m_CenterIn, m_LocalScaleIn, m_EffectorIn }) {
        std::string typeText;
        const std::optional<SGDocumentValue> kept = DocumentValue(*input);
        saved.push_back(kept.has_value() ? kept->ToJson() : input->JsonValue(typeText));
    }
    return saved;
}

std::optional<SGDocumentValue> SGJoint::DocumentValue(const SGBaseAttribute& attribute) const
{
    const bool rotation = &attribute == m_LocalRotationIn;
    if ((!rotation && &attribute != m_LocalTranslationIn) || attribute.IsConnected() || !InputsHoldSolveResult()) {
        return std::nullopt;
    }
    return rotation ? SGDocumentValue(m_StartRotation) : SGDocumentValue(m_StartTranslation);
}

bool SGJoint::RestoreStartValues()
{
    const OwnWrite ownWrite(*this);
    // Exactly, not within the tolerance an ordinary write allows: a value a hair from the last solve's would
    // otherwise stay, and the pose would depend on the frames visited before.
    bool changed = RestoreExactly(*m_LocalRotationIn, m_StartRotation);
    changed = RestoreExactly(*m_LocalTranslationIn, m_StartTranslation) || changed;
    m_HoldsSolvedValues = false;
    m_FramePoseKnown = false;
    m_BeforeRelease.reset();
    m_BackBeforeRelease = false;
    UpdateInternals();
    return changed;
}

void SGJoint::SettleDrivenRotation()
{
    const OwnWrite ownWrite(*this);
    auto* source = dynamic_cast<SGAttribute<maths::QuatExpMap>*>(m_LocalRotationIn->GetSource());
    if (source == nullptr) {
        return;
    }
    const maths::QuatExpMap value = source->GetValue();
    const maths::QuatExpMap current = m_LocalRotationIn->GetValue();
    if (ExactlyEqual(current, value) && !ExactlyEqual(current.GetQuaternion(), value.GetQuaternion())) {
        m_LocalRotationIn->SetReadValue(value);
    }
}

void SGJoint::RestartFrame()
{
    if (m_HoldsSolvedValues) {
        RestoreStartValues();
        return;
    }
    SettleDrivenRotation();
    UpdateInternals();
}

void SGJoint::KeepAsStart()
{
    const OwnWrite ownWrite(*this);
    std::optional<BeforeRelease> before;
    if (m_FramePoseKnown) {
        before = BeforeRelease { m_StartRotation, m_StartTranslation, m_FramePose };
    }
    if (HoldsFramePose()) {
        // Where the frame's own solve put it: it keeps its start, its source's value where it is driven, since
        // that write-back only rounded it.
        RestoreStartValues();
    } else {
        m_HoldsSolvedValues = false;
        m_FramePoseKnown = false;
        UpdateInternals();
    }
    m_BeforeRelease = before;
    m_BackBeforeRelease = false;
}

SGJoint::HeldPose SGJoint::ShowStartPose()
{
    const OwnWrite ownWrite(*this);
    // Values set since the joint was last evaluated (a command's) are its start already.
    UpdateInternals();
    HeldPose held { m_LocalRotationIn->GetValue(), m_LocalTranslationIn->GetValue(), m_LocalRotation, m_StartRotation,
        m_StartTranslation, m_Solved, m_HoldsSolvedValues, m_FramePose, m_FramePoseKnown };
    RestoreStartValues();
    MarkDirty();
    return held;
}

void SGJoint::GiveBack(const HeldPose& held)
{
    const OwnWrite ownWrite(*this);
    WriteExactly(*m_LocalRotationIn, held.rotation);
    WriteExactly(*m_LocalTranslationIn, held.translation);
    m_LocalRotation = held.localRotation;
    m_StartRotation = held.startRotation;
    m_StartTranslation = held.startTranslation;
    m_Solved = held.solved;
    m_HoldsSolvedValues = held.holdsSolvedValues;
    m_FramePose = held.framePose;
    m_FramePoseKnown = held.framePoseKnown;
    UpdateInternals();
    MarkDirty();
}

SGJoint::SolveStart SGJoint::TakeSolveStart() const
{
    return SolveStart { m_LocalRotationIn->GetValue(), m_LocalTranslationIn->GetValue(), m_StartRotation,
        m_StartTranslation, m_Solved, m_HoldsSolvedValues };
}

void SGJoint::ResumeSolveStart(const SolveStart& start)
{
    const OwnWrite ownWrite(*this);
    WriteExactly(*m_LocalRotationIn, start.rotation);
    WriteExactly(*m_LocalTranslationIn, start.translation);
    m_StartRotation = start.startRotation;
    m_StartTranslation = start.startTranslation;
    m_Solved = start.solved;
    m_HoldsSolvedValues = start.holdsSolvedValues;
    UpdateInternals();
}

} // namespace velk::scenegraph
