#pragma once

#include "maths/Matrix4x4.h"
#include "numik/OrientationEffector.h"
#include "numik/PositionEffector.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/SGAttribute.h"
#include "scenegraph/SGBaseNode.h"

#include <memory>
#include <string>
#include <utility>

namespace velk::numik {
class IKManager;
}

namespace velk::scenegraph {

// The node of one IK effector: its ParentTransform is the target of a position and an orientation effector
// that share its attached joint, priority and up influence; PinningMode chooses which of them is solved.
class SGNumIKEffector : public SGBaseNode {
public:
    // Takes ownership of both; the node is named after the position effector.
    SGNumIKEffector(numik::PositionEffector* position, numik::OrientationEffector* orientation);
    explicit SGNumIKEffector(const std::string& name);
    // Takes both effectors out of their manager, so the solver keeps no task of a deleted node.
    ~SGNumIKEffector() override;

    void OnInputConnected(SGBaseAttribute* attribute) override;
    bool UpdateInternals() override;
    bool Process() override;
    std::string GetName() override;

    std::pair<numik::PositionEffector*, numik::OrientationEffector*> GetEffectors() const
    {
        return { m_Position.get(), m_Orientation.get() };
    }

    // Called before an IK manager is freed: every effector node lets go of it, attached or only remembered
    // for a later reattachment.
    static void ForgetManager(numik::IKManager* manager);

protected:
    // For subclasses that are effectors under another node type.
    SGNumIKEffector(const std::string& name, int nodeType);

private:
    void AddOwnAttributes();
    void ApplyPinningMode(scene::PinningMode mode);

    std::unique_ptr<numik::PositionEffector> m_Position;
    std::unique_ptr<numik::OrientationEffector> m_Orientation;
    SGAttribute<maths::Matrix4x4>* m_ParentTransformIn = nullptr;
    SGAttribute<int>* m_PriorityIn = nullptr;
    SGAttribute<int>* m_UpInfluenceIn = nullptr;
    SGAttribute<scene::PinningMode>* m_PinningModeIn = nullptr;
};

} // namespace velk::scenegraph
