/*
 * Grows a chain of joints along a drawn stroke, deciding at each joint where to go next.
 * SpreadJoints walks joint by joint and offers the neighbours to PickBestChild, which scores them
 * by a trial ComputeRotation, keeps those with the smallest turn and passes ties to PickWinner.
 * PickWinner looks one bone further, round after round, until one path is left. The screen length
 * of the bones walked so far doubles as the position on the stroke from which the next bone is
 * fitted.
 */
#include "command/SketchImpl.h"

#include "command/JointImpl.h"
#include "command/NodeImpl.h"
#include "command/PostureImpl.h"

#include <algorithm>

namespace velk::command {

// With `forward` the walk only goes down to children; otherwise it may also climb to the parent.
// It ends when the bones cover the stroke: for a stroke of length 100 and bones of 60 and 50, the
// sum is 60, then 110, and the chain holds three joints.
std::vector<std::string> SketchImpl::SpreadJoints(const scene::Stroke& stroke, const std::string& startJoint,
    bool forward, bool autoBranch, const RestrictionMap& restrictions)
{
    Log("SpreadJoints: Begin");
    Log(std::string("SpreadJoints: Forward: ") + (forward ? "1" : "0"));
    std::vector<std::string> chain;
    if (startJoint.empty() || stroke.IsEmpty()) {
        return chain;
    }
    Log("SpreadJoints: Spread to find chain");
    JointPoint current = PostureImpl::GetScreenPoint(startJoint);
    std::string previous;
    double sum = 0.0;
    while (true) {
        std::set<std::string> children = JointImpl::GetChildren(current.joint);
        ExpandToSketchable(children);
        // The fork is judged on the children alone, before parent and restrictions count, and the
        // fork joint still closes the chain.
        if (!autoBranch && children.size() >= 2) {
            chain.push_back(current.joint);
            break;
        }
        std::set<std::string> candidates = children;
        if (!forward) {
            const std::string parent = JointImpl::GetParent(current.joint);
            if (!parent.empty()) {
                candidates.insert(parent);
            }
            if (!previous.empty()) {
                candidates.erase(previous);
            }
        }
        const auto allowed = restrictions.find(current.joint);
        // A joint without an entry may go anywhere; one with an empty entry has nowhere to go and
        // ends the chain.
        if (allowed != restrictions.end()) {
            for (auto it = candidates.begin(); it != candidates.end();) {
                it = allowed->second.count(*it) != 0 ? std::next(it) : candidates.erase(it);
            }
        }
        // A joint met twice would turn the walk into a loop; the chain ends before it.
        for (const std::string& joint : chain) {
            candidates.erase(joint);
        }
        Log("SpreadJoints: Add joint: " + NodeImpl::GetName(current.joint));
        chain.push_back(current.joint);
        if (candidates.empty()) {
            break;
        }
        const JointPoint next = PickBestChild(candidates, current, stroke, sum);
        if (next.joint.empty()) {
            Log("SpreadJoints: No winner - all candiates failed");
            break;
        }
        sum += (current.screenPosition - next.screenPosition).Length();
        previous = current.joint;
        current = next;
        if (stroke.GetLength() <= sum) {
            Log("SpreadJoints: Add joint" + NodeImpl::GetName(next.joint) + ". Reached the end");
            chain.push_back(next.joint);
            break;
        }
    }
    Log("SpreadJoints: End");
    return chain;
}

SketchImpl::JointPoint SketchImpl::PickBestChild(
    const std::set<std::string>& candidates, const JointPoint& current, const scene::Stroke& stroke, double from)
{
    // A lone candidate is taken without a trial, so a bone that could not be fitted still joins
    // the chain.
    if (candidates.size() == 1) {
        return PostureImpl::GetScreenPoint(*candidates.begin());
    }
    Log("PickBestChild: Compute children alignements");
    std::vector<Candidate> tried;
    for (const std::string& joint : candidates) {
        Candidate candidate = ComputeRotation(current, PostureImpl::GetScreenPoint(joint), stroke, from);
        if (candidate.code == 0) {
            tried.push_back(candidate);
        }
    }
    if (tried.empty()) {
        Log("PickBestChild: All candidates failed in branch. Return");
        return JointPoint();
    }
    Log("PickBestChild: Remove non-optimal candidates");
    RemoveNonOptimalCandidates(tried);
    Candidate winner = tried.front();
    if (tried.size() > 1) {
        Log("PickBestChild: Aligned candidates, pick a winner");
        winner = PickWinner(tried, stroke, from);
    }
    if (winner.code == -1) {
        Log("PickBestChild: All candidates failed in branch. Return");
        return JointPoint();
    }
    // The walk goes on from the direct candidate on the winner's path, so the chain stays one bone per step.
    const std::string next = winner.branch.empty() ? winner.child.joint : winner.branch;
    Log("PickBestChild: Winner is: " + NodeImpl::GetName(next));
    return PostureImpl::GetScreenPoint(next);
}

// Each tied candidate is replaced by the bones beyond its child, and these compete in turn. When
// no bone is left, the recursion ends on an empty list and a default Candidate.
SketchImpl::Candidate SketchImpl::PickWinner(
    const std::vector<Candidate>& candidates, const scene::Stroke& stroke, double from)
{
    if (candidates.empty()) {
        return Candidate();
    }
    std::vector<Candidate> kept;
    for (const Candidate& candidate : candidates) {
        const double boneLength = (candidate.joint.screenPosition - candidate.child.screenPosition).Length();
        std::set<std::string> further = JointImpl::GetNeighbours(candidate.child.joint);
        further.erase(candidate.joint.joint);
        further.erase(std::string());
        for (const std::string& joint : further) {
            Candidate deeper
                = ComputeRotation(candidate.child, PostureImpl::GetScreenPoint(joint), stroke, from + boneLength);
            if (deeper.code != -1) {
                // The first step is carried through the rounds: if B and C tie and the bone from C
                // to E wins, child is E but branch stays C, and the walk goes to C.
                deeper.branch = candidate.branch.empty() ? candidate.child.joint : candidate.branch;
                kept.push_back(deeper);
            }
        }
    }
    RemoveNonOptimalCandidates(kept);
    if (kept.size() == 1) {
        return kept.front();
    }
    return PickWinner(kept, stroke, from);
}

// Keeps only exact ties for the smallest distance: 0.5, 0.7, 0.5 leaves the two 0.5 entries, while
// 0.5001 would go.
void SketchImpl::RemoveNonOptimalCandidates(std::vector<Candidate>& candidates)
{
    if (candidates.empty()) {
        return;
    }
    std::sort(candidates.begin(), candidates.end(),
        [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
    const double best = candidates.front().distance;
    const auto end
        = std::find_if(candidates.begin(), candidates.end(), [best](const Candidate& c) { return c.distance != best; });
    candidates.erase(end, candidates.end());
}

// Puts the nearest sketchable descendants in place of an unsketchable joint: {A, B} with B
// unsketchable above a sketchable C becomes {A, C}. An unsketchable joint with nothing sketchable
// below it vanishes.
void SketchImpl::ExpandToSketchable(std::set<std::string>& joints)
{
    std::set<std::string> expanded;
    for (const std::string& joint : joints) {
        if (JointImpl::GetSketchable(joint)) {
            expanded.insert(joint);
            continue;
        }
        std::set<std::string> below = JointImpl::GetChildren(joint);
        ExpandToSketchable(below);
        expanded.insert(below.begin(), below.end());
    }
    joints.swap(expanded);
}

// Unlike ExpandToSketchable it finds no replacements, so the list can end up empty and callers
// have to test for that.
void SketchImpl::KeepSketchable(std::vector<std::string>& joints)
{
    joints.erase(std::remove_if(joints.begin(), joints.end(),
                     [](const std::string& joint) { return !JointImpl::GetSketchable(joint); }),
        joints.end());
}

} // namespace velk::command
