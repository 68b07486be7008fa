#pragma once

// A small character built from the real scene-graph node classes and the real IK solver, wired the way the
// importer and the effector commands wire a character: a root, a spine, two arms and two legs with feet,
// one IK manager over every joint, and effectors attached on demand. Nodes are registered in the scene
// graph and freed by the fixture, manager first, so that no solver object outlives what it points at.
//
// Use it with the scene-graph test library linked (velk_scenegraph).

#include "maths/Matrix4x4.h"
#include "maths/Real3.h"
#include "numik/IKManager.h"
#include "scene/NodeType.h"
#include "scenegraph/SGAttribute.h"
#include "scenegraph/SGAttributeAccess.h"
#include "scenegraph/SGJoint.h"
#include "scenegraph/SGNumIKEffector.h"
#include "scenegraph/SGNumIKManager.h"
#include "scenegraph/SceneGraph.h"
#include "skeleton/Joint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace velk::test {

class SmallCharacter {
public:
    struct JointSpec {
        const char* name;
        const char* parent; // "" for the root
        maths::Real3 offset; // the joint's centre: its offset from the parent
        int anatomicalType;
    };

    // Hips (six degrees of freedom), spine and chest (ball and socket), shoulders (ball), elbows (elbow),
    // wrists (swing), hips (ball), knees (hinge), ankles (swing), balls of the feet (hinge).
    static const std::vector<JointSpec>& Skeleton()
    {
        static const std::vector<JointSpec> gSkeleton = {
            { "Hips", "", { 0.0, 1.0, 0.0 }, 7 },
            { "Spine", "Hips", { 0.0, 0.2, 0.0 }, 5 },
            { "Chest", "Spine", { 0.0, 0.2, 0.01 }, 5 },
            { "LeftShoulder", "Chest", { 0.2, 0.1, 0.0 }, 5 },
            { "LeftElbow", "LeftShoulder", { 0.3, 0.0, 0.0 }, 3 },
            { "LeftWrist", "LeftElbow", { 0.25, 0.0, 0.0 }, 4 },
            { "RightShoulder", "Chest", { -0.2, 0.1, 0.0 }, 5 },
            { "RightElbow", "RightShoulder", { -0.3, 0.0, 0.0 }, 3 },
            { "RightWrist", "RightElbow", { -0.25, 0.0, 0.0 }, 4 },
            { "LeftHip", "Hips", { 0.1, -0.05, 0.0 }, 5 },
            { "LeftKnee", "LeftHip", { 0.0, -0.45, 0.0 }, 1 },
            { "LeftAnkle", "LeftKnee", { 0.0, -0.45, 0.02 }, 4 },
            { "LeftBall", "LeftAnkle", { 0.0, -0.05, 0.12 }, 1 },
            { "RightHip", "Hips", { -0.1, -0.05, 0.0 }, 5 },
            { "RightKnee", "RightHip", { 0.0, -0.45, 0.0 }, 1 },
            { "RightAnkle", "RightKnee", { 0.0, -0.45, 0.02 }, 4 },
            { "RightBall", "RightAnkle", { 0.0, -0.05, 0.12 }, 1 },
        };
        return gSkeleton;
    }

    explicit SmallCharacter(const maths::Real3& cameraPosition = maths::Real3(0.0, 1.0, 10.0))
    {
        // The model skeleton first, as an import builds it, so every joint's influence defaults see it.
        std::map<std::string, skeleton::Joint*> model;
        for (const JointSpec& spec : Skeleton()) {
            auto* joint = new skeleton::Joint(spec.name);
            joint->SetAnatomicalType(spec.anatomicalType);
            joint->SetCenter(spec.offset);
            if (*spec.parent != '\0') {
                model.at(spec.parent)->AddChild(joint);
            }
            model[spec.name] = joint;
        }
        for (const JointSpec& spec : Skeleton()) {
            auto* node = new scenegraph::SGJoint(model.at(spec.name));
            Register(node);
            m_Joints[spec.name] = node;
            m_Order.push_back(node);
            if (*spec.parent != '\0') {
                scenegraph::SGJoint* parent = m_Joints.at(spec.parent);
                Connect(parent, "Self", node, "Parent");
                Connect(parent, "WorldTransform", node, "ParentTransform");
                Connect(parent, "WorldRotation", node, "ParentRotation");
            }
        }
        m_Manager = new scenegraph::SGNumIKManager(new numik::IKManager("NumIKManager"));
        Register(m_Manager);
        Connect(m_Joints.at("Hips"), "Self", m_Manager, "TopologicalRoot");
        for (scenegraph::SGJoint* joint : m_Order) {
            Connect(joint, "Self", m_Manager, "ControlledJoints");
        }
        Set<maths::Real3>(m_Manager, "CameraPos", cameraPosition);
    }

    ~SmallCharacter()
    {
        // Manager first, then effectors, then the joints they point at.
        Free(m_Manager);
        for (scenegraph::SGBaseNode* node : m_Others) {
            Free(node);
        }
        for (auto it = m_Order.rbegin(); it != m_Order.rend(); ++it) {
            Free(*it);
        }
    }

    SmallCharacter(const SmallCharacter&) = delete;
    SmallCharacter& operator=(const SmallCharacter&) = delete;

    scenegraph::SGJoint* Joint(const std::string& name) const { return m_Joints.at(name); }
    const std::vector<scenegraph::SGJoint*>& Joints() const { return m_Order; }
    scenegraph::SGNumIKManager* Manager() const { return m_Manager; }

    // An effector on the joint, wired as the attach command does, with its target at the joint's place.
    scenegraph::SGNumIKEffector* AttachEffector(const std::string& jointName)
    {
        return Wire(new scenegraph::SGNumIKEffector(jointName + "Effector"), jointName);
    }

    // Any effector node (a smart foot, for instance) wired onto the joint like an effector; the fixture owns it.
    template <typename Effector> Effector* Wire(Effector* effector, const std::string& jointName)
    {
        Register(effector);
        m_Others.push_back(effector);
        scenegraph::SGJoint* joint = Joint(jointName);
        Set<maths::Matrix4x4>(effector, "ParentTransform", WorldTransform(jointName));
        Connect(joint, "Self", effector, "AttachedJoint");
        Connect(effector, "Self", m_Manager, "Effectors");
        Set<std::string>(joint, "Effector", effector->GetUuid());
        return effector;
    }

    // Deletes an effector node made by the fixture, as the delete command does.
    void DeleteEffector(scenegraph::SGBaseNode* effector)
    {
        auto it = std::find(m_Others.begin(), m_Others.end(), effector);
        if (it != m_Others.end()) {
            m_Others.erase(it);
            Free(effector);
        }
    }

    // What the influence command marks: the joint and its ancestors up to `depth` levels are pulled by an
    // effector.
    void MarkUpInfluencedByEffector(const std::string& jointName, int depth)
    {
        skeleton::Joint* model = Joint(jointName)->GetJoint();
        for (int level = 0; model != nullptr && level <= depth; ++level) {
            for (const auto& entry : m_Joints) {
                if (entry.second->GetJoint() == model) {
                    scenegraph::AttributeAs<bool>(*entry.second, "UpInfluencedByEffector")->SetValue(true);
                }
            }
            model = dynamic_cast<skeleton::Joint*>(model->GetParent());
        }
    }

    // Reads ForceUpdate, as the renderer's update step does: this runs the solve.
    void Solve() { scenegraph::AttributeAs<bool>(*m_Manager, "ForceUpdate")->GetValue(); }

    maths::Matrix4x4 WorldTransform(const std::string& jointName) const
    {
        return scenegraph::AttributeAs<maths::Matrix4x4>(*Joint(jointName), "WorldTransform")->GetValue();
    }
    maths::Real3 WorldPosition(const std::string& jointName) const
    {
        return WorldTransform(jointName).GetTranslation();
    }

    template <typename T> static void Set(scenegraph::SGBaseNode* node, const std::string& attribute, const T& value)
    {
        auto* typed = scenegraph::AttributeAs<T>(*node, attribute);
        if (typed == nullptr) {
            ADD_FAILURE() << node->GetName() << " has no attribute " << attribute << " of that type";
            return;
        }
        typed->SetValue(value);
    }

    template <typename T> static T Get(scenegraph::SGBaseNode* node, const std::string& attribute)
    {
        auto* typed = scenegraph::AttributeAs<T>(*node, attribute);
        if (typed == nullptr) {
            ADD_FAILURE() << node->GetName() << " has no attribute " << attribute << " of that type";
            return T();
        }
        return typed->GetValue();
    }

    static void Connect(scenegraph::SGBaseNode* source, const std::string& output, scenegraph::SGBaseNode* destination,
        const std::string& input)
    {
        if (!scenegraph::SceneGraph::GetInstance()->Connect(source->GetUuid(), output, destination->GetUuid(), input)) {
            ADD_FAILURE() << "cannot connect " << source->GetName() << "." << output << " to " << destination->GetName()
                          << "." << input;
        }
    }

private:
    static void Register(scenegraph::SGBaseNode* node) { scenegraph::SceneGraph::GetInstance()->RegisterNode(node); }
    static void Free(scenegraph::SGBaseNode* node)
    {
        scenegraph::SceneGraph::GetInstance()->UnregisterNode(node);
        delete node;
    }

    std::map<std::string, scenegraph::SGJoint*> m_Joints;
    std::vector<scenegraph::SGJoint*> m_Order;
    std::vector<scenegraph::SGBaseNode*> m_Others;
    scenegraph::SGNumIKManager* m_Manager = nullptr;
};

} // namespace velk::test
