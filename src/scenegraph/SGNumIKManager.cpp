#include "scenegraph/SGNumIKManager.h"

#include "command/logger/Logger.h"
#include "common/PrintMessage.h"
#include "common/Profiler.h"
#include "maths/ScalarFunctions.h"
#include "numik/BendSide.h"
#include "numik/NumIKOpenCL.h"
#include "scenegraph/CurveEditProvider.h"
#include "scenegraph/LongOperations.h"
#include "scenegraph/MultiFramePasses.h"
#include "scenegraph/RigFrame.h"
#include "scenegraph/SGAttributeAccess.h"
#include "scenegraph/SGJoint.h"
#include "scenegraph/SGNumIKEffector.h"
#include "scenegraph/SceneGraph.h"
#include "scenegraph/SolveProgress.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

namespace velk::scenegraph {

namespace {

// The multi-frame solve's tolerance angle, fixed whatever the node's relative tolerance.
constexpr double kMultiFrameToleranceDegrees = 0.09;

// Whether a solve moves the joint: it weighs only the joints an effector pulls.
bool Weighted(const SGJoint* joint)
{
    auto* influenced = joint != nullptr ? AttributeAs<bool>(*joint, "UpInfluencedByEffector") : nullptr;
    return influenced != nullptr && influenced->GetValue();
}

// Only asks: the context is created on the render thread when the view starts, never by an evaluation.
bool OpenCLReady()
{
    return numik::NumIKOpenCL::HasInstance() && numik::NumIKOpenCL::GetInstance()->IsInitialized();
}

void ReportSetting(const QString& error, const QString& solution)
{
    command::gLogger.Report(error, solution, command::Logger::Warning);
}

// The most solver steps one evaluation takes, as the setting commands allow: a count stored past it (a scene
// file, a generic attribute write) would let one evaluation solve for hours.
constexpr int kMaxIterations = 999;

} // namespace

SGNumIKManager::SGNumIKManager(numik::IKManager* manager)
    : SGBaseNode(scene::NodeTypes::NumIKManager, manager->GetName(), false)
    , m_Manager(manager)
{
    AddAttribute<std::string>("ControlledJoints", AttributeKind::ArrayInput, std::string());
    AddAttribute<std::string>("Effectors", AttributeKind::ArrayInput, std::string());
    AddAttribute<std::string>("TopologicalRoot", AttributeKind::Input, std::string());
    AddAttribute<maths::Real3>("CameraPos", AttributeKind::Input, maths::Real3(0.0, 0.0, 0.0));
    AddAttribute<scene::NumIKMode>("NumIKMode", AttributeKind::Input, scene::NumIKMode::MultiCore);
    AddAttribute<scene::PFIKMode>("PFIKMode", AttributeKind::Input, scene::PFIKMode::SingleFrame);
    AddAttribute<int>("PFIKGhostVis", AttributeKind::Input, 1);
    AddAttribute<scene::RefPoseMode>("RefPoseMode", AttributeKind::Input, scene::RefPoseMode::Deactivated);
    AddAttribute<std::vector<maths::Quaternion>>("RefPose", AttributeKind::Input, std::vector<maths::Quaternion>());
    AddAttribute<int>("NumIKMaxIters", AttributeKind::Input, 25);
    AddAttribute<double>("NumIKMaxDamping", AttributeKind::Input, 18.0);
    AddAttribute<double>("NumIKRelTransTolerance", AttributeKind::Input, 0.01);
    AddAttribute<int>("PlayblastNumIKMaxIters", AttributeKind::Input, 25);
    AddAttribute<double>("PlayblastNumIKMaxDamping", AttributeKind::Input, 18.0);
    AddAttribute<double>("PlayblastNumIKRelTransTolerance", AttributeKind::Input, 0.01);
    AddAttribute<bool>("ForceUpdate", AttributeKind::Output, UpdatePolicy::AlwaysDirty, true);

    m_TopologicalRootIn = AttributeAs<std::string>(*this, "TopologicalRoot");
    m_NumIKModeIn = AttributeAs<scene::NumIKMode>(*this, "NumIKMode");
    m_PFIKModeIn = AttributeAs<scene::PFIKMode>(*this, "PFIKMode");
    m_PFIKGhostVisIn = AttributeAs<int>(*this, "PFIKGhostVis");
    m_RefPoseModeIn = AttributeAs<scene::RefPoseMode>(*this, "RefPoseMode");
    m_RefPoseIn = AttributeAs<std::vector<maths::Quaternion>>(*this, "RefPose");
    m_MaxItersIn = AttributeAs<int>(*this, "NumIKMaxIters");
    m_MaxDampingIn = AttributeAs<double>(*this, "NumIKMaxDamping");
    m_RelTransToleranceIn = AttributeAs<double>(*this, "NumIKRelTransTolerance");
    m_ForceUpdateOut = AttributeAs<bool>(*this, "ForceUpdate");
}

SGNumIKManager::~SGNumIKManager()
{
    // An effector node that outlives this one must not reattach to the freed manager later.
    SGNumIKEffector::ForgetManager(m_Manager.get());
}

double SGNumIKManager::PositionTolerance(double relativeToleranceDegrees, double reach)
{
    return std::tan(M_PI / 180.0 * relativeToleranceDegrees) * (reach > 0.0 ? reach : 1.0);
}

void SGNumIKManager::SetUpJointWeights(const std::vector<SolveSettings::Joint>& joints)
{
    std::vector<float> weights(m_Manager->GetJoints().size(), 0.0f);
    for (std::size_t k = 0; k < joints.size() && k < weights.size(); ++k) {
        weights[k] = joints[k].weighted ? 1.0f : 0.0f;
    }
    m_Manager->SetJointWeights(weights.data());
}

void SGNumIKManager::OnInputConnected(SGBaseAttribute* attribute)
{
    auto* value = dynamic_cast<SGAttribute<std::string>*>(attribute);
    if (value == nullptr) {
        return;
    }
    const std::string name = attribute->GetName();
    SceneGraph* graph = SceneGraph::GetInstance();
    if (name == "TopologicalRoot") {
        if (auto* root = dynamic_cast<SGJoint*>(graph->GetNode(scene::NodeTypes::Joint, value->GetValue()))) {
            m_Manager->SetTopologicalRoot(root->GetJoint());
            m_Manager->Refresh();
        }
    } else if (name.find("ControlledJoints[") != std::string::npos) {
        if (auto* joint = dynamic_cast<SGJoint*>(graph->GetNode(value->GetValue()))) {
            m_Manager->AddJoints({ joint->GetJoint() });
            m_ControlledJoints.push_back(joint);
        }
    } else if (name.find("Effectors[") != std::string::npos) {
        auto* effectorNode = dynamic_cast<SGNumIKEffector*>(graph->GetNode(value->GetValue()));
        if (effectorNode == nullptr) {
            return;
        }
        const auto effectors = effectorNode->GetEffectors();
        for (numik::Effector* effector :
            { static_cast<numik::Effector*>(effectors.first), static_cast<numik::Effector*>(effectors.second) }) {
            if (effector->GetManager() != m_Manager.get()) {
                m_Manager->AddEffector(effector);
            }
        }
        // Both effectors join the solve; the node's PinningMode must get the chance to take one out again.
        effectorNode->MarkDirty();
    }
}

void SGNumIKManager::OnInputDisconnected(SGBaseAttribute* attribute)
{
    auto* value = dynamic_cast<SGAttribute<std::string>*>(attribute);
    if (value == nullptr || attribute->GetName().find("ControlledJoints[") == std::string::npos) {
        return;
    }
    // By uuid: the joint node may already be on its way out of the graph.
    const std::string uuid = value->GetValue();
    for (SGJoint*& joint : m_ControlledJoints) {
        if (joint != nullptr && joint->GetUuid() == uuid) {
            joint = nullptr;
        }
    }
}

bool SGNumIKManager::UpdateInternals()
{
    common::Profiler profiler("velk::scenegraph::SGNumIKManager::UpdateInternals");
    // A read from code that a long operation holds back (a query answered while a save or a solve lets events
    // run) must not solve: the solve writes the joints and the frame storage that the operation is using, and a
    // multi-frame one would let events run again. Nor does a document's writer: a save writes the values the
    // scene holds. The stored results answer instead. A query answered otherwise solves: it asks for the frame's
    // pose.
    SceneGraph* graph = SceneGraph::GetInstance();
    m_HeldBack
        = graph->OpenOperations().Ask({ LongOperations::Purpose::Evaluate }).Refused() || graph->IsWritingDocument();
    if (m_HeldBack) {
        return true;
    }
    m_SolvingForQuery.emplace(graph->OpenOperations());
    // A setting mended here is written back by an evaluation outside a query, which changes nothing a save keeps.
    const bool mayMend = !graph->OpenOperations().IsAnsweringQuery();
    auto* root = dynamic_cast<SGJoint*>(
        SceneGraph::GetInstance()->GetNode(scene::NodeTypes::Joint, m_TopologicalRootIn->GetValue()));
    if (root == nullptr) {
        return false;
    }
    m_Manager->SetTopologicalRoot(root->GetJoint());
    m_Manager->Refresh();
    // An effector's joints are read again at each evaluation: which joints it took when it was attached depends
    // on how far the skeleton's links were made by then, which the order of a file's connections decides.
    m_Manager->RefreshInfluences();

    int mode = static_cast<int>(m_NumIKModeIn->GetValue());
    if (mode < 0 || mode > 2) {
        ReportSetting(QString("IK mode %1 is not supported: multi-core IK is used").arg(mode),
            "Please use 0 (serial), 1 (multi-core) or 2 (OpenCL).");
    }
    if (mode != 0 && mode != 1) {
        if (mayMend) {
            m_NumIKModeIn->SetValue(scene::NumIKMode::MultiCore);
        }
        mode = 1;
    }
    m_Manager->SetIKMode(mode);

    int refPoseMode = static_cast<int>(m_RefPoseModeIn->GetValue());
    if (refPoseMode < 0 || refPoseMode > 2) {
        ReportSetting(
            QString("Reference pose mode %1 is not supported: the reference pose is turned off").arg(refPoseMode),
            "Please use 0 (off), 1 (manual) or 2 (automatic).");
        if (mayMend) {
            m_RefPoseModeIn->SetValue(scene::RefPoseMode::Deactivated);
        }
        refPoseMode = 0;
    }
    m_Manager->SetRefPoseMode(refPoseMode);
    m_Manager->SetRefPose(refPoseMode == 0 ? std::vector<maths::Quaternion>() : m_RefPoseIn->GetValue());

    int maxIterations = m_MaxItersIn->GetValue();
    if (maxIterations > kMaxIterations) {
        // Once, not on every evaluation, while the count stays past the limit.
        if (m_MaxIterations != kMaxIterations) {
            ReportSetting(QString("Max Iterations %1 are past the limit: the solve stops after %2")
                              .arg(maxIterations)
                              .arg(kMaxIterations),
                "Please use a valid max iteration (1 - 999)");
        }
        maxIterations = kMaxIterations;
    }
    const double maxDamping = m_MaxDampingIn->GetValue();
    const double tolerance = m_RelTransToleranceIn->GetValue();
    m_MaxIterations = maxIterations;
    if (maxDamping != m_MaxDamping || std::isnan(maxDamping)) {
        m_MaxDamping = maxDamping;
    }
    if (tolerance != m_RelTransTolerance || std::isnan(tolerance)) {
        m_RelTransTolerance = tolerance;
    }

    m_PFIKMode = static_cast<int>(m_PFIKModeIn->GetValue());
    if (m_PFIKMode == 1 && !OpenCLReady()) {
        if (mayMend) {
            m_PFIKModeIn->SetValue(scene::PFIKMode::SingleFrame);
        }
        m_PFIKMode = 0;
    }

    if (m_PFIKMode == 0 && !m_SecondRefPoseSet) {
        common::PrintMessage(3, "----------- Setting the 2ND Reference posture at the begenning.\n");
        SetSecondRefPoseFromJoints();
        m_SecondRefPoseSet = true;
    }

    if (m_Manager->GetFrameCount() == 1 && m_PFIKMode == 1) {
        DefaultTimeValues time;
        if (ReadTimeWindow(time)) {
            SetFrameWindow(0, maths::TruncateToInt((time.playbackEndFrame - time.playbackStartFrame) / time.snapping));
        }
    }
    if (m_PFIKMode == 0 && m_Manager->GetFrameCount() != 1) {
        SetFrameWindow(0, 1);
    }

    const int ghostVisualisation = m_PFIKGhostVisIn->GetValue();
    if (ghostVisualisation != m_GhostVisualisation) {
        m_GhostVisualisation = ghostVisualisation;
        common::PrintMessage(3, "Setting the PFIK Visualization as: %d\n", ghostVisualisation);
    }
    return true;
}

bool SGNumIKManager::Process()
{
    common::Profiler profiler("velk::scenegraph::SGNumIKManager::Process");
    if (m_HeldBack) {
        return true;
    }
    if (m_PFIKMode == 1) {
        const bool result = SolvePFIK();
        // A cancelled solve leaves the joints as they were.
        m_WriteBackDue = m_Iterations > 0 && m_MultiFrameEnd != MultiFramePasses::End::Cancelled;
        return result;
    }
    return SolveCurrentFrame();
}

bool SGNumIKManager::PostProcess()
{
    if (std::exchange(m_WriteBackDue, false)) {
        for (SGJoint* joint : m_ControlledJoints) {
            if (joint != nullptr) {
                joint->UpdateExternals();
            }
        }
        // The solved pose reaches what the nodes read of one another (a child joint's parent transform) now, so
        // that their revisions say what moved since this solve, not what it moved itself.
        if (m_State.lastSolve.has_value()) {
            for (SGBaseNode* node : ReadNodes()) {
                node->PullInputs();
            }
            SolveInputs settled;
            settled.revisions = ReadRevisions();
            m_State = m_State.Advance(FrameSolveState::Event::Settled, SolveStep::Keep, settled);
        }
    }
    m_SolvingForQuery.reset();
    return true;
}

std::string SGNumIKManager::GetName()
{
    return m_Manager->GetName();
}

bool SGNumIKManager::SolveCurrentFrame()
{
    m_Iterations = 0;
    const std::vector<numik::Effector*> effectors = m_Manager->GetEffectors();
    if (effectors.empty()) {
        // Nothing pulls: the frame's pose is its start, whatever an effector taken away left.
        if (std::any_of(m_ControlledJoints.begin(), m_ControlledJoints.end(),
                [](const SGJoint* joint) { return joint != nullptr && joint->HoldsAnyWriteBack(); })) {
            RestartFromFrameStart();
        }
        m_State = m_State.Advance(FrameSolveState::Event::SolverReset);
        return true;
    }
    DefaultTimeValues time;
    const double frame = ReadDefaultTime(time) ? time.currentFrame : 0.0;
    const SolveInputs inputs = ReadSolveInputs(effectors, frame);
    const SolveStep step = m_State.Plan(inputs, JointsHoldLastSolve());
    m_State = m_State.Advance(FrameSolveState::Event::Stepped, step, inputs);
    if (step == SolveStep::Keep) {
        return true;
    }
    ++m_FrameSolves;
    RestartFromFrameStart();
    m_Manager->SetBendSides(inputs.settings.sides);
    m_WriteBackDue = true;
    // Every read of the graph first: from the targets' move into the skeleton's frame to the solve's end, none.
    const RigFrame rig(RigPlacement());
    const RigFrame::Targets inRig(rig, *m_Manager);
    m_Manager->Refresh();
    m_Manager->ApplyReach();
    SetUpJointWeights(inputs.settings.joints);
    // The errors' evaluation builds the Jacobians the first step starts from.
    double positionError = 0.0;
    double orientationError = 0.0;
    m_Manager->GetErrors(positionError, orientationError);
    m_Manager->SetMaxDamping(m_MaxDamping);
    m_Iterations
        = m_Manager->SolveSteps(m_MaxIterations, PositionTolerance(m_RelTransTolerance, m_Manager->GetReach()));
    return true;
}

bool SGNumIKManager::JointsHoldLastSolve() const
{
    return std::all_of(m_ControlledJoints.begin(), m_ControlledJoints.end(),
        [](const SGJoint* joint) { return joint == nullptr || joint->HoldsWriteBack(); });
}

maths::Matrix4x4 SGNumIKManager::RigPlacement() const
{
    auto* root = dynamic_cast<SGJoint*>(
        SceneGraph::GetInstance()->GetNode(scene::NodeTypes::Joint, m_TopologicalRootIn->GetValue()));
    auto* placement = root != nullptr ? AttributeAs<maths::Matrix4x4>(*root, "ParentTransform") : nullptr;
    return placement != nullptr ? placement->GetValue() : maths::Matrix4x4();
}

void SGNumIKManager::RestartFromFrameStart()
{
    for (SGJoint* joint : m_ControlledJoints) {
        if (joint != nullptr) {
            joint->RestartFrame();
        }
    }
    m_Manager->Refresh();
    m_Manager->MeasureReach();
    // The rest pose the reference terms pull towards last is the frame's start too: taken once, it was whatever the
    // joints held at the node's first evaluation, which the frame a file was opened at decided.
    m_Manager->SetSecondRefPose();
}

std::vector<numik::BendSide> SGNumIKManager::ReadBendSides() const
{
    std::vector<numik::BendSide> sides;
    for (std::size_t k = 0; k < m_ControlledJoints.size(); ++k) {
        const SGJoint* joint = m_ControlledJoints[k];
        if (joint == nullptr || joint->GetJoint() == nullptr || !SGJoint::KeepsSide(joint->GetPreferredRotation())) {
            continue;
        }
        // A joint no effector moves is left as it stands.
        const std::optional<numik::LimbBones> bones = numik::LimbBonesOf(*joint->GetJoint());
        if (!bones.has_value() || !Weighted(joint)) {
            continue;
        }
        const std::optional<maths::Real3> normal = numik::SideNormal(
            bones->parentBone, bones->childOffset, joint->GetPreferredRotation().GetQuaternion().ToMatrix3x3());
        if (normal.has_value()) {
            sides.push_back({ k, *normal });
        }
    }
    return sides;
}

SolveInputs SGNumIKManager::ReadSolveInputs(const std::vector<numik::Effector*>& effectors, double frame) const
{
    SolveInputs inputs;
    SolveSettings& settings = inputs.settings;
    settings.frame = frame;
    settings.maxIterations = m_MaxIterations;
    settings.maxDamping = m_MaxDamping;
    settings.relativeTolerance = m_RelTransTolerance;
    settings.ikMode = m_Manager->GetIKMode();
    settings.refPoseMode = m_Manager->GetRefPoseMode();
    const maths::MatrixNxM reference = m_Manager->GetRefPose();
    settings.referenceRows = reference.GetRows();
    settings.referenceColumns = static_cast<unsigned>(reference.GetCols());
    for (unsigned r = 0; r < reference.GetRows(); ++r) {
        for (unsigned c = 0; c < static_cast<unsigned>(reference.GetCols()); ++c) {
            settings.reference.push_back(reference[r][c]);
        }
    }
    for (const SGJoint* joint : m_ControlledJoints) {
        settings.joints.push_back({ joint, Weighted(joint) });
    }
    settings.sides = ReadBendSides();
    inputs.revisions = ReadRevisions();
    for (const numik::Effector* effector : effectors) {
        EffectorInputs read;
        read.effector = effector;
        read.joint = effector->GetAttachedJoint();
        read.weight = effector->GetWeight();
        read.priority = effector->GetPriority();
        read.upInfluence = effector->GetUpInfluence();
        if (auto* position = dynamic_cast<const numik::PositionEffector*>(effector)) {
            const maths::Real3 target = position->GetTargetPosition();
            const maths::Real3 offset = position->GetOffset();
            read.target = EffectorInputs::Target::Position;
            read.values = { target.x, target.y, target.z, offset.x, offset.y, offset.z };
        } else if (auto* orientation = dynamic_cast<const numik::OrientationEffector*>(effector)) {
            const maths::Matrix3x3 target = orientation->GetTargetOrientation();
            read.target = EffectorInputs::Target::Orientation;
            for (unsigned r = 0; r < 3; ++r) {
                const maths::Real3 row = target.GetRow(r);
                read.values[3 * r] = row.x;
                read.values[3 * r + 1] = row.y;
                read.values[3 * r + 2] = row.z;
            }
        }
        inputs.effectors.push_back(read);
    }
    return inputs;
}

std::vector<SGBaseNode*> SGNumIKManager::ReadNodes() const
{
    std::vector<SGBaseNode*> nodes;
    for (const SGBaseAttribute* input : InputSide()) {
        const SGBaseAttribute* source = input->GetSource();
        // A node named by its Self output is read whole; a value fed to an input of this node counts in its own.
        if (source == nullptr || source->GetNode() == nullptr || source->NameText() != "Self") {
            continue;
        }
        SGBaseNode* node = source->GetNode();
        if (std::find(nodes.begin(), nodes.end(), node) == nodes.end()) {
            nodes.push_back(node);
        }
    }
    return nodes;
}

std::vector<NodeRevision> SGNumIKManager::ReadRevisions() const
{
    std::vector<NodeRevision> revisions { { this, InputRevision() } };
    for (const SGBaseNode* node : ReadNodes()) {
        revisions.push_back({ node, node->InputRevision() });
    }
    return revisions;
}

void SGNumIKManager::SetSecondRefPoseFromJoints()
{
    for (SGJoint* joint : m_ControlledJoints) {
        if (joint != nullptr) {
            joint->UpdateInternals();
        }
    }
    m_Manager->SetSecondRefPose();
}

SGNumIKManager::FrameStartPose::FrameStartPose(const SGNumIKManager& manager)
{
    for (SGJoint* joint : manager.m_ControlledJoints) {
        if (joint != nullptr) {
            m_Shown.emplace_back(joint, joint->ShowStart());
        }
    }
}

SGNumIKManager::FrameStartPose::~FrameStartPose()
{
    for (auto shown = m_Shown.rbegin(); shown != m_Shown.rend(); ++shown) {
        shown->first->GiveBack(shown->second);
    }
}

void SGNumIKManager::KeepDraggedPose(const std::vector<const numik::Effector*>& dragged)
{
    const std::vector<numik::Effector*>& effectors = m_Manager->GetEffectors();
    std::vector<bool> seeds(effectors.size(), false);
    for (std::size_t e = 0; e < effectors.size(); ++e) {
        seeds[e] = std::find(dragged.begin(), dragged.end(), effectors[e]) != dragged.end();
    }
    KeepPoseMovedBy(seeds);
}

void SGNumIKManager::KeepPoseMovedWith(const SGJoint& joint)
{
    const auto found = std::find(m_ControlledJoints.begin(), m_ControlledJoints.end(), &joint);
    if (found == m_ControlledJoints.end()) {
        return;
    }
    const std::size_t k = static_cast<std::size_t>(found - m_ControlledJoints.begin());
    const std::vector<numik::Effector*>& effectors = m_Manager->GetEffectors();
    std::vector<bool> seeds(effectors.size(), false);
    for (std::size_t e = 0; e < effectors.size(); ++e) {
        seeds[e] = Moves(*effectors[e], k);
    }
    KeepPoseMovedBy(seeds);
}

bool SGNumIKManager::Moves(const numik::Effector& effector, std::size_t joint)
{
    const std::vector<bool>& bits = effector.GetInfluenceBits();
    const std::vector<int>& structural = effector.GetStructuralInfluence();
    return joint < bits.size() && joint < structural.size() && bits[joint] && structural[joint] != 0;
}

void SGNumIKManager::KeepPoseMovedBy(std::vector<bool> counted)
{
    const std::vector<numik::Effector*>& effectors = m_Manager->GetEffectors();
    std::vector<bool> kept(m_ControlledJoints.size(), false);
    for (std::size_t e = 0; e < effectors.size(); ++e) {
        for (std::size_t k = 0; k < kept.size() && counted[e]; ++k) {
            kept[k] = kept[k] || Moves(*effectors[e], k);
        }
    }
    // An effector with a joint among them moved its other joints along: taken in until none is left.
    for (bool grew = true; grew;) {
        grew = false;
        for (std::size_t e = 0; e < effectors.size(); ++e) {
            bool shares = false;
            for (std::size_t k = 0; k < kept.size() && !counted[e] && !shares; ++k) {
                shares = kept[k] && Moves(*effectors[e], k);
            }
            if (!shares) {
                continue;
            }
            counted[e] = true;
            grew = true;
            for (std::size_t k = 0; k < kept.size(); ++k) {
                kept[k] = kept[k] || Moves(*effectors[e], k);
            }
        }
    }
    for (std::size_t k = 0; k < kept.size(); ++k) {
        if (kept[k] && m_ControlledJoints[k] != nullptr) {
            m_ControlledJoints[k]->KeepPose();
        }
    }
}

void SGNumIKManager::Reset()
{
    for (SGJoint* joint : m_ControlledJoints) {
        if (joint != nullptr) {
            joint->UpdateInternals();
        }
    }
    m_Manager->Reset();
    m_State = m_State.Advance(FrameSolveState::Event::SolverReset);
    m_MultiFrame = MultiFrameMemory();
}

bool SGNumIKManager::ReadTimeWindow(DefaultTimeValues& values)
{
    if (!ReadDefaultTime(values)) {
        return false;
    }
    if (!(values.snapping > 0.0)) {
        // Reported once per node until a usable step is seen again, not at every redraw.
        if (!m_SnappingReported) {
            ReportSetting(
                QString("The timeline snapping (%1) is not a positive step: the IK frame window is left as it is")
                    .arg(values.snapping),
                "Please set a positive snapping value.");
            m_SnappingReported = true;
        }
        return false;
    }
    m_SnappingReported = false;
    return true;
}

void SGNumIKManager::SetFrameWindow(int firstFrame, int frameCount)
{
    common::PrintMessage(3, "--------------- StartFrameIndex: %d\n", firstFrame);
    int currentIndex = 0;
    DefaultTimeValues time;
    if (ReadTimeWindow(time)) {
        const double x = (time.currentFrame - time.playbackStartFrame) / time.snapping;
        if (firstFrame <= x && x < frameCount) {
            currentIndex = maths::TruncateToInt(std::floor(x));
        }
    }
    m_Manager->SetFrames(firstFrame, currentIndex, frameCount);
    AllocMem();
}

void SGNumIKManager::AllocMem()
{
    if (!OpenCLReady()) {
        return;
    }
    SceneGraph* graph = SceneGraph::GetInstance();
    const std::vector<std::string> jointUuids = graph->GetNodesOfType(scene::NodeTypes::Joint);
    m_Manager->ClearJointNames();
    for (const std::string& uuid : jointUuids) {
        if (auto* joint = dynamic_cast<SGJoint*>(graph->GetNode(uuid))) {
            m_Manager->SetJointName(joint->GetJoint(), uuid);
        }
    }
    m_Manager->ClearEffectorNames();
    for (int type : { scene::NodeTypes::NumIKEffector, scene::NodeTypes::SmartFoot }) {
        for (const std::string& uuid : graph->GetNodesOfType(type)) {
            if (auto* effector = dynamic_cast<SGNumIKEffector*>(graph->GetNode(uuid))) {
                m_Manager->SetEffectorName(effector->GetEffectors().first, uuid);
            }
        }
    }

    if (m_PFIKMode == 1 && !m_CurveEditMode) {
        DefaultTimeValues time;
        if (ReadTimeWindow(time)) {
            const double s = time.playbackStartFrame;
            const double e = time.playbackEndFrame;
            const double k = time.snapping;
            if (s == e) {
                m_Manager->SetFrames(0, 0, 1);
            } else {
                m_Manager->SetFrames(0, maths::TruncateToInt((time.currentFrame - s) / k),
                    maths::TruncateToInt((e - s) / k + 1.0 + 0.5));
            }
        }
    } else if (m_PFIKMode == 0) {
        m_Manager->SetFrames(0, 0, 1);
    }

    if (m_Manager->GetFrameCount() != m_AllocatedFrameCount) {
        m_Manager->AllocateFrameTransforms(jointUuids);
        m_Manager->AllocateFrameJointTransforms(jointUuids);
        m_Manager->ResetFrameParameters();
        m_Manager->AllocateFrameJacobiansAndTasks();
        m_AllocatedFrameCount = m_Manager->GetFrameCount();
    }
    const int effectorCount = static_cast<int>(m_Manager->GetEffectors().size());
    if (effectorCount != m_AllocatedEffectorCount) {
        m_Manager->ResetFrameParameters();
        m_Manager->AllocateFrameJacobiansAndTasks();
        m_AllocatedEffectorCount = effectorCount;
    }
}

namespace pfik {

struct FrameState {
    double positionError = 0.0;
    double orientationError = 0.0;
};

double SumErrors(const std::vector<FrameState>& frames)
{
    double sum = 0.0;
    for (const FrameState& frame : frames) {
        sum += frame.positionError + frame.orientationError;
    }
    return sum;
}

// Restores the curve editor's partial-edit flag however the solve ends.
class PartialEditGuard {
public:
    PartialEditGuard(const CurveEditProvider& provider, bool clear)
        : m_Provider(provider)
    {
        if (clear && m_Provider.isPartialEdit && m_Provider.setPartialEdit) {
            m_Saved = m_Provider.isPartialEdit();
            m_Restore = true;
            m_Provider.setPartialEdit(false);
        }
    }
    ~PartialEditGuard()
    {
        if (m_Restore) {
            m_Provider.setPartialEdit(m_Saved);
        }
    }
    PartialEditGuard(const PartialEditGuard&) = delete;
    PartialEditGuard& operator=(const PartialEditGuard&) = delete;

private:
    const CurveEditProvider& m_Provider;
    bool m_Saved = false;
    bool m_Restore = false;
};

} // namespace pfik

bool SGNumIKManager::SolvePFIK()
{
    m_Iterations = 0;
    m_SolvedFrames = 0;
    m_MultiFrameEnd.reset();
    const std::vector<numik::Effector*> effectors = m_Manager->GetEffectors();
    if (effectors.empty()) {
        return true;
    }
    const int frameCount = m_Manager->GetFrameCount();
    const int currentFrame = m_Manager->GetCurrentFrame();
    MultiFrameMemory& shared = m_MultiFrame;
    // The multi-frame solve aims at its frame targets, kept in the skeleton's frame.
    const RigFrame rig(RigPlacement());
    m_Manager->SetBendSides(ReadBendSides());
    m_Manager->Refresh();
    double positionError = 0.0;
    double orientationError = 0.0;
    m_Manager->GetFrameErrors(currentFrame, positionError, orientationError);

    const CurveEditProvider& provider = GetCurveEditProvider();
    const pfik::PartialEditGuard partialGuard(provider, !m_CurveEditMode);
    const std::vector<std::map<std::string, maths::Real3>> targets
        = provider.effectorTargets ? provider.effectorTargets() : std::vector<std::map<std::string, maths::Real3>>();

    std::vector<SolveSettings::Joint> joints;
    for (const SGJoint* joint : m_ControlledJoints) {
        joints.push_back({ joint, Weighted(joint) });
    }
    SetUpJointWeights(joints);
    const double tolerance = PositionTolerance(kMultiFrameToleranceDegrees, m_Manager->GetReach());
    for (numik::Effector* effector : effectors) {
        if (auto* position = dynamic_cast<numik::PositionEffector*>(effector)) {
            const std::string uuid = m_Manager->GetEffectorName(effector);
            std::vector<maths::Real3>& frameTargets = position->GetFrameTargets();
            frameTargets.assign(static_cast<std::size_t>(frameCount), rig.ToRig(position->GetTargetPosition()));
            // A map without this effector, or no map for the frame, keeps its current target.
            for (int j = 0; j < frameCount && j < static_cast<int>(targets.size()); ++j) {
                const auto found = targets[static_cast<std::size_t>(j)].find(uuid);
                if (found != targets[static_cast<std::size_t>(j)].end()) {
                    frameTargets[static_cast<std::size_t>(j)] = rig.ToRig(found->second);
                }
            }
        } else if (auto* orientation = dynamic_cast<numik::OrientationEffector*>(effector)) {
            orientation->GetFrameTargets().assign(
                static_cast<std::size_t>(frameCount), rig.ToRig(orientation->GetTargetOrientation()));
        }
    }

    const std::vector<std::map<std::string, maths::Matrix4x4>> poses
        = provider.referencePoses ? provider.referencePoses() : std::vector<std::map<std::string, maths::Matrix4x4>>();
    if (static_cast<int>(poses.size()) != frameCount) {
        ReportSetting(QString("The multi-frame IK solve needs one starting pose per frame (%1) but has %2: it is "
                              "skipped")
                          .arg(frameCount)
                          .arg(poses.size()),
            "Please check the playback range and the edited frames.");
        return true;
    }
    m_Manager->SetFramePoses(poses);
    if (!m_CurveEditMode) {
        m_Manager->SetFrameParameters(currentFrame, m_Manager->GetJointParameters());
    }
    m_Manager->SetMaxDamping(m_MaxDamping);

    std::vector<pfik::FrameState> frames(static_cast<std::size_t>(frameCount));
    for (int i = 0; i < frameCount; ++i) {
        pfik::FrameState& frame = frames[static_cast<std::size_t>(i)];
        m_Manager->GetFrameErrors(i, frame.positionError, frame.orientationError);
    }
    const double summed = pfik::SumErrors(frames);
    // The frame errors read 0 until the solver has stepped once, so before any multi-frame solve the 5 % rule
    // would never let one start. It spares the evaluations of one window that follow one another; a curve edit's
    // targets are new with each stroke, and its keys come from this solve's frames, so its window is always solved.
    const bool moved = m_CurveEditMode || !shared.summedFrameError.has_value()
        || std::fabs(summed - *shared.summedFrameError) > (summed + *shared.summedFrameError) * 0.5 * 0.05;
    if (m_MaxIterations <= 0 || !moved) {
        return true;
    }

    const auto started = std::chrono::steady_clock::now();
    // A Cancel puts back the joints the current frame's steps moved and the memory of the last solve.
    const std::vector<double> startPose = m_Manager->SaveJointState();
    const MultiFrameMemory startMemory = shared;
    SolveProgressScope progress;
    MultiFramePasses passes(
        frameCount, MultiFramePasses::StepsPerFrame(static_cast<int>(m_Manager->GetLayers().size()), m_MaxIterations));
    // A report may let events run: a query among them that evaluates a joint must leave the skeleton joint this
    // solve is moving as the solve left it.
    const auto report = [this, &progress](const MultiFramePasses& state) {
        const SGJoint::SolveHold hold(m_ControlledJoints);
        progress.Report(state.Percent(),
            "Multi-frame IK: " + std::to_string(state.FramesAtRest()) + " of " + std::to_string(state.FrameCount())
                + " frames solved");
    };
    report(passes);
    std::vector<bool> stepped(static_cast<std::size_t>(frameCount), false);
    while (passes.Running()) {
        // The user's Cancel comes while a report lets events run.
        if (progress.CancelRequested()) {
            passes = passes.Cancel();
            break;
        }
        // A frame at rest is not stepped again: one frame still moving would otherwise make every pass solve the
        // whole window.
        m_Manager->SetSettledFrames(passes.AtRest());
        m_Manager->Solve(tolerance, true);
        m_Manager->Refresh();
        m_Manager->GetFrameErrors(currentFrame, positionError, orientationError);
        for (int i = 0; i < frameCount; ++i) {
            stepped[static_cast<std::size_t>(i)] = m_Manager->FrameStepMoved(i);
        }
        passes = passes.Next(stepped);
        report(passes);
    }
    m_Manager->SetSettledFrames({});
    m_Iterations = passes.Passes();
    m_SolvedFrames = passes.FramesAtRest();
    m_MultiFrameEnd = passes.GetEnd();
    if (passes.GetEnd() == MultiFramePasses::End::Cancelled) {
        m_Manager->RestoreJointState(startPose);
        m_Manager->Refresh();
        shared = startMemory;
        return true;
    }
    for (int i = 0; i < frameCount; ++i) {
        pfik::FrameState& frame = frames[static_cast<std::size_t>(i)];
        m_Manager->GetFrameErrors(i, frame.positionError, frame.orientationError);
    }
    shared.summedFrameError = pfik::SumErrors(frames);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    common::PrintMessage(3, "Time Taken for %d iterations of PFIK: %f\n", m_Iterations, seconds);
    return true;
}

} // namespace velk::scenegraph
