#pragma once

#include "scene/NodeType.h"

#include <string>
#include <vector>

namespace velk::maths {
class Matrix4x4;
class Real3;
} // namespace velk::maths

namespace velk::scene {

// Base of every scene-model object: a name, a node type, a parent and children, none of them owned.
// Destroying a node unlinks it from its parent and from its children, so no walk meets a freed node.
class BaseNode {
public:
    BaseNode(const std::string& name, const NodeType& type);
    virtual ~BaseNode();

    // A copy takes the name and the type only: it starts outside any hierarchy.
    BaseNode(const BaseNode& other);
    BaseNode& operator=(const BaseNode& other);

    virtual unsigned int GetDepth() const;
    // Passes both arguments unchanged to every child in list order.
    virtual void UpdateWorldMatrix(const maths::Matrix4x4& parentWorld, const maths::Real3& parentCenter);

    // False, changing nothing, when the child is null or already has a parent.
    bool AddChild(BaseNode* child);
    // Deletes the node and every node below it: for a tree that no scene graph took over.
    static void DeleteTree(BaseNode* root);

    const std::vector<BaseNode*>& GetChildren() const { return m_Children; }
    BaseNode* GetParent() const { return m_Parent; }
    std::string GetName() const { return m_Name; }
    void SetName(const std::string& name) { m_Name = name; }
    NodeType GetType() const { return m_Type; }

protected:
    std::string m_Name;
    NodeType m_Type;
    BaseNode* m_Parent = nullptr;
    std::vector<BaseNode*> m_Children;
};

} // namespace velk::scene
