/*
 * Follows a run of passes over a set of frames, as values: Next and Cancel return a changed copy.
 * Each pass tells which frames moved, and the run ends once all frames are at rest, the step
 * budget is spent or it is cancelled.
 */
#include "scenegraph/MultiFramePasses.h"

#include <algorithm>
#include <cstddef>

namespace velk::scenegraph {

int MultiFramePasses::StepsPerFrame(int layers, int maxIterations)
{
    // Fewer than one layer counts as one, and a negative maxIterations gives 0.
    return std::max(0, std::min(maxIterations, kStepsPerLayer * std::max(layers, 1)));
}

MultiFramePasses::MultiFramePasses(int frameCount, int stepsPerFrame)
    : m_AtRest(static_cast<std::size_t>(std::max(frameCount, 0)), false)
    , m_StepsPerFrame(std::max(stepsPerFrame, 0))
{
    // Tested before the budget, so no frames with no steps ends as AtRest.
    if (m_AtRest.empty()) {
        m_End = End::AtRest;
    } else if (m_StepsPerFrame == 0) {
        m_End = End::BudgetSpent;
    }
}

MultiFramePasses MultiFramePasses::Next(const std::vector<bool>& moved) const
{
    MultiFramePasses next = *this;
    if (m_End != End::Running) {
        return next;
    }
    ++next.m_Passes;
    for (std::size_t i = 0; i < next.m_AtRest.size(); ++i) {
        // A frame beyond the end of `moved` counts as not moved.
        const bool stepped = i < moved.size() && moved[i];
        // Rest is final: a frame that moves in a later pass stays marked.
        next.m_AtRest[i] = next.m_AtRest[i] || !stepped;
    }
    // Rest is tested first, so a last budgeted pass that settles everything ends as AtRest.
    if (next.FramesAtRest() == next.FrameCount()) {
        next.m_End = End::AtRest;
    } else if (next.m_Passes >= next.m_StepsPerFrame) {
        next.m_End = End::BudgetSpent;
    }
    return next;
}

MultiFramePasses MultiFramePasses::Cancel() const
{
    MultiFramePasses next = *this;
    if (m_End == End::Running) {
        next.m_End = End::Cancelled;
    }
    return next;
}

int MultiFramePasses::FramesAtRest() const
{
    return static_cast<int>(std::count(m_AtRest.begin(), m_AtRest.end(), true));
}

double MultiFramePasses::Percent() const
{
    if (m_End == End::AtRest || m_End == End::BudgetSpent || m_AtRest.empty() || m_StepsPerFrame == 0) {
        return 100.0;
    }
    // The larger share counts: 3 of 10 frames at rest and 4 of 8 passes done give 50. A cancelled
    // run keeps its share.
    const double frames = static_cast<double>(FramesAtRest()) / static_cast<double>(m_AtRest.size());
    const double budget = static_cast<double>(m_Passes) / static_cast<double>(m_StepsPerFrame);
    return 100.0 * std::min(std::max(frames, budget), 1.0);
}

} // namespace velk::scenegraph
