/*
 * Keeps the parent and child links of scene nodes consistent: AddChild sets both sides of a link
 * and the destructor clears both. As nodes do not own each other, destroying one leaves its
 * children alive without a parent; DeleteTree frees a whole branch.
 */
#include "scene/BaseNode.h"

#include "maths/Matrix4x4.h"
#include "maths/Real3.h"

#include <algorithm>

namespace velk::scene {

BaseNode::BaseNode(const std::string& name, const NodeType& type)
    : m_Name(name)
    , m_Type(type)
{
}

BaseNode::BaseNode(const BaseNode& other)
    : m_Name(other.m_Name)
    , m_Type(other.m_Type)
{
}

// The target keeps its own parent and children, so assigning to a node inside a hierarchy leaves
// its place intact.
BaseNode& BaseNode::operator=(const BaseNode& other)
{
    if (this != &other) {
        m_Name = other.m_Name;
        m_Type = other.m_Type;
    }
    return *this;
}

BaseNode::~BaseNode()
{
    if (m_Parent) {
        auto& siblings = m_Parent->m_Children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    for (BaseNode* child : m_Children) {
        if (child->m_Parent == this)
            child->m_Parent = nullptr;
    }
}

unsigned int BaseNode::GetDepth() const
{
    unsigned int depth = 0;
    for (const BaseNode* node = m_Parent; node; node = node->m_Parent)
        ++depth;
    return depth;
}

void BaseNode::UpdateWorldMatrix(const maths::Matrix4x4& parentWorld, const maths::Real3& parentCenter)
{
    for (BaseNode* child : m_Children)
        child->UpdateWorldMatrix(parentWorld, parentCenter);
}

void BaseNode::DeleteTree(BaseNode* root)
{
    // Without recursion, as a file's chain of nodes may be as deep as it is long; a node deleted before its
    // children leaves them without a parent.
    std::vector<BaseNode*> pending;
    if (root != nullptr) {
        pending.push_back(root);
    }
    while (!pending.empty()) {
        BaseNode* node = pending.back();
        pending.pop_back();
        // Must come before the delete, which destroys the list. The destructor also clears the
        // parent link of these pending children, so their own deletion does not reach back to a
        // freed node.
        pending.insert(pending.end(), node->m_Children.begin(), node->m_Children.end());
        delete node;
    }
}

bool BaseNode::AddChild(BaseNode* child)
{
    if (!child || child->m_Parent)
        return false;
    m_Children.push_back(child);
    child->m_Parent = this;
    return true;
}

} // namespace velk::scene
