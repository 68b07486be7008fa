/*
 * Drives one position effector and one orientation effector from a single graph node. Connecting
 * AttachedJoint binds both to a joint; after that, each UpdateInternals passes them the target
 * from ParentTransform, the priority and the up influence, and then lets PinningMode attach or
 * detach each one. The node owns both effectors, while the IK manager they are attached to belongs
 * to another node. A set of live nodes, shared by the whole file, lets ForgetManager reach
 * effectors that the manager no longer lists.
 */
#include "scenegraph/SGNumIKEffector.h"

#include "numik/IKManager.h"
#include "scenegraph/SGAttributeAccess.h"
#include "scenegraph/SGJoint.h"
#include "scenegraph/SceneGraph.h"

#include <set>

namespace velk::scenegraph {

namespace {

// Every live effector node, so that a manager being freed can be taken out of all of them. Nodes are made
// and freed under the scene mutex, like every other change of the graph.
std::set<SGNumIKEffector*>& LiveEffectors()
{
    static std::set<SGNumIKEffector*> gLiveEffectors;
    return gLiveEffectors;
}

// Two separate tests, because an effector that PinningMode has detached can still remember the
// manager and would go back to it on Reattach.
void DetachAndForget(numik::Effector* effector, numik::IKManager* manager)
{
    if (effector->GetManager() == manager) {
        effector->Detach();
    }
    if (effector->GetLastManager() == manager) {
        effector->SetManager(nullptr);
    }
}

} // namespace

// The base is initialised before the members, so the name is read through the raw parameter;
// position must not be null.
SGNumIKEffector::SGNumIKEffector(numik::PositionEffector* position, numik::OrientationEffector* orientation)
    : SGBaseNode(scene::NodeTypes::NumIKEffector, position->GetName(), true)
    , m_Position(position)
    , m_Orientation(orientation)
{
    AddOwnAttributes();
}

SGNumIKEffector::SGNumIKEffector(const std::string& name)
    : SGNumIKEffector(name, scene::NodeTypes::NumIKEffector)
{
}

SGNumIKEffector::SGNumIKEffector(const std::string& name, int nodeType)
    : SGBaseNode(nodeType, name, true)
{
    m_Orientation = std::make_unique<numik::OrientationEffector>(name);
    m_Position = std::make_unique<numik::PositionEffector>(name);
    // Has to come after both effectors exist: the attribute defaults are read from m_Position.
    AddOwnAttributes();
}

SGNumIKEffector::~SGNumIKEffector()
{
    // Leaves the set first, so ForgetManager can't meet a node whose effector pointers are already
    // reset.
    LiveEffectors().erase(this);
    m_Position->Detach();
    m_Position.reset();
    m_Orientation->Detach();
    m_Orientation.reset();
}

void SGNumIKEffector::AddOwnAttributes()
{
    AddAttribute<std::string>("AttachedJoint", AttributeKind::Input, std::string());
    AddAttribute<int>("Priority", AttributeKind::Input, m_Position->GetPriority());
    AddAttribute<int>("UpInfluence", AttributeKind::Input, m_Position->GetUpInfluence());
    AddAttribute<double>("Weight", AttributeKind::Input, m_Position->GetWeight());
    AddAttribute<scene::PinningMode>("PinningMode", AttributeKind::Input, scene::PinningMode::TR);
    // The typed pointers are looked up once here, and UpdateInternals uses them without a null
    // check. ParentTransform isn't added above, so it must already exist on the base node.
    m_ParentTransformIn = AttributeAs<maths::Matrix4x4>(*this, "ParentTransform");
    m_PriorityIn = AttributeAs<int>(*this, "Priority");
    m_UpInfluenceIn = AttributeAs<int>(*this, "UpInfluence");
    m_PinningModeIn = AttributeAs<scene::PinningMode>(*this, "PinningMode");
    LiveEffectors().insert(this);
}

void SGNumIKEffector::ForgetManager(numik::IKManager* manager)
{
    // A null manager would otherwise match effectors that have none.
    if (manager == nullptr) {
        return;
    }
    for (SGNumIKEffector* node : LiveEffectors()) {
        DetachAndForget(node->m_Position.get(), manager);
        DetachAndForget(node->m_Orientation.get(), manager);
    }
}

void SGNumIKEffector::OnInputConnected(SGBaseAttribute* attribute)
{
    if (attribute == nullptr || attribute->GetName().find("AttachedJoint") == std::string::npos) {
        return;
    }
    auto* jointUuid = dynamic_cast<SGAttribute<std::string>*>(attribute);
    if (jointUuid == nullptr) {
        return;
    }
    auto* joint
        = dynamic_cast<SGJoint*>(SceneGraph::GetInstance()->GetNode(scene::NodeTypes::Joint, jointUuid->GetValue()));
    // A uuid that names no joint node leaves the previously attached joint in place.
    if (joint == nullptr) {
        return;
    }
    for (numik::Effector* effector :
        { static_cast<numik::Effector*>(m_Position.get()), static_cast<numik::Effector*>(m_Orientation.get()) }) {
        effector->SetAttachedJoint(joint->GetJoint());
        effector->Refresh();
    }
}

bool SGNumIKEffector::UpdateInternals()
{
    const maths::Matrix4x4 target = m_ParentTransformIn->GetValue();
    m_Position->SetTargetPosition(target.GetTranslation());
    m_Orientation->SetTargetOrientation(target.GetRotationMatrix());

    const int priority = m_PriorityIn->GetValue();
    for (numik::Effector* effector :
        { static_cast<numik::Effector*>(m_Position.get()), static_cast<numik::Effector*>(m_Orientation.get()) }) {
        // Refreshes only on a change: with the attribute at 2 and an effector at 1, this
        // evaluation sets 2 and refreshes, and the next finds them equal and skips both.
        if (effector->GetPriority() != priority) {
            effector->SetPriority(priority);
            effector->Refresh();
        }
    }

    const double upInfluence = static_cast<double>(m_UpInfluenceIn->GetValue());
    m_Position->SetUpInfluence(upInfluence, false);
    m_Orientation->SetUpInfluence(upInfluence, false);

    // Runs at every evaluation, even with an unchanged mode, because a manager may have added both
    // effectors since the last one.
    ApplyPinningMode(m_PinningModeIn->GetValue());
    return true;
}

void SGNumIKEffector::ApplyPinningMode(scene::PinningMode mode)
{
    switch (mode) {
    case scene::PinningMode::None:
        m_Position->Detach();
        m_Orientation->Detach();
        break;
    case scene::PinningMode::T:
        m_Position->Reattach();
        m_Orientation->Detach();
        break;
    case scene::PinningMode::R:
        m_Position->Detach();
        m_Orientation->Reattach();
        break;
    case scene::PinningMode::TR:
        m_Position->Reattach();
        m_Orientation->Reattach();
        break;
    // A value outside the four modes leaves both attachments as they are.
    default:
        break;
    }
}

bool SGNumIKEffector::Process()
{
    CopyParentTransform();
    return true;
}

std::string SGNumIKEffector::GetName()
{
    return m_Position->GetName();
}

} // namespace velk::scenegraph
