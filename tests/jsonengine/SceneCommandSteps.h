#pragma once

// Scene commands sent as JSON text, the way the script window and the streaming peers send them, and a table
// of steps each checked against the reply it must get.

#include "jsonengine/JsonCommandTable.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace velk::jsonengine::steps {

using KeyValues = std::vector<std::pair<const char*, const char*>>;

// What came back for one command text.
struct SceneReply {
    std::string response;
    bool succeeded = false;
    std::string object;
    std::string command;
};

inline SceneReply SendScene(const char* command, const KeyValues& parameters = {})
{
    commandtable::Texts texts;
    for (const auto& [key, value] : parameters) {
        texts[key] = value;
    }
    const commandtable::Reply reply = commandtable::Send("scene", command, texts);
    return { reply.response, reply.succeeded, reply.object, reply.command };
}

// One command and the reply it must get.
struct Step {
    const char* command;
    KeyValues parameters;
    const char* response;
    bool succeeded;
};

// Sends the steps in order; each must answer its response and success under its own name.
inline void RunSteps(const std::vector<Step>& steps)
{
    for (const Step& step : steps) {
        const SceneReply reply = SendScene(step.command, step.parameters);
        SCOPED_TRACE(std::string(step.command) + " -> " + reply.response);
        EXPECT_EQ(step.response, reply.response);
        EXPECT_EQ(step.succeeded, reply.succeeded);
        EXPECT_EQ("scene", reply.object);
        EXPECT_EQ(step.command, reply.command);
    }
}

} // namespace velk::jsonengine::steps
