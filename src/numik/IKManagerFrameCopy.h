#pragma once

#include "numik/IKManager.h"

#include <functional>
#include <memory>
#include <utility>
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

// The frames of the window in contiguous runs, each with the solver it is posed on: a
// private copy of the manager's solver for every run but the last, which stays on the
// manager so that what a pass leaves in it is what the last frame leaves. One run on the
// manager alone when the frames do not pay for threads or a copy would be incomplete. The
// copies are made once and serve every pass of a multi-frame solve.
class IKManager::FrameRuns {
public:
    // `frameWork`: what one frame of the heaviest pass costs, in the units of the parallel
    // work threshold.
    FrameRuns(IKManager& shared, double frameWork);
    ~FrameRuns();
    FrameRuns(const FrameRuns&) = delete;
    FrameRuns& operator=(const FrameRuns&) = delete;

    // pass(solver, first, end) for every run at once, the last run on the calling thread.
    // A pass may pose its solver and read the manager's frame data; it writes only the
    // frame data of its own frames. The joint at position k of a solver's joint list
    // stands for the manager's joint at position k. After the last pass, `release` lets each
    // thread free its run's copy there and then, rather than the caller all of them after.
    void Run(const std::function<void(IKManager& solver, int first, int end)>& pass, bool release = false);

    std::size_t Count() const { return m_Ranges.size(); }

private:
    // `runs` contiguous ranges covering the window, each with an even share of the frames still moving.
    static std::vector<std::pair<int, int>> StepRanges(const IKManager& shared, int runs);

    IKManager& m_Shared;
    std::vector<std::pair<int, int>> m_Ranges;
    std::vector<std::unique_ptr<FrameCopy>> m_Copies;
};

} // namespace velk::numik
