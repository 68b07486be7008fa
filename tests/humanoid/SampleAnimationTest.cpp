// The sample characters' animation as the scene holds it: the same after a save at any frame, played without a
// joint flipping from one frame to the next, with the knees bent the way knees bend.

#include "command/Scene.h"
#include "maths/Real3.h"
#include "support/CommandHarness.h"
#include "support/JointPoses.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace velk::humanoid {

namespace {

using Pose = test::JointPoses;

const char* const kSamples[] = { "003_Qnvro.qnvr", "004_Viza.qnvr" };

class SampleAnimationTest : public test::CommandHarness {
protected:
    void Open(const std::string& path)
    {
        command::Scene::CreateNew();
        ASSERT_EQ(command::Scene::OpenFile(path), "true") << path;
        m_Renderer->RenderUpdate();
    }

    Pose At(double frame)
    {
        command::Scene::SetCurrentFrame(frame);
        m_Renderer->RenderUpdate();
        return test::ReadJointPoses(*m_Graph);
    }

    std::map<double, Pose> Frames(const std::vector<double>& frames)
    {
        std::map<double, Pose> poses;
        for (const double frame : frames) {
            poses[frame] = At(frame);
        }
        return poses;
    }
};

std::string SamplePath(const char* file)
{
    return std::string(VELK_SAMPLE_SCENE_DIR) + "/" + file;
}

// How far the knee stands in front of the line from the hip to the ankle, in metres: its distance from the
// line, signed by the side the toes point to.
double KneeInFront(const Pose& pose, const std::string& side)
{
    const maths::Real3 hip = pose.at(side + "UpLeg").position;
    const maths::Real3 knee = pose.at(side + "Leg").position;
    const maths::Real3 ankle = pose.at(side + "Foot").position;
    const maths::Real3 toes = pose.at(side + "ToeBase").position;
    maths::Real3 line = ankle - hip;
    line = line * (1.0 / line.Length());
    const auto across = [&line](const maths::Real3& v) { return v - line * v.Dot(line); };
    const maths::Real3 kneeOff = across(knee - hip);
    maths::Real3 forward = across(toes - ankle);
    forward = forward * (1.0 / forward.Length());
    return kneeOff.Dot(forward);
}

// What a file holds is the scene: saved at the first frame, in the middle or at the last, it reopens to the
// original file's pose at every frame, the legs that only the solver moves included.
TEST_F(SampleAnimationTest, ASaveAtAnyFrameReopensToTheSamePoses)
{
    const std::vector<double> compared { 7.0, 42.0, 77.0 };
    const std::string folder = test::MakeTempDir("saved-pose");
    for (const char* sample : kSamples) {
        Open(SamplePath(sample));
        const std::map<double, Pose> original = Frames(compared);
        for (const double savedAt : { 0.0, 37.0, 99.0 }) {
            const std::string what = std::string(sample) + " saved at " + std::to_string(savedAt);
            Open(SamplePath(sample));
            At(savedAt);
            const std::string copy = folder + "/copy.qnvr";
            ASSERT_FALSE(command::Scene::Save(copy).empty()) << what;
            Open(copy);
            for (const auto& [frame, pose] : original) {
                test::ExpectSameJointPoses(pose, At(frame), what + ", frame " + std::to_string(frame));
            }
        }
    }
}

// Played frame after frame over the whole range, no joint turns far from one frame to the next, and the knees
// always bend forwards.
TEST_F(SampleAnimationTest, PlaybackTurnsNoJointFarAndBendsEveryKneeForwards)
{
    constexpr double kLargestStepDegrees = 10.0;
    for (const char* sample : kSamples) {
        Open(SamplePath(sample));
        Pose previous;
        for (int frame = 0; frame <= 99; ++frame) {
            const Pose pose = At(frame);
            const std::string what = std::string(sample) + ", frame " + std::to_string(frame);
            for (const char* side : { "Left", "Right" }) {
                EXPECT_GT(KneeInFront(pose, side), 0.0) << what << ": " << side << " knee behind its leg";
            }
            for (const auto& [name, joint] : previous) {
                EXPECT_LE(test::AngleDegrees(joint.rotation, pose.at(name).rotation), kLargestStepDegrees)
                    << what << ": " << name;
            }
            previous = pose;
        }
    }
}

} // namespace

} // namespace velk::humanoid
