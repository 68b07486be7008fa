/*
 * Supplies the multi-frame solve with the effector targets and reference poses of the curve edit,
 * cut to the edited frames when partial editing is on. The scene graph reaches these functions
 * through an installed provider, and they read the shared CurveEditState at each call, so the
 * flag, frames and targets must be set before the solve asks.
 */
#include "command/CurveEditImpl.h"

#include "command/CurveEditState.h"
#include "command/SceneImpl.h"
#include "scenegraph/CurveEditProvider.h"
#include "scenegraph/DefaultTime.h"

#include <cmath>
#include <cstddef>
#include <utility>

namespace velk::command {

namespace curveeditsolver {

// Entries [lo, hi) of a list of `size` when partial editing is on and they fit; otherwise the whole list.
std::pair<std::size_t, std::size_t> EditedRange(std::size_t size)
{
    const CurveEditState& s = CurveEditState::Get();
    if (!s.partialEditing) {
        return { 0, size };
    }
    scenegraph::DefaultTimeValues time;
    // The test also refuses a NaN snapping, and keeps the division below from dividing by zero.
    if (!scenegraph::ReadDefaultTime(time) || !(time.snapping > 0.0)) {
        return { 0, size };
    }
    // Entry 0 stands for step x. With a start of 1, a snapping of 1 and an edit from 10 to 20, lo
    // is 10 and hi is 19: entries 10 to 18, frames 11 to 19.
    const int x = static_cast<int>(std::ceil(time.playbackStartFrame / time.snapping));
    const int lo = s.firstFrame - x + 1;
    const int hi = s.endFrame - x;
    // Checked as signed ints, before a negative value could turn into a huge size. Neighbouring
    // frames give lo equal to hi, an empty range and not the whole list.
    if (0 <= lo && lo <= hi && hi <= static_cast<int>(size)) {
        return { static_cast<std::size_t>(lo), static_cast<std::size_t>(hi) };
    }
    return { 0, size };
}

template <class Entry> std::vector<Entry> EditedSlice(const std::vector<Entry>& all)
{
    const auto [lo, hi] = EditedRange(all.size());
    return std::vector<Entry>(
        all.begin() + static_cast<std::ptrdiff_t>(lo), all.begin() + static_cast<std::ptrdiff_t>(hi));
}

} // namespace curveeditsolver

int CurveEditImpl::SetPartialCurveEdit(bool partial)
{
    CurveEditState::Get().partialEditing = partial;
    return 0;
}

bool CurveEditImpl::IsPartialCurveEdit()
{
    return CurveEditState::Get().partialEditing;
}

std::vector<std::map<std::string, maths::Real3>> CurveEditImpl::GetEffectorTargets()
{
    return curveeditsolver::EditedSlice(CurveEditState::Get().effectorTargets);
}

std::vector<std::map<std::string, maths::Matrix4x4>> CurveEditImpl::GetReferencePoses()
{
    const PosesCache& cache = SceneImpl::GetPosesCache();
    // The range is judged against the cache's own size, so it matches that of the targets for
    // certain only when both lists are equally long.
    const auto [lo, hi] = curveeditsolver::EditedRange(cache.size());
    return cache.Frames(lo, hi);
}

void CurveEditImpl::InstallSolverProvider()
{
    scenegraph::CurveEditProvider provider;
    provider.effectorTargets = &CurveEditImpl::GetEffectorTargets;
    provider.referencePoses = &CurveEditImpl::GetReferencePoses;
    provider.isPartialEdit = &CurveEditImpl::IsPartialCurveEdit;
    provider.setPartialEdit = [](bool partial) { CurveEditImpl::SetPartialCurveEdit(partial); };
    scenegraph::SetCurveEditProvider(std::move(provider));
}

// Takes the frames unchecked; an end not after the first makes EditedRange fall back to the whole
// list.
void CurveEditImpl::SetEditedFrames(int firstFrame, int endFrame)
{
    CurveEditState::Get().firstFrame = firstFrame;
    CurveEditState::Get().endFrame = endFrame;
}

void CurveEditImpl::SetEffectorTargets(const std::vector<std::map<std::string, maths::Real3>>& targets)
{
    CurveEditState::Get().effectorTargets = targets;
}

} // namespace velk::command
