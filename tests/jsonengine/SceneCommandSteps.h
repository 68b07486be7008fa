#pragma once

// Scene commands sent as JSON text, the way the script window and the streaming peers send them, and a table
// of steps each checked against the reply it must get.

#include "jsonengine/JsonEngine.h"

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
    QJsonObject values;
    for (const auto& [key, value] : parameters) {
        values.insert(QString::fromUtf8(key), QString::fromUtf8(value));
    }
    QJsonObject text;
    text.insert(QStringLiteral("object"), QStringLiteral("scene"));
    text.insert(QStringLiteral("command"), QString::fromUtf8(command));
    text.insert(QStringLiteral("parameters"), values);
    ExecutionStatus status;
    const QString response
        = ExecuteJsonText(QString::fromUtf8(QJsonDocument(text).toJson(QJsonDocument::Compact)), status);
    const QJsonObject reply = QJsonDocument::fromJson(status.text.toUtf8()).object();
    return { response.toStdString(), reply.value("succeeded").toBool(), reply.value("object").toString().toStdString(),
        reply.value("command").toString().toStdString() };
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
