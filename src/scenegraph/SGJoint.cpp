/*
 * Moves a joint's pose between node inputs, the skeleton joint it owns and node outputs.
 * UpdateInternals copies inputs into the skeleton joint, Process derives outputs from it, and
 * UpdateExternals brings solved values back into the inputs. Because a solve overwrites the
 * inputs, m_Start separately remembers the pose the frame's solve begins from; saving, undo,
 * RestartFrame and ShowStart draw on it. Each path that writes inputs must therefore either raise
 * the OwnWrite guard or let OnInputWritten move the start.
 */
#include "scenegraph/SGJoint.h"

#include "common/Profiler.h"
#include "scenegraph/SGAttributeAccess.h"
#include "scenegraph/SGExactEquality.h"
#include "scenegraph/SGValueTypes.h"
#include "scenegraph/SceneGraph.h"
#include "skeleton/AnatomicalJoint.h"

#include <utility>

namespace velk::scenegraph {

namespace {

// Limits a requested influence to 0..bound: with a bound of 3, a request of 5 gives 3 and -1 gives
// 0.
int ClampInfluence(int value, int bound)
{
    if (value > bound) {
        return bound;
    }
    return value < 0 ? 0 : value;
}

// Both halves: a rotation whose map is equal may still carry a quaternion of the other sign.
void WriteExactly(SGAttribute<maths::QuatExpMap>& input, const maths::QuatExpMap& value)
{
    const maths::QuatExpMap current = input.GetValue();
    if (!ExactlyEqual(current, value) || !ExactlyEqual(current.GetQuaternion(), value.GetQuaternion())) {
        input.SetReadValue(value);
    }
}

// Compares without tolerance and skips the write only when the values are identical, so even the
// smallest difference from the start is put back.
void WriteExactly(SGAttribute<maths::Real3>& input, const maths::Real3& value)
{
    if (!ExactlyEqual(input.GetValue(), value)) {
        input.SetReadValue(value);
    }
}

// Turns a weight in percent into a squared ratio: 100 gives 1, 50 gives 0.25 and 10 gives about
// 0.01, so low weights fall off faster than linearly.
float SquaredPercentage(double percentage)
{
    const float ratio = static_cast<float>(percentage) / 100.0f;
    return ratio * ratio;
}

} // namespace

// The joint must not be null: its name is read for the base class before m_Joint takes ownership.
// The depth and influence getters used for defaults below go through m_Joint, which is already set
// when the body runs.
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
    // A joint whose maximum is 0 gets -1 here, which Process later clamps to an effective
    // influence of 0.
    AddAttribute<int>("UpInfluence", AttributeKind::Input, GetMaxUpInfluence() - 1);
    AddAttribute<int>("DownInfluence", AttributeKind::Input, 0);
    AddAttribute<scene::PinningMode>("DownPinningMode", AttributeKind::Input, scene::PinningMode::TR);
    AddAttribute<double>("RotWeight", AttributeKind::Input, 100.0);
    AddAttribute<double>("TransWeight", AttributeKind::Input, 100.0);
    AddAttribute<bool>("Sketchable", AttributeKind::Input, UpdatePolicy::Passive, true);
    AddAttribute<std::string>("AnimLayer", AttributeKind::Input, UpdatePolicy::Passive, std::string());
    AddAttribute<std::string>("Effector", AttributeKind::Input, std::string());
    AddAttribute<maths::QuatExpMap>("PreferredRotation", AttributeKind::Input, maths::QuatExpMap());
    AddAttribute<int>("EffectiveUpInfluence", AttributeKind::Output, GetDepth() - 1);
    AddAttribute<int>("EffectiveDownInfluence", AttributeKind::Output, 0);
    AddAttribute<bool>("DownInfluencedBySelection", AttributeKind::Output, false);
    AddAttribute<bool>("UpInfluencedBySelection", AttributeKind::Output, false);
    AddAttribute<bool>("UpInfluencedByEffector", AttributeKind::Output, false);
    AddAttribute<maths::QuatExpMap>("LocalRotationOut", AttributeKind::Output, rotation);
    AddAttribute<maths::Real3>("LocalTranslationOut", AttributeKind::Output, joint->GetTranslation());
    AddAttribute<maths::Real3>("LocalScaleOut", AttributeKind::Output, joint->GetScale());

    // Looked up once so that evaluation needs no search by name. The type given here must match
    // the one the attribute was added with. Name, ParentTransform, ParentRotation, WorldTransform
    // and WorldRotation are not added above: they come from the base node.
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
    m_PreferredRotationIn = AttributeAs<maths::QuatExpMap>(*this, "PreferredRotation");
    m_WorldTransformOut = AttributeAs<maths::Matrix4x4>(*this, "WorldTransform");
    m_WorldRotationOut = AttributeAs<maths::QuatExpMap>(*this, "WorldRotation");
    m_EffectiveUpInfluenceOut = AttributeAs<int>(*this, "EffectiveUpInfluence");
    m_EffectiveDownInfluenceOut = AttributeAs<int>(*this, "EffectiveDownInfluence");
    m_LocalRotationOut = AttributeAs<maths::QuatExpMap>(*this, "LocalRotationOut");
    m_LocalTranslationOut = AttributeAs<maths::Real3>(*this, "LocalTranslationOut");
    m_LocalScaleOut = AttributeAs<maths::Real3>(*this, "LocalScaleOut");
    // Seeds the start with the joint's own pose, so it is meaningful even before the first
    // UpdateInternals.
    m_Start.start = JointValues { rotation, joint->GetTranslation() };
}

SGJoint::~SGJoint() = default;

int SGJoint::GetDepth() const
{
    // Converted to int before anyone subtracts from it, so a root's depth of 0 minus 1 is -1
    // instead of wrapping round.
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

// Raises the flag and remembers what it was. When guards nest, the inner one puts back true, and
// only the outermost lets OnInputWritten react again.
SGJoint::OwnWrite::OwnWrite(SGJoint& joint)
    : m_Joint(joint)
    , m_Was(std::exchange(joint.m_OwnWrite, true))
{
}

SGJoint::OwnWrite::~OwnWrite()
{
    m_Joint.m_OwnWrite = m_Was;
}

// Lets a foreign write to the rotation or translation move the start. Other attributes and the
// joint's own writes return early; without that, a solve's write-back would become the next
// solve's starting pose.
void SGJoint::OnInputWritten(SGBaseAttribute& attribute)
{
    if (m_OwnWrite || (&attribute != m_LocalRotationIn && &attribute != m_LocalTranslationIn)) {
        return;
    }
    // Copied first, because the comparison below decides whether the document, the history and the
    // dirty state hear of the write at all.
    const JointStart before = m_Start;
    m_Start = JointStart::Next(m_Start, JointStart::Event::Kept, HeldInputs(),
        &attribute == m_LocalRotationIn ? JointStart::Inputs::Rotation : JointStart::Inputs::Translation);
    if (m_Start.start != before.start) {
        // The write may have left the input as it was: the frame's solve starts elsewhere all the same, and a save
        // keeps the new start. The history keeps it too, whoever wrote: a writer that records its change records it
        // twice, one that does not (a sweep putting back what it found) would otherwise leave undo a start that is
        // not the joint's.
        NoteInputRevision();
        MarkDirty();
        SceneGraph* graph = SceneGraph::GetInstance();
        graph->NoteDocumentChange(this);
        graph->RecordModification(&attribute);
    }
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
    // An unknown identifier or a node of another class gives null, and no link is made. The parent
    // node must therefore already be in the graph when the connection is made. A joint naming
    // itself is ignored too, as it would become its own child.
    auto* parent
        = dynamic_cast<SGJoint*>(SceneGraph::GetInstance()->GetNode(scene::NodeTypes::Joint, parentUuid->GetValue()));
    if (parent != nullptr && parent != this) {
        parent->GetJoint()->AddChild(m_Joint.get());
    }
}

// Takes only joints not yet held, so null entries, duplicates and joints of an outer hold are left
// out. If an outer hold has A and this one is given A, B, B, it records B once, and its end
// releases B while A stays held.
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
    // Returns before anything is read, so the merged rotation and the start stay as they were
    // along with the skeleton joint.
    if (m_HeldBySolve) {
        return true;
    }
    // All inputs are pulled into locals before the skeleton joint is changed. A pull may evaluate
    // other nodes, and those then don't meet a half-updated joint.
    m_LocalRotation = m_LocalRotationIn->GetValue();
    const maths::Real3 center = m_CenterIn->GetValue();
    const maths::Real3 translation = m_LocalTranslationIn->GetValue();
    const maths::Real3 scale = m_LocalScaleIn->GetValue();
    // Uses the very values that go into the skeleton joint below, not a second read, so the start
    // and the skeleton are judged on the same pose.
    m_Start = JointStart::Next(m_Start, JointStart::Event::Read, JointValues { m_LocalRotation, translation });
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
    // Compares what the joint reports before and after, so the pose is set a second time only when
    // its kind really changed.
    if (m_Joint->GetAnatomicalJoint()->GetType() != previousType) {
        // The new kind must see the inputs too: a translation given with the switch to six degrees of freedom
        // would otherwise be lost at the next write-back.
        m_Joint->SetRotation(m_LocalRotation.GetQuaternion());
        m_Joint->SetTranslation(translation);
    }

    // Kept as requested, without limits. Process clamps them against the hierarchy as it is then,
    // so a joint parented later can regain a larger influence without the input being touched.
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
    // The centre goes between the joint's own matrix and the parent's. Matrix products depend on
    // order, so swapping these factors would place the joint elsewhere.
    maths::Matrix4x4 centerOffset;
    centerOffset.SetTranslation(m_Joint->GetCenter());
    m_WorldTransformOut->SetValue(m_Joint->GetLocalMatrix() * centerOffset * m_ParentTransformIn->GetValue());
    m_EffectiveUpInfluenceOut->SetValue(ClampInfluence(m_UpInfluence, GetDepth()));
    m_EffectiveDownInfluenceOut->SetValue(ClampInfluence(m_DownInfluence, GetMaxDownInfluence()));
    // The centre is included: a translation of (1, 0, 0) with a centre of (0, 10, 0) gives (1, 10,
    // 0).
    m_LocalTranslationOut->SetValue(m_Joint->GetTranslation() + m_Joint->GetCenter());
    // Taken from the merged map and not rebuilt from the skeleton joint's quaternion, which would
    // lose the map's continuity from one frame to the next.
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
    // Two guards work together here: this one covers the graph's own noting of the writes, and
    // OwnWrite keeps OnInputWritten from taking the solved values as a new start.
    const SceneGraph::SelfNotedWrite selfNoted(*SceneGraph::GetInstance());
    const OwnWrite ownWrite(*this);
    common::Profiler profiler("velk::scenegraph::SGJoint::UpdateExternals");
    // The whole solved pose is read before the first input is written, so nothing a write sets off
    // can mix old and new values.
    const maths::Quaternion rotation = m_Joint->GetRotation();
    const maths::Real3 translation = m_Joint->GetTranslation();
    const maths::Real3 scale = m_Joint->GetScale();
    const maths::Real3 center = m_Joint->GetCenter();
    m_CenterIn->SetValue(center);
    m_LocalTranslationIn->SetValue(translation);
    // Merged into the last rotation read instead of replacing it, as one rotation has many
    // exponential maps and the nearest in sequence is wanted.
    m_LocalRotation.SetQuaternion(rotation);
    // The quaternion as the map gives it, as a file keeps the rotation: a key made of the solved pose, or the pose
    // a released drag keeps, then reopens to the bit.
    m_LocalRotation = maths::QuatExpMap(m_LocalRotation.GetExpMap());
    m_LocalRotationIn->SetValue(m_LocalRotation);
    m_LocalScaleIn->SetValue(scale);
    m_EffectorIn->SetValue(m_Effector);
    // As the inputs hold them: a write may leave a value within its type's tolerance as it was.
    m_Start = JointStart::Next(m_Start, JointStart::Event::WrittenBack, Inputs());
}

JointValues SGJoint::Inputs() const
{
    return JointValues { m_LocalRotationIn->GetValue(), m_LocalTranslationIn->GetValue() };
}

JointValues SGJoint::HeldInputs() const
{
    return JointValues { m_LocalRotationIn->HeldValue(), m_LocalTranslationIn->HeldValue() };
}

// Leaves m_Start alone because of the guard: callers must set the start themselves afterwards, as
// RestartFrame and GiveBack do.
void SGJoint::WriteInputs(const JointValues& values)
{
    const OwnWrite ownWrite(*this);
    WriteExactly(*m_LocalRotationIn, values.rotation);
    WriteExactly(*m_LocalTranslationIn, values.translation);
}

// Answers with the start while the input still shows a solve's value, and with nothing when the
// input's own value is the one to keep. Rotation and translation are judged separately, so one may
// be replaced and the other not.
std::optional<SGDocumentValue> SGJoint::DocumentValue(const SGBaseAttribute& attribute) const
{
    if (&attribute == m_LocalRotationIn && m_Start.RotationHoldsWriteBack(m_LocalRotationIn->GetValue())) {
        return SGDocumentValue(m_Start.start.rotation);
    }
    if (&attribute == m_LocalTranslationIn && m_Start.TranslationHoldsWriteBack(m_LocalTranslationIn->GetValue())) {
        return SGDocumentValue(m_Start.start.translation);
    }
    return std::nullopt;
}

std::shared_ptr<const SGValueSnapshot> SGJoint::KeptValue(const SGBaseAttribute& attribute) const
{
    // The values as held, not pulled: an undo baseline is taken on several threads, none of which may evaluate.
    if (&attribute == m_LocalRotationIn && m_Start.RotationHoldsWriteBack(m_LocalRotationIn->HeldValue())) {
        return m_LocalRotationIn->SnapshotOf(m_Start.start.rotation);
    }
    if (&attribute == m_LocalTranslationIn && m_Start.TranslationHoldsWriteBack(m_LocalTranslationIn->HeldValue())) {
        return m_LocalTranslationIn->SnapshotOf(m_Start.start.translation);
    }
    return nullptr;
}

void SGJoint::RestartFrame()
{
    const SceneGraph::SelfNotedWrite ownWrite(*SceneGraph::GetInstance());
    JointValues start = m_Start.start;
    // A driven rotation an undo or a file gave back as its source's map takes the source's value to the bit: a
    // document keeps the map alone, and a quaternion a hair off would start the solve elsewhere.
    if (auto* source = dynamic_cast<SGAttribute<maths::QuatExpMap>*>(m_LocalRotationIn->GetSource())) {
        const maths::QuatExpMap driven = source->GetValue();
        if (ExactlyEqual(driven, start.rotation)) {
            start.rotation = driven;
        }
    }
    WriteInputs(start);
    // Read back from the inputs after writing, so the start agrees with what they now hold.
    // UpdateInternals comes last to carry that pose into the skeleton joint.
    m_Start = JointStart::Next(m_Start, JointStart::Event::Kept, Inputs());
    UpdateInternals();
}

// Writes no input: the pose is already there, and only its standing changes from a solve's result
// to the start. With no write-back left in the inputs there is nothing to adopt.
void SGJoint::KeepPose()
{
    if (!HoldsAnyWriteBack()) {
        return;
    }
    SceneGraph* graph = SceneGraph::GetInstance();
    const JointStart before = m_Start;
    // Must come before m_Start changes: KeptValue answers from it, so the old start could no
    // longer be recorded afterwards.
    graph->RecordValueBeforeWrite(m_LocalRotationIn);
    graph->RecordValueBeforeWrite(m_LocalTranslationIn);
    m_Start = JointStart::Next(m_Start, JointStart::Event::Kept, Inputs());
    if (m_Start.start != before.start) {
        graph->RecordModification(m_LocalRotationIn);
        graph->RecordModification(m_LocalTranslationIn);
        graph->NoteDocumentChange(this);
    }
}

maths::QuatExpMap SGJoint::GetPreferredRotation() const
{
    return m_PreferredRotationIn->GetValue();
}

// The comparison is exact, so even a very slight preferred rotation counts as giving a side.
bool SGJoint::KeepsSide(const maths::QuatExpMap& preferred)
{
    return !ExactlyEqual(preferred, maths::QuatExpMap());
}

SGJoint::Shown SGJoint::ShowStart()
{
    // Values set since the joint was last evaluated (a command's) are its start already.
    UpdateInternals();
    // Taken after the inputs were read and before RestartFrame overwrites them. Any later and
    // GiveBack would restore the start instead of the solved pose.
    const Shown shown { Inputs(), m_Start };
    RestartFrame();
    MarkDirty();
    return shown;
}

// Undoes ShowStart, or restores what Standing captured. The start is assigned whole and not
// derived from the inputs, since they may hold a solve's values that must not become the start. It
// is set before UpdateInternals, which works on from m_Start.
void SGJoint::GiveBack(const Shown& shown)
{
    const SceneGraph::SelfNotedWrite ownWrite(*SceneGraph::GetInstance());
    WriteInputs(shown.inputs);
    m_Start = shown.start;
    UpdateInternals();
    MarkDirty();
}

} // namespace velk::scenegraph
