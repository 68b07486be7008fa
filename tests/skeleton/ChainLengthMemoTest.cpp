#include "skeleton/ChainLengthMemo.h"
#include "skeleton/Joint.h"

#include "scene/NodeType.h"
#include "scene/Transform.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

using velk::scene::BaseNode;
using velk::scene::Transform;
using velk::skeleton::ChainLengthMemo;
using velk::skeleton::Joint;

namespace {

bool IsJointNode(const BaseNode* node)
{
    return node != nullptr && node->GetType() == velk::scene::NodeTypes::Joint;
}

// The rule as written: up from the parent while it is a joint, counting each, and stopping after the first with two
// or more joint children.
unsigned int ChainLengthByRule(const BaseNode& joint)
{
    unsigned int length = 0;
    for (const BaseNode* node = joint.GetParent(); IsJointNode(node); node = node->GetParent()) {
        ++length;
        int jointChildren = 0;
        for (const BaseNode* child : node->GetChildren()) {
            jointChildren += IsJointNode(child) ? 1 : 0;
        }
        if (jointChildren >= 2) {
            break;
        }
    }
    return length;
}

// A random tree of joints with plain transforms among them: long chains, wide fans and transforms cutting chains.
struct RandomTree {
    std::vector<std::unique_ptr<BaseNode>> nodes;

    RandomTree(std::mt19937& random, int count)
    {
        nodes.push_back(std::make_unique<Transform>("top", velk::scene::NodeTypes::Transform));
        for (int i = 1; i < count; ++i) {
            const unsigned int shape = random() % 10;
            // Mostly the node just made (chains), sometimes any earlier node (branches and fans).
            const std::size_t parent = shape < 6 ? nodes.size() - 1 : random() % nodes.size();
            if (shape == 9) {
                nodes.push_back(std::make_unique<Transform>("t", velk::scene::NodeTypes::Transform));
            } else {
                nodes.push_back(std::make_unique<Joint>("j"));
            }
            nodes[parent]->AddChild(nodes.back().get());
        }
    }
    ~RandomTree()
    {
        // Children first, so that no node outlives a parent that still lists it.
        while (!nodes.empty()) {
            nodes.pop_back();
        }
    }
};

} // namespace

// Every joint of random trees, asked in random order, with and without a memo, gives the rule's length; so does a
// second memo made while the first lives.
TEST(ChainLengthMemoTest, EveryJointGetsTheRulesLengthInAnyOrder)
{
    std::mt19937 random(1612);
    for (int round = 0; round < 30; ++round) {
        RandomTree tree(random, 1 + round * 97);
        std::vector<const Joint*> joints;
        for (const auto& node : tree.nodes) {
            if (IsJointNode(node.get())) {
                joints.push_back(static_cast<const Joint*>(node.get()));
            }
        }
        std::shuffle(joints.begin(), joints.end(), random);
        for (const Joint* joint : joints) {
            ASSERT_EQ(joint->GetChainLengthToBranch(), ChainLengthByRule(*joint)) << "without a memo";
        }
        ChainLengthMemo memo;
        ASSERT_EQ(ChainLengthMemo::Active(), &memo);
        for (const Joint* joint : joints) {
            ASSERT_EQ(joint->GetChainLengthToBranch(), ChainLengthByRule(*joint)) << "round " << round;
        }
        {
            ChainLengthMemo inner;
            EXPECT_EQ(ChainLengthMemo::Active(), &memo);
        }
        EXPECT_EQ(ChainLengthMemo::Active(), &memo);
        for (const Joint* joint : joints) {
            ASSERT_EQ(joint->GetChainLengthToBranch(), ChainLengthByRule(*joint)) << "asked again, round " << round;
        }
    }
    EXPECT_EQ(ChainLengthMemo::Active(), nullptr);
}
