#pragma once

// Commands sent as JSON text through the text entry point, as the JSON window and the streaming peers send
// them, and tables of steps each checked against the reply it must get: the response text, the success flag,
// and the object word and command name every reply repeats. Link velk_jsonengine.

#include "jsonengine/JsonEngine.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace velk::test::json {

using Keys = std::map<std::string, std::string>;

struct Reply {
    bool executed = false;
    bool succeeded = false;
    std::string object;
    std::string command;
    std::string response;
    // The whole compact reply, as the status record holds it.
    std::string text;
};

// The command text as the JSON window would type it: every parameter a JSON string.
inline std::string CommandText(const std::string& object, const std::string& command, const Keys& parameters)
{
    QJsonObject given;
    for (const auto& [key, value] : parameters) {
        given.insert(QString::fromStdString(key), QString::fromStdString(value));
    }
    QJsonObject text;
    text.insert(QStringLiteral("object"), QString::fromStdString(object));
    text.insert(QStringLiteral("command"), QString::fromStdString(command));
    text.insert(QStringLiteral("parameters"), given);
    return QJsonDocument(text).toJson(QJsonDocument::Compact).toStdString();
}

inline Reply SendText(const std::string& text)
{
    jsonengine::ExecutionStatus status;
    const QString response = jsonengine::ExecuteJsonText(QString::fromStdString(text), status);
    const QJsonObject reply = QJsonDocument::fromJson(status.text.toUtf8()).object();
    Reply answer;
    answer.executed = status.level == 1;
    answer.succeeded = reply.value(QStringLiteral("succeeded")).toBool();
    answer.object = reply.value(QStringLiteral("object")).toString().toStdString();
    answer.command = reply.value(QStringLiteral("command")).toString().toStdString();
    answer.response = response.toStdString();
    answer.text = status.text.toStdString();
    EXPECT_EQ(answer.response, reply.value(QStringLiteral("response")).toString().toStdString());
    return answer;
}

inline Reply Send(const std::string& object, const std::string& command, const Keys& parameters = {})
{
    return SendText(CommandText(object, command, parameters));
}

// One command with its parameters and the reply it must get.
struct Step {
    std::string command;
    Keys parameters;
    std::string response;
    bool succeeded = true;
};

// Sends one step under the object word; it must answer its own response and success under the object word
// and command name it was sent with. Returns the reply for further checks.
inline Reply ExpectStep(const std::string& object, const Step& step)
{
    const std::string text = CommandText(object, step.command, step.parameters);
    SCOPED_TRACE(text);
    const Reply reply = SendText(text);
    EXPECT_TRUE(reply.executed);
    EXPECT_EQ(step.response, reply.response);
    EXPECT_EQ(step.succeeded, reply.succeeded);
    EXPECT_EQ(object, reply.object);
    EXPECT_EQ(step.command, reply.command);
    return reply;
}

// Sends the steps in order under one object word ("scene" when none is given), each checked by ExpectStep.
inline void RunSteps(const std::string& object, const std::vector<Step>& steps)
{
    for (const Step& step : steps) {
        ExpectStep(object, step);
    }
}

inline void RunSteps(const std::vector<Step>& steps)
{
    RunSteps("scene", steps);
}

// A uuid list response ("[a,b]") as the bridge reads it: brackets dropped, split at the commas, empty pieces
// skipped. The order is not defined, so lists are compared as sets.
inline std::multiset<std::string> UuidSet(const std::string& list)
{
    std::multiset<std::string> uuids;
    if (list.size() < 2 || list.front() != '[' || list.back() != ']') {
        uuids.insert("<not a list: " + list + ">");
        return uuids;
    }
    std::string piece;
    for (const char c : list.substr(1, list.size() - 2)) {
        if (c == ',') {
            if (!piece.empty()) {
                uuids.insert(piece);
            }
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.empty()) {
        uuids.insert(piece);
    }
    return uuids;
}

inline std::multiset<std::string> UuidSet(const std::vector<std::string>& uuids)
{
    return std::multiset<std::string>(uuids.begin(), uuids.end());
}

} // namespace velk::test::json
