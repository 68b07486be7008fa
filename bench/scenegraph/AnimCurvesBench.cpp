/*
 * Times the playback of a keyed character through the scene graph. One time node drives the Frame
 * input of a translation and a rotation curve per joint, and each curve takes its control points
 * from key nodes connected to it. The constructor builds this network in the shared SceneGraph
 * instance and evaluates it once; the benchmark then sets the current frame and reads the curve
 * outputs, frame after frame. The destructor takes the nodes out of the graph again.
 */
#include "maths/Matrix4x4.h"
#include "maths/Quaternion.h"
#include "maths/Real3.h"
#include "scenegraph/SGAttribute.h"
#include "scenegraph/SGQuatAnimCurve.h"
#include "scenegraph/SGQuatKey.h"
#include "scenegraph/SGTAnimCurve.h"
#include "scenegraph/SGTKey.h"
#include "scenegraph/SGTime.h"
#include "scenegraph/SceneGraph.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace velk;
using namespace velk::scenegraph;

constexpr int kJoints = 60;
constexpr int kKeys = 100;
constexpr int kFrames = 1000;

// T must be the exact value type of the named attribute: the cast gives null for another type, and
// the callers use the pointer straight away.
template <typename T> SGAttribute<T>* Typed(SGBaseNode* node, const char* name)
{
    return dynamic_cast<SGAttribute<T>*>(node->GetAttribute(name));
}

// A character's animation as the animation commands wire it: per joint one translation and one rotation
// curve of kKeys keys spread over kFrames frames, every curve's Frame fed by the time node.
class CharacterAnimation {
public:
    CharacterAnimation()
    {
        SceneGraph* graph = SceneGraph::GetInstance();
        m_Time = new SGTime("time");
        Register(m_Time);
        for (int joint = 0; joint < kJoints; ++joint) {
            auto* translation = new SGTAnimCurve(new spline::TCBSpline("t" + std::to_string(joint)));
            auto* rotation = new SGQuatAnimCurve(new spline::QuatSpline("r" + std::to_string(joint)));
            Register(translation);
            Register(rotation);
            for (int k = 0; k < kKeys; ++k) {
                // Dividing by kKeys - 1 puts the first key on frame 0 and the last on frame 1000,
                // about 10.1 frames apart; key 50 lands near 505.05. The cast matters, since
                // integer division would give steps of 10 and end at 990.
                const double frame = k * (kFrames / static_cast<double>(kKeys - 1));
                // The joint number shifts the phase, so the joints do not all carry the same
                // motion.
                const double phase = 0.1 * k + joint;
                maths::Matrix4x4 transform
                    = maths::Quaternion(maths::Real3(std::sin(phase), 1.0, std::cos(phase)), 0.3 * std::sin(phase))
                          .ToMatrix4x4();
                transform.SetTranslation(maths::Real3(std::sin(phase), std::cos(phase), 0.1 * k));
                auto* tKey = new SGTKey(new spline::TCBControlPoint("k"));
                auto* rKey = new SGQuatKey(new spline::QuatControlPoint("k"));
                for (SGBaseNode* key : { static_cast<SGBaseNode*>(tKey), static_cast<SGBaseNode*>(rKey) }) {
                    Register(key);
                    Typed<double>(key, "KnotValue")->SetValue(frame);
                    Typed<maths::Matrix4x4>(key, "ParentTransform")->SetValue(transform);
                }
                graph->Connect(tKey->GetUuid(), "Self", translation->GetUuid(), "ControlPoints");
                graph->Connect(rKey->GetUuid(), "Self", rotation->GetUuid(), "ControlPoints");
            }
            graph->Connect(m_Time->GetUuid(), "CurrentFrameOut", translation->GetUuid(), "Frame");
            graph->Connect(m_Time->GetUuid(), "CurrentFrameOut", rotation->GetUuid(), "Frame");
            // Holding the output attributes spares playback a lookup by name for each curve. The
            // pointers are used only while the nodes in m_Nodes live.
            m_Translations.push_back(Typed<maths::Real3>(translation, "CurrentT"));
            m_Rotations.push_back(Typed<maths::Quaternion>(rotation, "CurrentR"));
        }
        Typed<double>(m_Time, "EndFrame")->SetValue(kFrames);
        Typed<double>(m_Time, "PlaybackEndFrame")->SetValue(kFrames);
        // Settle every key once: playback then measures the curves alone.
        EvaluateAt(0.0);
    }

    ~CharacterAnimation()
    {
        SceneGraph* graph = SceneGraph::GetInstance();
        // Reverse order removes a joint's keys before its curves, and the time node, registered
        // first, goes last. Each node leaves the graph while it still exists.
        for (auto it = m_Nodes.rbegin(); it != m_Nodes.rend(); ++it) {
            graph->UnregisterNode(*it);
            delete *it;
        }
    }

    // Sets the time, then pulls every curve's output. Adding one component of each value gives the
    // caller a single result that depends on all the reads.
    double EvaluateAt(double frame)
    {
        Typed<double>(m_Time, "CurrentFrame")->SetValue(frame);
        double sum = 0.0;
        for (std::size_t i = 0; i < m_Translations.size(); ++i) {
            sum += m_Translations[i]->GetValue().x + m_Rotations[i]->GetValue().w;
        }
        return sum;
    }

private:
    // Registers the node and records it for deletion by the destructor. The constructor does this
    // before it connects the node by its UUID.
    void Register(SGBaseNode* node)
    {
        SceneGraph::GetInstance()->RegisterNode(node);
        m_Nodes.push_back(node);
    }

    SGTime* m_Time = nullptr;
    std::vector<SGBaseNode*> m_Nodes;
    std::vector<SGAttribute<maths::Real3>*> m_Translations;
    std::vector<SGAttribute<maths::Quaternion>*> m_Rotations;
};

// One iteration plays the whole take; items are frames, so items per second is the playback frame rate.
void BM_CharacterPlaybackThroughTheGraph(benchmark::State& state)
{
    CharacterAnimation animation;
    for (auto _ : state) {
        double sum = 0.0;
        // Runs frames 0 to 999, exactly the 1000 items counted per iteration below.
        for (int frame = 0; frame < kFrames; ++frame) {
            sum += animation.EvaluateAt(frame);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_CharacterPlaybackThroughTheGraph)->Unit(benchmark::kMillisecond);

} // namespace
