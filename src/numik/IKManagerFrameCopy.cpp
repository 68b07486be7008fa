/*
 * Gives each thread of a multi-frame solve a solver and skeleton of its own, so that frames can be
 * posed at once. FrameCopy doubles the nodes, links the doubles parent to child, then rebuilds
 * solver joints, layers and effectors on them in the order the source manager has them. FrameRuns
 * cuts the window into ranges, makes a copy for each range but the last and hands each pass its
 * range and solver. Frame data is not copied; passes reach it through the shared manager.
 */
#include "numik/IKManagerFrameCopy.h"

#include "numik/AnatomicalAccess.h"
#include "numik/Effector.h"
#include "numik/Layer.h"
#include "numik/Node3d.h"
#include "numik/OrientationEffector.h"
#include "numik/PositionEffector.h"
#include "numik/ProcessorCount.h"
#include "numik/WorkerPool.h"

#include "scene/Transform.h"
#include "skeleton/Joint.h"

#include <map>

namespace velk::numik {

namespace {

// A node that computes the same world matrix from the same parent: joints with their
// anatomical joints, other transforms by their local matrix and centre, and plain nodes,
// which pass their parent's on.
std::unique_ptr<scene::BaseNode> CopyNode(const scene::BaseNode& node)
{
    // Joints are tested first: one that is also a scene::Transform would otherwise be copied as a
    // bare transform.
    if (const auto* joint = dynamic_cast<const skeleton::Joint*>(&node)) {
        return joint->CopyUnlinked();
    }
    if (const auto* transform = dynamic_cast<const scene::Transform*>(&node)) {
        return std::make_unique<scene::Transform>(*transform);
    }
    return std::make_unique<scene::BaseNode>(node);
}

} // namespace

IKManager::FrameCopy::FrameCopy(const IKManager& shared)
    : m_Manager(std::make_unique<IKManager>(shared.GetName()))
{
    std::map<const scene::BaseNode*, scene::BaseNode*> copies;
    std::vector<const scene::BaseNode*> order;
    auto withAncestors = [&](const scene::BaseNode* node) {
        // The walk stops at the first node already copied, because that node's ancestors were
        // copied with it. A chain shared by two joints is thus doubled once, and the parent of
        // every copied node is copied too.
        for (; node != nullptr && copies.find(node) == copies.end(); node = node->GetParent()) {
            m_Nodes.push_back(CopyNode(*node));
            copies[node] = m_Nodes.back().get();
            order.push_back(node);
        }
    };
    for (const Node3d* node : shared.m_Joints) {
        withAncestors(anatomy::AsNode(node->GetJoint()));
        // The child joints too, whose offsets give a held side its child bone.
        if (node->GetJoint() != nullptr) {
            for (const scene::BaseNode* child : anatomy::AsNode(node->GetJoint())->GetChildren()) {
                if (dynamic_cast<const skeleton::Joint*>(child) != nullptr) {
                    withAncestors(child);
                }
            }
        }
    }
    for (const Effector* effector : shared.m_SolvedEffectors) {
        withAncestors(anatomy::AsNode(effector->GetAttachedJoint()));
    }
    withAncestors(shared.m_TopologicalRoot);
    // Links wait until all nodes exist, as a parent is copied after its child.
    for (const scene::BaseNode* node : order) {
        if (node->GetParent() != nullptr) {
            copies[node->GetParent()]->AddChild(copies[node]);
        }
    }
    auto jointCopy = [&copies](const skeleton::Joint* joint) {
        return joint != nullptr ? anatomy::AsJoint(copies[anatomy::AsNode(joint)]) : nullptr;
    };

    IKManager& m = *m_Manager;
    m.m_SectionsInline = true;
    // Same order as in the source: passes match joints by position, and m_BendSides, copied below
    // as it stands, names a joint by its index in this list.
    for (const Node3d* node : shared.m_Joints) {
        auto* copy = new Node3d(jointCopy(node->GetJoint()));
        copy->SetParameterOffset(node->GetParameterOffset());
        m.m_Joints.push_back(copy);
    }
    m.m_NbParameters = shared.m_NbParameters;
    m.m_JointWeights = shared.m_JointWeights;
    m.m_TopologicalRoot = shared.m_TopologicalRoot != nullptr ? copies[shared.m_TopologicalRoot] : nullptr;
    m.m_Mode = shared.m_Mode;
    m.m_MaxDamping = shared.m_MaxDamping;
    m.m_BendSides = shared.m_BendSides;
    m.m_RefPoseMode = shared.m_RefPoseMode;
    m.m_RefPose = shared.m_RefPose;
    m.m_RefPoseDelta = shared.m_RefPoseDelta;
    m.m_SecondRefPose = shared.m_SecondRefPose;
    m.m_SecondRefPoseDelta = shared.m_SecondRefPoseDelta;

    std::map<const Layer*, Layer*> layers;
    for (const Layer* layer : shared.m_Layers) {
        auto* copy = new Layer(layer->GetLevel(), layer->GetRows(), layer->GetColumns(), layer->GetReach());
        copy->SetWeightSum(layer->GetWeightSum());
        m.m_Layers.push_back(copy);
        layers[layer] = copy;
    }
    // Indices that share a layer go on sharing its copy, hence the lookup by the source layer's
    // address.
    for (const auto& [index, layer] : shared.m_LayerMap) {
        m.m_LayerMap[index] = layers[layer];
    }

    for (const Effector* effector : shared.m_SolvedEffectors) {
        skeleton::Joint* joint = jointCopy(effector->GetAttachedJoint());
        std::unique_ptr<Effector> copy;
        if (const auto* position = dynamic_cast<const PositionEffector*>(effector)) {
            copy = position->CopyFor(joint, &m);
        } else if (const auto* orientation = dynamic_cast<const OrientationEffector*>(effector)) {
            copy = orientation->CopyFor(joint, &m);
        }
        // Without a copy the effector would be missing from the step; the flag makes FrameRuns
        // give up its copies.
        if (copy == nullptr) {
            m_Complete = false;
            continue;
        }
        m.m_Effectors.push_back(copy.get());
        m.m_SolvedEffectors.push_back(copy.get());
        m_Effectors.push_back(std::move(copy));
    }
}

IKManager::FrameCopy::~FrameCopy()
{
    // The copies leave together; no layer rebuild on the way out.
    for (const std::unique_ptr<Effector>& effector : m_Effectors) {
        effector->SetManager(nullptr);
    }
    // Both lists hold plain pointers to effectors that FrameCopy owns, so they are emptied before
    // the manager goes.
    m_Manager->m_Effectors.clear();
    m_Manager->m_SolvedEffectors.clear();
    m_Manager.reset();
}

// The copies take the manager's state, weight sums included, as it is now; later changes to it do
// not reach them.
IKManager::FrameRuns::FrameRuns(IKManager& shared, double frameWork)
    : m_Shared(shared)
    , m_Ranges(FrameRanges(shared.m_FrameCount, ParallelThreads(shared.UnsettledFrameCount(), frameWork)))
{
    if (m_Ranges.size() <= 1) {
        return;
    }
    // The copies only read the manager, which nothing changes meanwhile, so they are made
    // side by side.
    m_Copies.resize(m_Ranges.size() - 1);
    if (shared.m_Workers == nullptr) {
        shared.m_Workers = std::make_unique<WorkerPool>();
    }
    // Each index fills its own slot of a vector already at full length, so no lock is needed. The
    // loop below reads every slot, so Run must not return before all are filled.
    shared.m_Workers->Run(static_cast<int>(m_Copies.size()), GetProcessorCount() - 1,
        [this](int r) { m_Copies[r] = std::make_unique<FrameCopy>(m_Shared); });
    for (const std::unique_ptr<FrameCopy>& copy : m_Copies) {
        if (!copy->IsComplete()) {
            m_Copies.clear();
            // A single range over the whole window sends Run down its path on the shared manager,
            // which has all its effectors.
            m_Ranges.assign(1, { 0, shared.m_FrameCount });
            return;
        }
    }
}

IKManager::FrameRuns::~FrameRuns() = default;

void IKManager::FrameRuns::Run(const std::function<void(IKManager& solver, int first, int end)>& pass, bool release)
{
    if (m_Ranges.size() <= 1) {
        for (const auto& [first, end] : m_Ranges) {
            pass(m_Shared, first, end);
        }
        return;
    }
    // The runs already use every processor: whatever a pass runs in parallel stays on its
    // own thread.
    m_Shared.m_SectionsInline = true;
    m_Shared.m_Workers->Run(static_cast<int>(m_Ranges.size()), GetProcessorCount() - 1, [this, &pass, release](int r) {
        const bool last = static_cast<std::size_t>(r) + 1 == m_Ranges.size();
        pass(last ? m_Shared : m_Copies[r]->Manager(), m_Ranges[r].first, m_Ranges[r].second);
        // The last run has no copy to free. With several ranges, no Run may follow a releasing
        // one, since m_Copies[r] is then null.
        if (release && !last) {
            m_Copies[r].reset();
        }
    });
    m_Shared.m_SectionsInline = false;
}

} // namespace velk::numik
