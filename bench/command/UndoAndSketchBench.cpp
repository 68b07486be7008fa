/*
 * Times the end of a sketch stroke, the undo and redo of a full-body pose change, and the creation
 * of the version that records one. Each benchmark builds a LimbScene, and work that only prepares
 * or restores state runs before the loop or with the timer paused. Code that calls SceneImpl,
 * JointImpl, PostureImpl or SketchImpl holds the scene mutex in a short inner scope, while the
 * Scene and Sketch commands are called with it released.
 */
#include "command/CheckedMutex.h"
#include "command/CommandImpl.h"
#include "command/JointImpl.h"
#include "command/PostureImpl.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "command/Sketch.h"
#include "command/SketchImpl.h"
#include "command/SketchScene.h"
#include "maths/QuatExpMap.h"
#include "scene/NodeType.h"
#include "scene/Transform.h"
#include "scenegraph/SceneGraph.h"
#include "skeleton/Joint.h"
#include "support/HarnessRenderer.h"
#include "support/ImportedCharacter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>

namespace undosketchbench {

using namespace velk;

// A fresh scene with one skeleton of `limbs` limbs of `limbJoints` joints under a root, seen by the default
// camera from (0, 0, 10) on 800 by 600 pixels; the limbs fan out to the right.
class LimbScene : public bench::SketchScene {
public:
    // The skeleton has 1 + limbs * limbJoints joints: LimbScene(7, 7) gives 50 and LimbScene(1,
    // 59) gives 60.
    LimbScene(int limbs, int limbJoints)
        : bench::SketchScene([limbs, limbJoints](scene::BaseNode* root) {
            skeleton::Joint* top = bench::AddJoint(root, "Root", maths::Real3(-1.5, 0.0, 0.0));
            for (int limb = 0; limb < limbs; ++limb) {
                // Seven limbs get angles from -0.6 to 0.6 in steps of 0.2, so limb 3 points
                // straight along x. The max keeps a single limb from dividing by zero; it gets
                // -0.6.
                const double angle = -0.6 + 1.2 * limb / std::max(1, limbs - 1);
                scene::BaseNode* parent = top;
                for (int i = 0; i < limbJoints; ++i) {
                    parent = bench::AddJoint(parent, "Limb" + std::to_string(limb) + "_" + std::to_string(i),
                        maths::Real3(0.15 * std::cos(angle), 0.15 * std::sin(angle), 0.0));
                }
            }
        })
    {
    }
};

// The end of a 500-point stroke drawn from the root along the middle limb of a 50-joint character, nothing
// selected: the part the render thread waits for, under the scene mutex.
void BM_EndSketch(benchmark::State& state)
{
    LimbScene scene(7, 7);
    std::vector<std::string> joints;
    maths::Real3 start;
    maths::Real3 end;
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        joints = command::SceneImpl::GetJoints();
        start = command::PostureImpl::GetScreenPoint(command::SceneImpl::GetJointByName("Root")).screenPosition;
        // Limb3_6 is the last joint of the middle of the seven limbs, so the names here depend on
        // the LimbScene(7, 7) above.
        end = command::PostureImpl::GetScreenPoint(command::SceneImpl::GetJointByName("Limb3_6")).screenPosition;
    }
    const maths::QuatExpMap identity { maths::Quaternion() };
    int status = 0;
    int posed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        command::Sketch::StartSketch(static_cast<int>(start.x), static_cast<int>(start.y));
        // StartSketch gives the first point, this loop 498 more and EndSketch the last, 500 in
        // all. The added sine bows the stroke by up to 30 pixels between the two joints.
        for (int i = 1; i < 499; ++i) {
            const double t = i / 499.0;
            const maths::Real3 p = start * (1.0 - t) + end * t + maths::Real3(0.0, 30.0 * std::sin(t * M_PI), 0.0);
            command::Sketch::AddLine(static_cast<int>(p.x), static_cast<int>(p.y));
        }
        // The timed section includes taking the mutex, as well as EndSketch itself.
        state.ResumeTiming();
        {
            std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
            command::SketchImpl::EndSketch(static_cast<int>(end.x), static_cast<int>(end.y), status);
        }
        state.PauseTiming();
        {
            std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
            command::SketchImpl::ClearDebugNodes();
            posed = 0;
            for (const std::string& joint : joints) {
                const maths::Quaternion q = command::JointImpl::GetLocalRotation(joint).GetQuaternion();
                // Counts the joints the stroke has turned, so it must read the rotation before the
                // next line resets it. A unit quaternion has w = cos(angle / 2), and q and -q are
                // the same rotation, hence the absolute value; the margin of 1e-12 ignores turns
                // below about 2.8e-6 radians.
                posed += std::fabs(q.w) < 1.0 - 1e-12 ? 1 : 0;
                command::JointImpl::SetLocalRotation(joint, identity);
            }
            scenegraph::SceneGraph::GetInstance()->ResetUndoBaseline();
        }
        // The timer has to be running again here, because the next iteration opens with
        // PauseTiming.
        state.ResumeTiming();
    }
    if (status != 0) {
        state.SkipWithError("the stroke was not dispatched");
    }
    state.counters["posed"] = posed;
}
BENCHMARK(BM_EndSketch)->Unit(benchmark::kMillisecond);

// One undo or redo step of a pose change of all 60 joints, with every refresh that follows it.
void UndoRedo(benchmark::State& state, bool undo)
{
    LimbScene scene(1, 59);
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        const maths::QuatExpMap turned(maths::Real3(0.0, 0.0, 0.1));
        for (const std::string& joint : command::SceneImpl::GetJoints()) {
            command::JointImpl::SetLocalRotation(joint, turned);
        }
    }
    // Closes the pose change into a version of its own, the step that the loop then undoes and
    // redoes.
    command::Scene::CreateVersion();
    bool ok = true;
    if (!undo) {
        // The redo case needs an undone step waiting before its first timed call.
        ok = command::Scene::Undo();
    }
    for (auto _ : state) {
        // The call stands before ok, because with ok first a single failure would short-circuit
        // the later steps and the loop would time nothing.
        ok = (undo ? command::Scene::Undo() : command::Scene::Redo()) && ok;
        state.PauseTiming();
        // The opposite step, untimed, puts the history back where it was, so one version serves
        // any number of iterations.
        ok = (undo ? command::Scene::Redo() : command::Scene::Undo()) && ok;
        state.ResumeTiming();
    }
    if (!ok) {
        state.SkipWithError("a step of the history was missing");
    }
}

// The version that closes a pose change of all 60 joints, alone.
void BM_Version60Joints(benchmark::State& state)
{
    LimbScene scene(1, 59);
    // The lambda is called on the spot, so its lock is released before the loop, which locks again
    // for each pose.
    const std::vector<std::string> joints = [] {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        return command::SceneImpl::GetJoints();
    }();
    int step = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
            // The value goes 0.01, 0.02 up to 0.49, then 0.0 at step 50, and starts over. Two
            // passes in a row never use the same one, so each version has a real change to record.
            const maths::QuatExpMap turned(maths::Real3(0.0, 0.0, 0.01 * (++step % 50)));
            for (const std::string& joint : joints) {
                command::JointImpl::SetLocalRotation(joint, turned);
            }
        }
        state.ResumeTiming();
        command::Scene::CreateVersion();
    }
}
BENCHMARK(BM_Version60Joints)->Unit(benchmark::kMillisecond);

void BM_Undo60Joints(benchmark::State& state)
{
    UndoRedo(state, true);
}
BENCHMARK(BM_Undo60Joints)->Unit(benchmark::kMillisecond);

void BM_Redo60Joints(benchmark::State& state)
{
    // With false the timed call is Redo, and the Undo between passes is left out of the time.
    UndoRedo(state, false);
}
BENCHMARK(BM_Redo60Joints)->Unit(benchmark::kMillisecond);

} // namespace undosketchbench
