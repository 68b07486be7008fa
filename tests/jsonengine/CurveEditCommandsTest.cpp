#include "command/CheckedMutex.h"
#include "command/CommandRunner.h"
#include "command/CurveEditImpl.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "maths/QuatExpMap.h"
#include "maths/Quaternion.h"
#include "maths/Vec2.h"
#include "numik/NumIKOpenCL.h"
#include "scene/NodeType.h"
#include "scene/Polyline.h"
#include "scenegraph/SGNumIKManager.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"
#include "support/JsonCommands.h"
#include "support/TestEnvironment.h"

#include "KeyedElbowScene.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace velk::jsonengine::curve_edit_commands_test {

using test::json::RunSteps;
using test::json::Send;
namespace T = velk::scene::NodeTypes;

// The keyed elbow with the wrist's trail; the stroke is drawn over the trail by JSON commands alone.
class CurveEditCommandsTest : public test::keyed_elbow::KeyedElbowHarness {
protected:
    // Every rotation key of the scene: time and value by uuid.
    std::map<std::string, std::pair<double, maths::Real3>> Keys() const
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        std::map<std::string, std::pair<double, maths::Real3>> keys;
        for (const std::string& key : m_Graph->GetNodesOfType(T::ExpMapKey)) {
            double time = 0.0;
            maths::QuatExpMap rotation;
            m_Graph->GetAttributeValue(key, "KnotValue", time);
            m_Graph->GetAttributeValue(key, "ParentRotation", rotation);
            keys[key] = { time, rotation.GetExpMap() };
        }
        return keys;
    }

    static maths::Vec2 Pixel(std::size_t frame) { return test::keyed_elbow::TrailPixel(frame); }
    static std::string Text(double pixel) { return test::keyed_elbow::PixelText(pixel); }
    static test::json::Reply DrawAcrossTheTrail() { return test::keyed_elbow::DrawAcrossTheTrail(); }
    static test::json::Reply Send(const char* command, const std::string& x, const std::string& y)
    {
        return test::keyed_elbow::SendPoint(command, x, y);
    }
};

TEST_F(CurveEditCommandsTest, StrokeCommandsReadTwoIntegers)
{
    RunSteps({
        { "startCurveEdit", { { "y", "3" } }, "could not find x", false },
        { "startCurveEdit", { { "x", "3" } }, "could not find y", false },
        // The first key is read before the second is looked for.
        { "startCurveEdit", { { "x", "left" } }, "x is not a valid integer", false },
        { "addLineCurveEdit", { { "y", "3" } }, "could not find x", false },
        { "addLineCurveEdit", { { "x", "3" }, { "y", "99999999999" } }, "y is not a valid integer", false },
        { "endCurveEdit", { { "x", "3" } }, "could not find y", false },
        { "endCurveEdit", {}, "could not find x", false },
    });
    EXPECT_EQ(0, m_Bus->Count("timelineKeysChanged"));
    EXPECT_EQ(
        0u, command::CommandRunner::Query([] { return command::CurveEditImpl::GetStrokePolyline().GetPointCount(); }));
}

// The partial-curve-edit mode is the index of the interface's choice: 0 turns partial editing on.
TEST_F(CurveEditCommandsTest, PartialModeZeroTurnsPartialEditingOn)
{
    const auto partial = [] { return command::CommandRunner::Query(&command::CurveEditImpl::IsPartialCurveEdit); };
    RunSteps({ { "setPartialCurveEdit", { { "mode", "1" } }, "true", true } });
    EXPECT_FALSE(partial());
    RunSteps({ { "setPartialCurveEdit", { { "mode", "0" } }, "true", true } });
    EXPECT_TRUE(partial());
    RunSteps({
        { "setPartialCurveEdit", { { "mode", "-1" } }, "true", true },
        { "setPartialCurveEdit", { { "mode", "partial" } }, "mode is not a valid unsigned integer", false },
        { "setPartialCurveEdit", { { "partial", "0" } }, "could not find mode", false },
    });
    EXPECT_FALSE(partial());
}

// A stroke that starts and ends away from every trail is refused by the command layer: a succeeded reply
// "false", and no key changes.
TEST_F(CurveEditCommandsTest, RefusedEditAnswersFalseAndChangesNothing)
{
    const auto before = Keys();
    RunSteps({
        { "startCurveEdit", { { "x", "-4000" }, { "y", "-4000" } }, "true", true },
        { "addLineCurveEdit", { { "x", "-3990" }, { "y", "-3990" } }, "true", true },
        { "endCurveEdit", { { "x", "-3980" }, { "y", "-3980" } }, "false", true },
    });
    EXPECT_EQ(before, Keys());
    // The default multi-frame solve mode stops the edit before the solve (a status other than 1): "false" too.
    const test::json::Reply reply = DrawAcrossTheTrail();
    EXPECT_TRUE(reply.succeeded);
    EXPECT_EQ("false", reply.response);
    EXPECT_EQ(before, Keys());
    EXPECT_EQ(1, m_Bus->CountReports("multi-frame IK solve"));
}

// With the multi-frame solve on the PoCL device, the stroke rewrites the keys of the frames it covers and the
// release answers "true"; one undo takes the whole edit back.
TEST_F(CurveEditCommandsTest, EditWithTheSolverAnswersTrueAndUndoesInOneStep)
{
    setenv(numik::NumIKOpenCL::kAllowCpuVariable, "1", 1);
    numik::NumIKOpenCL::Release();
    ASSERT_EQ(1, command::Scene::SetPFIKMode(1));
    RunSteps({ { "setPartialCurveEdit", { { "mode", "0" } }, "true", true } });
    command::Scene::CreateVersion();
    const auto before = Keys();

    const test::json::Reply reply = DrawAcrossTheTrail();
    EXPECT_TRUE(reply.succeeded);
    EXPECT_EQ("true", reply.response);
    const auto after = Keys();
    EXPECT_NE(before, after);
    for (const auto& [uuid, key] : before) {
        if (key.first < 3.0 || key.first > 14.0) {
            ASSERT_EQ(1u, after.count(uuid)) << key.first;
            EXPECT_EQ(key, after.at(uuid)) << key.first;
        }
    }
    RunSteps({ { "undo", {}, "Undone", true } });
    EXPECT_EQ(before, Keys());
    numik::NumIKOpenCL::Release();
    unsetenv(numik::NumIKOpenCL::kAllowCpuVariable);
}

// A stroke is fitted with one sample per ten pixels of its length on the screen, up to a limit, and with a bounded
// amount of work, so that a long scribble (or a stroke from a view zoomed to absurd distances) does not fit for
// hours: a smooth stroke of a thousand pixels keeps its count and its fit, a scribble is fitted with the keys the
// work allows, with a Warning.
TEST_F(CurveEditCommandsTest, LongStrokesFitAtMostTheLimitOfSamples)
{
    // The samples fitted, and one per ten pixels of the stroke as fitted.
    const auto samples = [] {
        return command::CommandRunner::Query([] {
            const double pixels
                = command::SceneImpl::PolylineToScreenStroke(command::CurveEditImpl::GetStrokePolyline()).GetLength();
            return std::make_pair(
                command::CurveEditImpl::GetSampleParameters().size(), static_cast<std::size_t>(pixels / 10.0) + 2);
        });
    };
    const maths::Vec2 from = Pixel(4);
    const maths::Vec2 to = Pixel(12);
    struct Case {
        const char* what;
        int swings;
        double amplitude;
        bool limited;
    };
    const Case cases[] = {
        { "a stroke of about a thousand pixels", 3, 80.0, false },
        { "a stroke far off the screen", 4, 99999999.0, true },
    };
    for (const Case& c : cases) {
        m_Bus->Clear();
        EXPECT_EQ("true", Send("startCurveEdit", Text(from.x), Text(from.y)).response) << c.what;
        for (int i = 1; i < 2 * c.swings; ++i) {
            const double u = i / (2.0 * c.swings);
            EXPECT_EQ("true",
                Send("addLineCurveEdit", Text(from.x + (to.x - from.x) * u),
                    Text(from.y + (to.y - from.y) * u + (i % 2 == 0 ? c.amplitude : -c.amplitude)))
                    .response)
                << c.what;
        }
        EXPECT_TRUE(Send("endCurveEdit", Text(to.x), Text(to.y)).succeeded) << c.what;
        const auto [fitted, perTenPixels] = samples();
        if (c.limited) {
            EXPECT_GT(perTenPixels, 128u) << c.what;
            EXPECT_EQ(128u, fitted) << c.what;
        } else {
            EXPECT_GT(perTenPixels, 50u) << c.what;
            EXPECT_EQ(perTenPixels, fitted) << c.what;
        }
        EXPECT_EQ(c.limited ? 1 : 0, m_Bus->CountReports("too intricate to fit closely")) << c.what;
    }
}

// Without any OpenCL platform the multi-frame mode falls back, and the edit is answered "false" with the keys
// untouched. The ICD loader reads its vendor list once per process: a fresh one.
TEST_F(CurveEditCommandsTest, WithoutOpenCLTheEditAnswersFalse)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string empty = velk::test::MakeTempDir("no-opencl-vendors");
    EXPECT_EXIT(
        {
            setenv("OCL_ICD_VENDORS", empty.c_str(), 1);
            setenv(numik::NumIKOpenCL::kAllowCpuVariable, "1", 1);
            numik::NumIKOpenCL::Release();
            const int mode = command::Scene::SetPFIKMode(1);
            const auto before = Keys();
            const test::json::Reply reply = DrawAcrossTheTrail();
            std::fprintf(stderr, "mode=%d succeeded=%d response=%s same=%d\n", mode, reply.succeeded ? 1 : 0,
                reply.response.c_str(), before == Keys() ? 1 : 0);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "mode=0 succeeded=1 response=false same=1");
}

} // namespace velk::jsonengine::curve_edit_commands_test
