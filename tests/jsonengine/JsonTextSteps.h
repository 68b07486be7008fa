#pragma once

// Commands sent as JSON text through the text entry point, as the script window and the streaming peers send
// them, on the harness's scene with two characters ("Hips" ... and "B_Hips" ..., each under its own IK
// manager), or one when the fixture says so. A failed reply must leave
// the scene as it was: no node made or removed, the selection unchanged, nothing announced.

#include "command/CheckedMutex.h"
#include "command/Scene.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"
#include "support/JsonCommands.h"
#include "support/LockedValues.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace velk::jsonengine::jsontext {

using Keys = test::json::Keys;
using List = std::vector<std::string>;
using Reply = test::json::Reply;
using Step = test::json::Step;

class JsonTextHarness : public test::LockedValues<test::CommandHarness> {
protected:
    explicit JsonTextHarness(int characters = 2)
        : m_Characters(characters)
    {
    }

    void SetUp() override
    {
        CommandHarness::SetUp();
        ImportCharacter();
        if (m_Characters > 1) {
            ImportCharacter("B_");
        }
        m_Bus->Clear();
    }

    // No input of these tests may reach a fatal check.
    void TearDown() override
    {
        EXPECT_TRUE(test::FatalCapture::Messages().empty());
        CommandHarness::TearDown();
    }

    static Reply Send(const std::string& object, const std::string& command, const Keys& parameters = {})
    {
        return test::json::Send(object, command, parameters);
    }

    // Sends the steps in order; each must get its reply under its own names, and a failed one changes nothing.
    void Run(const std::string& object, const std::vector<Step>& steps)
    {
        for (const Step& step : steps) {
            SCOPED_TRACE(object + "." + step.command + " -> " + step.response);
            const List nodes = Nodes();
            const List selected = Selected();
            const std::size_t events = m_Bus->Signals().size();
            test::json::ExpectStep(object, step);
            if (!step.succeeded) {
                EXPECT_EQ(nodes, Nodes());
                EXPECT_EQ(selected, Selected());
                EXPECT_EQ(events, m_Bus->Signals().size());
            }
        }
    }

    static std::string J(const std::string& name) { return command::Scene::GetJointByName(name); }
    static List Selected() { return command::Scene::GetSelectedNodes(0); }
    static List Nodes()
    {
        List nodes = command::Scene::GetNodes();
        std::sort(nodes.begin(), nodes.end());
        return nodes;
    }
    // The nodes of `after` that `before` lacks.
    static List Added(const List& before, const List& after)
    {
        List added;
        std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
        return added;
    }

    std::string TypeOf(const std::string& uuid) const
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        const scenegraph::SGBaseNode* node = m_Graph->GetNode(uuid);
        return node != nullptr ? node->GetTypeName() : std::string();
    }

    List ConnectedNodes(const std::string& uuid, const char* input, const char* output) const
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        return m_Graph->GetConnectedNodes(uuid, input, output);
    }

private:
    int m_Characters;
    test::FatalCapture m_Fatal;
};

} // namespace velk::jsonengine::jsontext
