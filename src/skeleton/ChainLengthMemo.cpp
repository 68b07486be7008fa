#include "skeleton/ChainLengthMemo.h"

#include "scene/BaseNode.h"
#include "skeleton/Joint.h"

#include <vector>

namespace velk::skeleton {

namespace {

thread_local ChainLengthMemo* gActiveMemo = nullptr;

const scene::BaseNode* JointOrNull(const scene::BaseNode* node)
{
    return node != nullptr && node->GetType() == scene::NodeTypes::Joint ? node : nullptr;
}

} // namespace

ChainLengthMemo::ChainLengthMemo()
    : m_InCharge(gActiveMemo == nullptr)
{
    if (m_InCharge)
        gActiveMemo = this;
}

ChainLengthMemo::~ChainLengthMemo()
{
    if (m_InCharge)
        gActiveMemo = nullptr;
}

ChainLengthMemo* ChainLengthMemo::Active()
{
    return gActiveMemo;
}

unsigned int ChainLengthMemo::ChainLengthToBranch(const Joint& joint)
{
    const auto known = m_Lengths.find(&joint);
    if (known != m_Lengths.end())
        return known->second;
    // Up through parents that are joints without a branch and not known yet; the length of each is one more than
    // its parent's, and the walk's top takes 0, 1 or its known parent's length plus one.
    std::vector<const scene::BaseNode*> chain { &joint };
    unsigned int above = 0;
    for (;;) {
        const scene::BaseNode* parent = JointOrNull(chain.back()->GetParent());
        if (parent == nullptr) {
            above = 0;
            break;
        }
        if (Joint::HasJointBranch(*parent)) {
            above = 1;
            break;
        }
        const auto found = m_Lengths.find(parent);
        if (found != m_Lengths.end()) {
            above = found->second + 1;
            break;
        }
        chain.push_back(parent);
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        m_Lengths[*it] = above;
        ++above;
    }
    return m_Lengths[&joint];
}

} // namespace velk::skeleton
