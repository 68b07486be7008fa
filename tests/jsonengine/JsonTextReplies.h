#pragma once

// Commands sent as JSON text, the way the script window and the streaming peers send them, and tables of
// expected replies.

#include "jsonengine/JsonCommandTable.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace velk::jsonengine::jsonreplies {

using Keys = std::vector<std::pair<std::string, std::string>>;

struct Reply {
    std::string response;
    bool succeeded = false;
    std::string object;
    std::string command;
};

// Sends {"object": object, "command": command, "parameters": keys} through ExecuteJsonText.
inline Reply Send(const std::string& command, const Keys& keys = {}, const std::string& object = "scene")
{
    const commandtable::Reply reply
        = commandtable::Send(object, command, commandtable::Texts(keys.begin(), keys.end()));
    return { reply.response, reply.succeeded, reply.object, reply.command };
}

// One command and the reply it must get.
struct Step {
    std::string command;
    Keys keys;
    std::string response;
    bool succeeded = true;
};

// Sends the steps in order; each must answer its response and success under its own object word and name.
inline void RunSteps(const std::vector<Step>& steps, const std::string& object = "scene")
{
    for (const Step& step : steps) {
        const Reply reply = Send(step.command, step.keys, object);
        SCOPED_TRACE(step.command + " -> " + reply.response);
        EXPECT_EQ(step.response, reply.response);
        EXPECT_EQ(step.succeeded, reply.succeeded);
        EXPECT_EQ(object, reply.object);
        EXPECT_EQ(step.command, reply.command);
    }
}

} // namespace velk::jsonengine::jsonreplies
