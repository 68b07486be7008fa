/*
 * Times three stages of sketch posing on small skeletons: adding a point to a stroke, bending a
 * given chain to a finished stroke, and choosing the chain a stroke runs along. SketchScene sets
 * up and tears down the graph, camera and renderer around each benchmark. The first goes through
 * the public Sketch command without holding the scene mutex, while the other two call SketchImpl
 * directly and hold it. Those two build their strokes from projected joint positions, so the
 * strokes depend on the camera SketchScene sets.
 */
#include "command/CheckedMutex.h"
#include "command/CommandImpl.h"
#include "command/JointImpl.h"
#include "command/PostureImpl.h"
#include "command/SceneImpl.h"
#include "command/Sketch.h"
#include "command/SketchImpl.h"
#include "command/SketchScene.h"
#include "maths/QuatExpMap.h"
#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"
#include "scene/Transform.h"
#include "scene/sketch/Stroke.h"
#include "scenegraph/SceneGraph.h"
#include "skeleton/Joint.h"
#include "support/HarnessRenderer.h"
#include "support/ImportedCharacter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace velk;

using bench::AddJoint;
using bench::SketchScene;

// One mouse move while drawing: the public command, lock included.
void BM_SketchAddLine(benchmark::State& state)
{
    SketchScene scene([](scene::BaseNode* root) { AddJoint(root, "Root", maths::Real3(0.0, 0.0, 0.0)); });
    command::Sketch::StartSketch(0, 0);
    int i = 0;
    for (auto _ : state) {
        ++i;
        // The points sweep the 800 by 600 view row by row: pass 1 gives (1, 0), pass 799 gives
        // (799, 0), pass 800 gives (0, 1), and after 480,000 passes the sweep starts over.
        benchmark::DoNotOptimize(command::Sketch::AddLine(i % 800, (i / 800) % 600));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SketchAddLine)->Unit(benchmark::kMicrosecond);

// A 500-point arc laid along a straight 10-bone chain, as the dispatch does under the scene mutex.
void BM_SketchSetJoints(benchmark::State& state)
{
    std::vector<std::string> chain;
    SketchScene scene([](scene::BaseNode* root) {
        scene::BaseNode* parent = root;
        // Eleven joints make ten bones. From parent to child the offsets run from x = -1.0 to -1.0
        // + 10 * 0.2 = 1.0.
        for (int i = 0; i <= 10; ++i) {
            parent = AddJoint(parent, "Chain" + std::to_string(i), maths::Real3(i == 0 ? -1.0 : 0.2, 0.0, 0.0));
        }
    });
    // Must be declared after scene: the SketchScene constructor and destructor both lock this
    // mutex, and reverse destruction order releases this lock before the destructor runs.
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    for (int i = 0; i <= 10; ++i) {
        chain.push_back(command::SceneImpl::GetJointByName("Chain" + std::to_string(i)));
    }
    const maths::Real3 start = command::PostureImpl::GetScreenPoint(chain.front()).screenPosition;
    scene::Stroke stroke;
    for (int i = 0; i < 500; ++i) {
        // Dividing by 499 puts the last of the 500 points exactly at pi. The arc thus starts on
        // the first joint's screen position, rises to about 150 halfway and ends 300 further along
        // x.
        const double angle = i * M_PI / 499.0;
        stroke.AddPoint(start + maths::Real3(150.0 - 150.0 * std::cos(angle), 150.0 * std::sin(angle), 0.0));
    }
    stroke.Prepare();
    const maths::Quaternion identity;
    for (auto _ : state) {
        benchmark::DoNotOptimize(command::SketchImpl::SetJoints(stroke, chain, scene::Color(1.0, 0.0, 0.0, 1.0)));
        // The untimed part removes the debug nodes and sets the chain's rotations back to
        // identity, so the next pass bends a straight chain again and not the result of this one.
        // The undo baseline is reset last, once the straight pose is back.
        state.PauseTiming();
        command::SketchImpl::ClearDebugNodes();
        for (const std::string& joint : chain) {
            command::JointImpl::SetLocalRotation(joint, maths::QuatExpMap(identity));
        }
        scenegraph::SceneGraph::GetInstance()->ResetUndoBaseline();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SketchSetJoints)->Unit(benchmark::kMillisecond);

// The chain chosen below the root of a 60-joint skeleton: three limbs of three joints, each ending in four
// fingers of four joints, and a two-joint head; the stroke follows the second limb's second finger.
void BM_SketchSpreadJoints(benchmark::State& state)
{
    SketchScene scene([](scene::BaseNode* root) {
        skeleton::Joint* top = AddJoint(root, "Root", maths::Real3(0.0, 0.0, 0.0));
        // AddJoint returns the joint it made, so the inner call's Neck becomes the parent of Head.
        AddJoint(AddJoint(top, "Neck", maths::Real3(0.0, 0.2, 0.0)), "Head", maths::Real3(0.0, 0.2, 0.0));
        for (int limb = 0; limb < 3; ++limb) {
            // The limbs get angles -0.5, 0.0 and 0.5; the middle one, which the stroke follows,
            // has offsets of (0.2, -0.05, 0.0).
            const double angle = -0.5 + limb * 0.5;
            scene::BaseNode* parent = top;
            for (int i = 0; i < 3; ++i) {
                parent = AddJoint(parent, "Limb" + std::to_string(limb) + "_" + std::to_string(i),
                    maths::Real3(0.2 * std::cos(angle), -0.2 * std::sin(angle) - 0.05, 0.0));
            }
            for (int finger = 0; finger < 4; ++finger) {
                scene::BaseNode* joint = parent;
                for (int i = 0; i < 4; ++i) {
                    // The y offsets are -0.045, -0.015, 0.015 and 0.045 for the four fingers, so
                    // they spread evenly about the limb's end.
                    joint = AddJoint(joint,
                        "Finger" + std::to_string(limb) + "_" + std::to_string(finger) + "_" + std::to_string(i),
                        maths::Real3(0.08, 0.03 * (finger - 1.5), 0.01 * finger));
                }
            }
        }
    });
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    const std::string root = command::SceneImpl::GetJointByName("Root");
    std::vector<std::string> path
        = { "Limb1_0", "Limb1_1", "Limb1_2", "Finger1_2_0", "Finger1_2_1", "Finger1_2_2", "Finger1_2_3" };
    scene::Stroke stroke;
    // The stroke has eight points, the root's and one for each name in path, each exactly on a
    // joint's projected position.
    stroke.AddPoint(command::PostureImpl::GetScreenPoint(root).screenPosition);
    for (const std::string& name : path) {
        stroke.AddPoint(command::PostureImpl::GetScreenPoint(command::SceneImpl::GetJointByName(name)).screenPosition);
    }
    stroke.Prepare();
    std::size_t length = 0;
    for (auto _ : state) {
        length = command::SketchImpl::SpreadJoints(stroke, root, true, true, {}).size();
        benchmark::DoNotOptimize(length);
        state.PauseTiming();
        scenegraph::SceneGraph::GetInstance()->ResetUndoBaseline();
        state.ResumeTiming();
    }
    // The length of the chain from the last pass, which shows in the report when a different chain
    // was chosen.
    state.counters["chain"] = static_cast<double>(length);
}
BENCHMARK(BM_SketchSpreadJoints)->Unit(benchmark::kMillisecond);

} // namespace
