/*
 * Checks what happens to scene commands that arrive while a file is being opened. The test saves a
 * character scene and notes a few values, then hooks the progress signal so that a batch of
 * commands is queued part way through reopening that file. Replies collect in a vector during the
 * open and are compared with the expected steps afterwards, followed by the scene values and the
 * user reports.
 */
#include "command/CheckedMutex.h"
#include "command/Scene.h"
#include "jsengine/bus/GlobalSignals.h"
#include "scene/NodeType.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"
#include "support/JsonCommands.h"
#include "support/TestEnvironment.h"

#include <QObject>
#include <QTimer>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace velk::jsonengine::suspended_open_commands_test {

using test::json::Send;
using test::json::Step;
namespace T = velk::scene::NodeTypes;

using SuspendedOpenCommandsTest = velk::test::CommandHarness;

// While an open waits in a progress step the event loop runs, and changing commands arriving then are refused
// whole: a failed reply that says why, the user told once, and the opened scene is the file's. A query answers.
TEST_F(SuspendedOpenCommandsTest, CommandsArrivingDuringAnOpenAreRefusedWholeAndQueriesAnswer)
{
    ImportCharacter();
    const std::string path = command::Scene::Save(velk::test::MakeTempDir("suspended-open") + "/busy.qnvr");
    ASSERT_FALSE(path.empty());
    const double fps = TimeValue("FPS");
    const double frame = TimeValue("CurrentFrame");
    const auto sketchWidth = [this] {
        const std::string sketch = command::Scene::GetDefaultSketchSettings();
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        double width = 0.0;
        m_Graph->GetAttributeValue(sketch, "SketchWidth", width);
        return width;
    };
    const double width = sketchWidth();

    const std::string refused = "This action was ignored because a file is being read or written.";
    // The last step must stay the query: the comparison loop leaves it out, and its empty response
    // is never checked.
    const std::vector<Step> arriving = {
        { "setCurrentFrame", { { "currentFrame", "7" } }, refused, false },
        { "setFPS", { { "fps", "30" } }, refused, false },
        { "setSketchWidth", { { "width", "9" } }, refused, false },
        { "toggleTwist", { { "checked", "true" } }, refused, false },
        { "keySelected", {}, refused, false },
        { "undo", {}, refused, false },
        { "getNumIKMaxIters", {}, "", true },
    };
    std::vector<test::json::Reply> replies;
    // Declared after the replies, so it is destroyed first and its connection ends before the
    // vector goes.
    QObject receiver;
    QObject::connect(jsengine::GlobalSignals::GetInstance(), &jsengine::GlobalSignals::progressChanged, &receiver,
        [&](double percent, const QString&) {
            if (percent == 55.0) {
                // A zero timer runs the batch from the event loop, not inside the signal handler,
                // so the commands arrive as separate events.
                QTimer::singleShot(0, [&] {
                    for (const Step& step : arriving) {
                        replies.push_back(Send("scene", step.command, step.parameters));
                    }
                });
            }
        });
    m_Bus->Clear();
    ASSERT_EQ("true", command::Scene::OpenFile(path));
    // Seven replies also prove that the batch ran exactly once, and make the indexing below valid.
    ASSERT_EQ(arriving.size(), replies.size());
    for (std::size_t i = 0; i + 1 < arriving.size(); ++i) {
        SCOPED_TRACE(arriving[i].command);
        EXPECT_EQ(arriving[i].response, replies[i].response);
        EXPECT_EQ(arriving[i].succeeded, replies[i].succeeded);
    }
    EXPECT_TRUE(replies.back().succeeded);
    // Six commands are refused, yet only one report is expected.
    EXPECT_EQ(1, m_Bus->CountReports("a file is being read or written"));
    EXPECT_EQ(fps, TimeValue("FPS"));
    EXPECT_EQ(frame, TimeValue("CurrentFrame"));
    EXPECT_EQ(width, sketchWidth());
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    // A keySelected that got through would have left rotation curves here.
    EXPECT_TRUE(m_Graph->GetNodesOfType(T::ExpMapAnimCurve).empty());
}

} // namespace velk::jsonengine::suspended_open_commands_test
