#include "motionedit/Animation.h"
#include "motionedit/MocapTestFiles.h"

#include "maths/MathsConstants.h"
#include "scene/Transform.h"
#include "skeleton/Joint.h"
#include "skeleton/Skeleton.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

using velk::maths::DegToRad;
using velk::maths::Quaternion;
using velk::maths::Real3;
using velk::motionedit::Animation;
using velk::skeleton::Joint;
using velk::skeleton::Skeleton;
using velk::test::kStandardBVH;
using velk::test::kStandardHTR;
using velk::test::Replace;
using velk::test::WriteTextFile;

namespace {

class AnimationLoad : public ::testing::Test {
protected:
    // Loads `text` saved under `name`, keeping what the load printed.
    bool Load(Animation& animation, const std::string& text, const std::string& name = "motion.bvh")
    {
        const std::string path = WriteTextFile(m_Dir, name, text);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const bool loaded = animation.Load(path);
        m_Out = testing::internal::GetCapturedStdout();
        m_Err = testing::internal::GetCapturedStderr();
        return loaded;
    }

    const Joint* FindJoint(const Animation& animation, const std::string& name)
    {
        for (const Joint* joint : animation.GetSkeleton()->GetJoints()) {
            if (joint->GetName() == name)
                return joint;
        }
        return nullptr;
    }

    std::string m_Dir = velk::test::MakeTempDir("animation");
    std::string m_Out;
    std::string m_Err;
};

std::string SingleRootBVH(const std::string& channels)
{
    return "HIERARCHY\nROOT Hips\n{\nOFFSET 0 0 0\nCHANNELS 3 " + channels
        + "\n}\nMOTION\nFrames: 1\nFrame Time: 0.04\n10 20 30\n";
}

} // namespace

TEST_F(AnimationLoad, SuffixChoosesTheFormatInAnyLetterCase)
{
    for (const char* name : { "walk.bvh.txt", "walk", "walk.fbx" }) {
        Animation animation;
        EXPECT_FALSE(Load(animation, kStandardBVH, name)) << name;
        EXPECT_EQ(m_Err, "") << name;
        EXPECT_EQ(animation.GetSkeleton(), nullptr) << name;
        EXPECT_EQ(animation.GetLoadProblem(), "its name does not end in .bvh or .htr") << name;
    }
    for (const char* name : { "walk.take2.bvh", "walk.BVH", "Walk.Bvh" }) {
        Animation animation;
        EXPECT_TRUE(Load(animation, kStandardBVH, name)) << name;
    }
}

TEST_F(AnimationLoad, MissingFileIsReported)
{
    for (const char* name : { "missing.bvh", "missing.htr" }) {
        Animation animation;
        const std::string path = m_Dir + "/" + name;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(animation.Load(path));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.rfind("Unable to open file " + path, 0), 0u) << err;
        EXPECT_EQ(animation.GetLoadProblem(), "the file cannot be opened") << name;
    }
}

TEST_F(AnimationLoad, BVHBuildsSkeletonCentresAndRotationOrders)
{
    Animation animation;
    ASSERT_TRUE(Load(animation, kStandardBVH));
    const Skeleton* skeleton = animation.GetSkeleton();
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(skeleton->GetName(), "BVHSkeleton");
    ASSERT_EQ(skeleton->GetJoints().size(), 5u);
    const Joint* hips = FindJoint(animation, "Hips");
    const Joint* leg = FindJoint(animation, "Leg");
    const Joint* legEnd = FindJoint(animation, "Leg_EndSite");
    ASSERT_TRUE(hips && leg && legEnd);
    EXPECT_EQ(hips->GetParent(), skeleton->GetRoot());
    EXPECT_EQ(leg->GetParent(), hips);
    EXPECT_EQ(legEnd->GetParent(), leg);
    EXPECT_EQ(hips->GetChildren().size(), 2u);
    EXPECT_EQ(leg->GetCenter(), Real3(0.05, -0.1, 0.005));
    EXPECT_EQ(legEnd->GetCenter(), Real3(0, -0.05, 0));
    EXPECT_EQ(hips->GetRotationOrder(), Real3::ZXY);
    EXPECT_EQ(leg->GetRotationOrder(), Real3::XYZ);

    EXPECT_EQ(animation.GetNbFrames(), 2u);
    EXPECT_EQ(animation.GetNbChannels(), 12u);
    EXPECT_EQ(animation.GetFrameTime(), 0.0333333);
    EXPECT_EQ(animation.GetFPS(), 30);
}

TEST_F(AnimationLoad, BVHTracksInMetresAndRadians)
{
    Animation animation;
    ASSERT_TRUE(Load(animation, kStandardBVH));
    const Joint* hips = FindJoint(animation, "Hips");
    const Joint* chest = FindJoint(animation, "Chest");
    const Joint* chestEnd = FindJoint(animation, "Chest_EndSite");

    std::vector<Real3> positions;
    ASSERT_TRUE(animation.GetPositions(hips, positions));
    ASSERT_EQ(positions.size(), 2u);
    EXPECT_EQ(positions[0], Real3(0.01, 0.02, 0.03));
    EXPECT_EQ(positions[1], Real3(0.04, 0.05, 0.06));
    EXPECT_FALSE(animation.GetPositions(chest, positions));

    // Channels Z, X, Y with values (a, b, c): the X, Y and Z angles come from their own channels.
    std::vector<Quaternion> rotations;
    ASSERT_TRUE(animation.GetRotations(hips, rotations));
    ASSERT_EQ(rotations.size(), 2u);
    EXPECT_EQ(rotations[0], (Real3(20, 30, 10) * DegToRad).EulerToQuaternion(Real3::ZXY));
    ASSERT_TRUE(animation.GetRotations(chest, rotations));
    EXPECT_EQ(rotations[1], (Real3(51, 61, 41) * DegToRad).EulerToQuaternion(Real3::ZXY));
    EXPECT_FALSE(animation.GetRotations(chestEnd, rotations));
}

TEST_F(AnimationLoad, RotationOrderComesFromTheFirstTwoRotationChannels)
{
    const struct {
        const char* channels;
        int order;
    } cases[] = {
        { "Xrotation Yrotation Zrotation", Real3::XYZ },
        { "Xrotation Zrotation Yrotation", Real3::XZY },
        { "Yrotation Xrotation Zrotation", Real3::YXZ },
        { "Yrotation Zrotation Xrotation", Real3::YZX },
        { "Zrotation Xrotation Yrotation", Real3::ZXY },
        { "Zrotation Yrotation Xrotation", Real3::ZYX },
        { "Xrotation Xrotation Yrotation", Real3::XZY },
        // A repeated Y spells no order: the joint keeps its own, and the missing Z reads as 0.
        { "Yrotation Yrotation Xrotation", Real3::ZYX },
    };
    for (const auto& c : cases) {
        Animation animation;
        ASSERT_TRUE(Load(animation, SingleRootBVH(c.channels))) << c.channels;
        const Joint* hips = animation.GetSkeleton()->GetJoints().front();
        EXPECT_EQ(hips->GetRotationOrder(), c.order) << c.channels;
        std::vector<Quaternion> rotations;
        ASSERT_TRUE(animation.GetRotations(hips, rotations));
        ASSERT_EQ(rotations.size(), 1u);
        std::vector<Real3> positions;
        EXPECT_FALSE(animation.GetPositions(hips, positions)) << c.channels;
    }
    Animation repeated;
    ASSERT_TRUE(Load(repeated, SingleRootBVH("Yrotation Yrotation Xrotation")));
    std::vector<Quaternion> rotations;
    repeated.GetRotations(repeated.GetSkeleton()->GetJoints().front(), rotations);
    EXPECT_EQ(rotations[0], (Real3(30, 10, 0) * DegToRad).EulerToQuaternion(Real3::ZYX));
}

TEST_F(AnimationLoad, BVHRejectsInconsistentOrUnusableMotion)
{
    const std::string hierarchy = std::string(kStandardBVH).substr(0, std::string(kStandardBVH).find("MOTION"));
    std::string children;
    for (int i = 0; i < 21; ++i)
        children += "JOINT J" + std::to_string(i) + " { OFFSET 0 0 0 CHANNELS 3 Xrotation Yrotation Zrotation }\n";
    const struct {
        const char* what;
        std::string text;
        const char* message;
    } cases[] = {
        { "too few values", Replace(kStandardBVH, "81 91\n", "81\n"),
            "Inconsistency between nb joints, nb channels and nb animation data read" },
        { "too many values", Replace(kStandardBVH, "81 91\n", "81 91 92\n"),
            "Inconsistency between nb joints, nb channels and nb animation data read" },
        // Whole rows that stop short of the announced frames: the tracks filled as the rows were read go.
        { "announced frame missing", Replace(kStandardBVH, "Frames: 2", "Frames: 3"),
            "Inconsistency between nb joints, nb channels and nb animation data read" },
        { "negative frame count", hierarchy + "MOTION\nFrames: -5\nFrame Time: 0.04\n", "frame count -5 is negative" },
        { "zero frame time", Replace(kStandardBVH, "Frame Time: 0.0333333", "Frame Time: 0"), "frame time" },
        { "negative frame time", Replace(kStandardBVH, "Frame Time: 0.0333333", "Frame Time: -0.04"), "frame time" },
        { "infinite frame time", Replace(kStandardBVH, "Frame Time: 0.0333333", "Frame Time: 1e999"), "frame time" },
        // The frame rate of these does not fit GetFPS's 64-bit integer.
        { "tiny frame time", Replace(kStandardBVH, "Frame Time: 0.0333333", "Frame Time: 1e-300"),
            "frame time 1e-300 is too short" },
        { "subnormal frame time", Replace(kStandardBVH, "Frame Time: 0.0333333", "Frame Time: 4e-320"),
            "is too short" },
        { "partial frame beyond the announced ones",
            Replace(Replace(kStandardBVH, "Frames: 2", "Frames: 1"), "81 91\n", "81\n"),
            "Inconsistency between nb joints, nb channels and nb animation data read" },
        { "21 children",
            "HIERARCHY\nROOT Hips {\nOFFSET 0 0 0\nCHANNELS 3 Xrotation Yrotation Zrotation\n" + children
                + "}\nMOTION\nFrames: 0\nFrame Time: 0.04\n",
            "more than 20 children" },
    };
    for (const auto& c : cases) {
        Animation animation;
        EXPECT_FALSE(Load(animation, c.text)) << c.what;
        EXPECT_NE(m_Out.find(c.message), std::string::npos) << c.what << ": " << m_Out;
        EXPECT_NE(animation.GetLoadProblem().find(c.message), std::string::npos) << c.what;
        EXPECT_EQ(animation.GetSkeleton(), nullptr) << c.what;
        EXPECT_EQ(animation.GetFPS(), 0) << c.what;
    }
}

// Rows of a frame each are turned into tracks as they are read; any other layout of the same numbers goes through
// the generated parser's record. Both give the same tracks, bit for bit.
TEST_F(AnimationLoad, TracksAreTheSameWhetherRowsAreStreamedOrParsed)
{
    const std::string rows = std::string(kStandardBVH).substr(std::string(kStandardBVH).find("1 2 3 10"));
    std::string oneValuePerLine = rows;
    std::replace(oneValuePerLine.begin(), oneValuePerLine.end(), ' ', '\n');
    Animation streamed;
    Animation parsed;
    ASSERT_TRUE(Load(streamed, kStandardBVH));
    ASSERT_TRUE(Load(parsed, Replace(kStandardBVH, rows, oneValuePerLine)));
    int tracks = 0;
    for (const Joint* joint : streamed.GetSkeleton()->GetJoints()) {
        const Joint* twin = FindJoint(parsed, joint->GetName());
        ASSERT_NE(twin, nullptr) << joint->GetName();
        std::vector<Real3> positions, twinPositions;
        ASSERT_EQ(streamed.GetPositions(joint, positions), parsed.GetPositions(twin, twinPositions));
        ASSERT_EQ(positions.size(), twinPositions.size());
        for (std::size_t k = 0; k < positions.size(); ++k, ++tracks) {
            EXPECT_EQ(positions[k].x, twinPositions[k].x);
            EXPECT_EQ(positions[k].y, twinPositions[k].y);
            EXPECT_EQ(positions[k].z, twinPositions[k].z);
        }
        std::vector<Quaternion> rotations, twinRotations;
        ASSERT_EQ(streamed.GetRotations(joint, rotations), parsed.GetRotations(twin, twinRotations));
        ASSERT_EQ(rotations.size(), twinRotations.size());
        for (std::size_t k = 0; k < rotations.size(); ++k, ++tracks) {
            EXPECT_EQ(rotations[k].x, twinRotations[k].x);
            EXPECT_EQ(rotations[k].y, twinRotations[k].y);
            EXPECT_EQ(rotations[k].z, twinRotations[k].z);
            EXPECT_EQ(rotations[k].w, twinRotations[k].w);
        }
    }
    // Hips' positions and rotations, Chest's and Leg's rotations, two frames each.
    EXPECT_EQ(tracks, 8);
}

TEST_F(AnimationLoad, WholeFramesBeyondTheAnnouncedOnesAreLeftOutWithAWarning)
{
    const struct {
        const char* frames;
        unsigned announced;
        const char* warning;
    } cases[] = {
        { "Frames: 1", 1,
            "BVH motion block holds 2 frames where its \"Frames:\" line announces 1; surplus frames left out: 1" },
        { "Frames: 0", 0,
            "BVH motion block holds 2 frames where its \"Frames:\" line announces 0; surplus frames left out: 2" },
    };
    for (const auto& c : cases) {
        Animation animation;
        ASSERT_TRUE(Load(animation, Replace(kStandardBVH, "Frames: 2", c.frames))) << c.frames;
        ASSERT_EQ(animation.GetWarnings().size(), 1u) << c.frames;
        EXPECT_EQ(animation.GetWarnings()[0], c.warning);
        EXPECT_NE(m_Out.find(std::string("Warning: ") + c.warning), std::string::npos) << m_Out;
        EXPECT_EQ(animation.GetNbFrames(), c.announced);
        std::vector<Real3> positions;
        ASSERT_TRUE(animation.GetPositions(FindJoint(animation, "Hips"), positions));
        ASSERT_EQ(positions.size(), c.announced);
        if (c.announced == 1) {
            EXPECT_EQ(positions[0], Real3(0.01, 0.02, 0.03));
        }
    }
    Animation exact;
    ASSERT_TRUE(Load(exact, kStandardBVH));
    EXPECT_TRUE(exact.GetWarnings().empty());
}

TEST_F(AnimationLoad, MotionValueThatIsNotFiniteIsRefusedWithItsLine)
{
    const std::string text = kStandardBVH;
    const int lastLine = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    for (const char* value : { "1e400", "-1e400", "1e999999" }) {
        Animation animation;
        EXPECT_FALSE(Load(animation, Replace(text, "81 91\n", std::string("81 ") + value + "\n"))) << value;
        EXPECT_NE(m_Out.find("BVH motion value on line " + std::to_string(lastLine) + " is not a finite number"),
            std::string::npos)
            << value << ": " << m_Out;
        EXPECT_EQ(animation.GetSkeleton(), nullptr);
    }
    // Below the smallest double is not infinite: it reads as zero, as before.
    Animation tiny;
    EXPECT_TRUE(Load(tiny, Replace(text, "81 91\n", "81 1e-400\n")));
}

TEST_F(AnimationLoad, FramesPerSecondRoundsTheFrameTime)
{
    const struct {
        const char* frameTime;
        long long fps;
    } cases[] = { { "0.0333333333333", 30 }, { "0.0333", 30 }, { "0.04", 25 }, { "0.0166667", 60 }, { "2", 1 } };
    for (const auto& c : cases) {
        Animation animation;
        ASSERT_TRUE(Load(animation, Replace(kStandardBVH, "0.0333333", c.frameTime))) << c.frameTime;
        EXPECT_EQ(animation.GetFPS(), c.fps) << c.frameTime;
    }
}

TEST_F(AnimationLoad, HTRReadsHeaderUnitsButHasNoSkeletonToImport)
{
    Animation animation;
    EXPECT_FALSE(Load(animation, kStandardHTR, "motion.htr"));
    EXPECT_NE(m_Out.find("HTR motion has no skeleton to import"), std::string::npos) << m_Out;
    EXPECT_EQ(animation.GetLoadProblem(), "HTR motion has no skeleton to import");
    EXPECT_EQ(m_Err, "Not ported to scene::Node yet\nNot ported to scene::Node yet\n");
    ASSERT_NE(animation.GetSkeleton(), nullptr);
    EXPECT_EQ(animation.GetSkeleton()->GetName(), "HTRSkeleton");
    EXPECT_TRUE(animation.GetSkeleton()->GetJoints().empty());
    EXPECT_EQ(animation.GetNbFrames(), 2u);
    EXPECT_EQ(animation.GetFPS(), 30);
    EXPECT_EQ(animation.GetLengthScale(), 0.01);
    EXPECT_EQ(animation.GetLengthUnit(), "cm");
    EXPECT_EQ(animation.GetAngleScale(), DegToRad);
    EXPECT_EQ(animation.GetAngleUnit(), "Degrees");
}

TEST_F(AnimationLoad, HTRUnitsTable)
{
    const struct {
        const char* unit;
        double scale;
    } lengths[] = { { "m", 1.0 }, { "dm", 0.1 }, { "mm", 0.001 }, { "in", 0.0254 }, { "ft", 0.3048 } };
    for (const auto& c : lengths) {
        Animation animation;
        Load(animation,
            Replace(Replace(kStandardHTR, "CalibrationUnits cm", std::string("CalibrationUnits ") + c.unit),
                "RotationUnits Degrees", "RotationUnits Radians"),
            "motion.htr");
        EXPECT_EQ(animation.GetLengthScale(), c.scale) << c.unit;
        EXPECT_EQ(animation.GetLengthUnit(), c.unit);
        EXPECT_EQ(animation.GetAngleScale(), 1.0);
        EXPECT_EQ(animation.GetAngleUnit(), "Radians");
    }
}

TEST_F(AnimationLoad, HTRRejectsUnusableHeaders)
{
    const struct {
        const char* what;
        std::string text;
        const char* message;
    } cases[] = {
        { "zero frame rate", Replace(kStandardHTR, "DataFrameRate 30", "DataFrameRate 0.5"), "frame rate 0" },
        { "negative frame rate", Replace(kStandardHTR, "DataFrameRate 30", "DataFrameRate -30"), "frame rate -30" },
        { "section beyond the segments", Replace(kStandardHTR, "[EndOfFile]", "[Spare]\n1 0 0 0 0 0 0 1\n[EndOfFile]"),
            "more frame sections than its 2 segments" },
        { "huge frame table", Replace(kStandardHTR, "NumFrames 2", "NumFrames 2000000000"), "cannot be read" },
    };
    for (const auto& c : cases) {
        Animation animation;
        EXPECT_FALSE(Load(animation, c.text, "motion.htr")) << c.what;
        EXPECT_NE(m_Out.find(c.message), std::string::npos) << c.what << ": " << m_Out;
        EXPECT_NE(animation.GetLoadProblem().find(c.message), std::string::npos) << c.what;
        EXPECT_EQ(animation.GetFPS(), 0) << c.what;
    }
}

TEST_F(AnimationLoad, TakenSkeletonOutlivesTheAnimationWithItsTracksJoints)
{
    std::unique_ptr<Skeleton> skeleton;
    std::vector<Quaternion> rotations;
    {
        Animation animation;
        ASSERT_TRUE(Load(animation, kStandardBVH));
        skeleton = animation.TakeSkeleton();
        EXPECT_EQ(animation.GetSkeleton(), nullptr);
        EXPECT_EQ(animation.TakeSkeleton(), nullptr);
        ASSERT_TRUE(skeleton);
        EXPECT_TRUE(animation.GetRotations(skeleton->GetJoints()[1], rotations));
    }
    ASSERT_EQ(skeleton->GetJoints().size(), 5u);
    EXPECT_EQ(skeleton->GetJoints()[1]->GetName(), "Chest");
    EXPECT_EQ(skeleton->GetRoot()->GetChildren().front(), skeleton->GetJoints()[0]);
    EXPECT_EQ(rotations.size(), 2u);
}
