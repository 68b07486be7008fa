#pragma once

#include "numik/IKManager.h"

#include <memory>
#include <vector>

namespace velk::numik {

// What one frame's multi-core step reads and writes, copied from a manager: the solver
// joint nodes with their joints and anatomical joints, every node above those joints and
// above the solved effectors' joints, those effectors and the layers. A frame step poses
// the skeleton, so frames solved at once need a skeleton each. The frame data stays with
// the manager copied from, which must outlive the copy and keep its structure meanwhile.
class IKManager::FrameCopy {
public:
    explicit FrameCopy(const IKManager& shared);
    ~FrameCopy();
    FrameCopy(const FrameCopy&) = delete;
    FrameCopy& operator=(const FrameCopy&) = delete;

    // False when an effector of a kind the copy cannot double was left out.
    bool IsComplete() const { return m_Complete; }
    IKManager& Manager() { return *m_Manager; }

private:
    std::vector<std::unique_ptr<scene::BaseNode>> m_Nodes;
    std::vector<std::unique_ptr<Effector>> m_Effectors;
    // Destroyed first, while the nodes and effectors it lists still exist.
    std::unique_ptr<IKManager> m_Manager;
    bool m_Complete = true;
};

} // namespace velk::numik
