/*
 * Checks how the outcome of a command decides what follows it. A callable run by
 * CommandRunner::Change sets a CommandStatus, and the SignalRule values in a FollowUp are matched
 * against it to choose the steps that run. The first test covers that matching alone, as a table;
 * the others run whole commands on the harness and compare the signals recorded by the bus, order
 * included.
 */
#include "command/CommandStatus.h"
#include "command/CheckedMutex.h"
#include "command/CommandRunner.h"
#include "command/Scene.h"
#include "jsengine/bus/GlobalSignals.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velk::command {
namespace {

TEST(SignalRules, EachRuleEmitsForItsStatusesOnly)
{
    struct Case {
        SignalRule rule;
        const char* emitting; // one character per status 0..4: 'x' emits
    };
    // The position in the string is the status: "x.xx." emits for 0, 2 and 3. A further status
    // would need another character in each string and a higher loop bound.
    const Case cases[] = {
        { SignalRule::Never, "....." },
        { SignalRule::OnChange, "x...." },
        { SignalRule::OnChangeOrAdjustment, "x.xx." },
        { SignalRule::OnAnyOutcome, "xxxx." },
        { SignalRule::CurrentFrame, "x.x.." },
        { SignalRule::Always, "xxxxx" },
    };
    for (const Case& c : cases) {
        for (CommandStatus status = 0; status <= 4; ++status) {
            EXPECT_EQ(ShouldEmit(c.rule, status), c.emitting[status] == 'x')
                << "rule " << static_cast<int>(c.rule) << ", status " << status;
        }
    }
}

using CommandRunnerTest = test::CommandHarness;

// The follow-up steps run after the mutex is released, in the order version, signal, redraw.
TEST_F(CommandRunnerTest, FollowUpRunsOutsideTheMutexInOrder)
{
    const FollowUp followUp { false, SignalRule::OnChange, SignalRule::OnChange, SignalRule::OnChange };
    // Starts as true, so the test also fails if the signal step never runs.
    bool heldDuringSignal = true;
    const double result = CommandRunner::Change(
        followUp,
        [](CommandStatus& status) {
            EXPECT_TRUE(gSceneMutex.IsHeldByCurrentThread());
            // Stands for the change: the version then announces it.
            scenegraph::SceneGraph::GetInstance()->NoteDocumentChange(nullptr);
            status = status::Changed;
            return 7.0;
        },
        [] { return 0.0; },
        [&heldDuringSignal] {
            heldDuringSignal = gSceneMutex.IsHeldByCurrentThread();
            emit jsengine::GlobalSignals::GetInstance()->timelineFPSChanged();
        });
    // The value comes from the callable that made the change, not from the one returning 0.0.
    EXPECT_EQ(result, 7.0);
    EXPECT_FALSE(heldDuringSignal);
    EXPECT_EQ(
        m_Bus->Signals(), (std::vector<std::string> { "sceneModified", "timelineFPSChanged", "glViewportChanged" }));
}

TEST_F(CommandRunnerTest, StatusDecidesWhichFollowUpStepsRun)
{
    struct Case {
        CommandStatus status;
        std::vector<std::string> expected;
    };
    // The versioned pattern: version on change; signal and redraw on change or adjustment.
    const FollowUp followUp = pattern::Versioned;
    const Case cases[] = {
        { status::Changed, { "sceneModified", "timelineFPSChanged", "glViewportChanged" } },
        { status::Unchanged, {} },
        { status::Rejected, { "timelineFPSChanged", "glViewportChanged" } },
        { status::ClampedChanged, { "timelineFPSChanged", "glViewportChanged" } },
        { status::NothingDone, {} },
    };
    for (const Case& c : cases) {
        // Renews the harness for each row, so that signals and scene changes of one status do not
        // reach the next. The calls stay balanced with those made by the test framework around the
        // body.
        TearDown();
        SetUp();
        // -1 is no status, so the check after the call proves that Change wrote its result here.
        CommandStatus seen = -1;
        CommandRunner::Change(
            followUp,
            [&c](CommandStatus& status) {
                // The status arrives preset to NothingDone, so a callable that returns without
                // setting it triggers no follow-up under this pattern.
                EXPECT_EQ(status, status::NothingDone);
                // Only a real change is noted in the document, which is why sceneModified is
                // expected in that row alone.
                if (c.status == status::Changed) {
                    scenegraph::SceneGraph::GetInstance()->NoteDocumentChange(nullptr);
                }
                status = c.status;
                return 0;
            },
            [] { return 0; }, [] { emit jsengine::GlobalSignals::GetInstance()->timelineFPSChanged(); }, &seen);
        EXPECT_EQ(seen, c.status);
        EXPECT_EQ(m_Bus->Signals(), c.expected) << "status " << c.status;
    }
}

TEST_F(CommandRunnerTest, ForceRedrawSignalsEvenWhenNothingChanged)
{
    // Lowered first, so that the flag found afterwards must have been raised by ForceRedraw.
    m_Graph->SetChanged(false);
    Scene::ForceRedraw();
    EXPECT_TRUE(m_Graph->IsChanged());
    EXPECT_EQ(m_Bus->Signals(), std::vector<std::string> { "glViewportChanged" });
}

} // namespace
} // namespace velk::command
