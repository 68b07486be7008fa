#pragma once

#include <vector>

namespace velk::scenegraph {

// The passes of one multi-frame solve over a window of frames, as one value. Each pass steps every frame still
// moving, each frame from its own pose with its own targets, as the per-frame solve steps the current frame. A frame
// whose step was negligible is at rest, where the solve at a frame would end, and takes no more. The passes end when
// every frame is at rest, when the budget is spent, or at the user's Cancel.
//
// The budget: each frame takes at most kStepsPerLayer steps for each layer of effectors (a layer, the schedule the
// solve at a frame takes by default), and never more than NumIKMaxIters, so that a solve of c frames on L layers
// costs at most kStepsPerLayer x c x L frame steps, whatever the steps do. A frame stops at rest or at its own count,
// never because another frame did: the pose of each frame is a function of its own inputs alone.
class MultiFramePasses {
public:
    static constexpr int kStepsPerLayer = 25;

    enum class End { Running, AtRest, BudgetSpent, Cancelled };

    // The steps one frame may take.
    static int StepsPerFrame(int layers, int maxIterations);

    MultiFramePasses(int frameCount, int stepsPerFrame);

    // The passes after one more: `moved` tells, frame by frame, whether the pass's step moved the frame more than
    // a negligible step (a frame at rest before it took no step).
    MultiFramePasses Next(const std::vector<bool>& moved) const;
    // The passes after the user's Cancel: ended, unless they had ended already.
    MultiFramePasses Cancel() const;

    End GetEnd() const { return m_End; }
    bool Running() const { return m_End == End::Running; }
    int Passes() const { return m_Passes; }
    int StepsPerFrame() const { return m_StepsPerFrame; }
    int FrameCount() const { return static_cast<int>(m_AtRest.size()); }
    int FramesAtRest() const;
    // The frames the next pass leaves as they are.
    const std::vector<bool>& AtRest() const { return m_AtRest; }
    // How far the solve has come, from 0 to 100: the share of the frames at rest or of the budget spent, whichever
    // is further, so that the figure reaches 100 as the passes end.
    double Percent() const;

private:
    std::vector<bool> m_AtRest;
    int m_StepsPerFrame = 0;
    int m_Passes = 0;
    End m_End = End::Running;
};

} // namespace velk::scenegraph
