#pragma once

// Commands sent as JSON text through the text entry point, as the JSON window and the streaming peers send
// them, with a table of expected replies: the response text, the success flag, and the object word and command
// name every reply repeats.

#include "jsonengine/JsonEngine.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace velk::jsonengine::commandtable {

using Texts = std::map<std::string, std::string>;

struct Reply {
    bool executed = false;
    bool succeeded = false;
    std::string object;
    std::string command;
    std::string response;
};

// The command text as the JSON window would type it: every parameter a JSON string.
inline std::string CommandText(const std::string& object, const std::string& command, const Texts& parameters)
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
    ExecutionStatus status;
    const QString response = ExecuteJsonText(QString::fromStdString(text), status);
    const QJsonObject reply = QJsonDocument::fromJson(status.text.toUtf8()).object();
    Reply answer;
    answer.executed = status.level == 1;
    answer.succeeded = reply.value(QStringLiteral("succeeded")).toBool();
    answer.object = reply.value(QStringLiteral("object")).toString().toStdString();
    answer.command = reply.value(QStringLiteral("command")).toString().toStdString();
    answer.response = response.toStdString();
    EXPECT_EQ(answer.response, reply.value(QStringLiteral("response")).toString().toStdString());
    return answer;
}

inline Reply Send(const std::string& object, const std::string& command, const Texts& parameters = {})
{
    return SendText(CommandText(object, command, parameters));
}

// One row: a command with its parameters and the reply it must get.
struct Row {
    std::string command;
    Texts parameters;
    std::string response;
    bool succeeded;
};

// Sends the rows in order under one object word; each must answer its own response and success under the
// object word and command name it was sent with.
inline void RunRows(const std::string& object, const std::vector<Row>& rows)
{
    for (const Row& row : rows) {
        const std::string text = CommandText(object, row.command, row.parameters);
        SCOPED_TRACE(text);
        const Reply reply = SendText(text);
        EXPECT_TRUE(reply.executed);
        EXPECT_EQ(row.response, reply.response);
        EXPECT_EQ(row.succeeded, reply.succeeded);
        EXPECT_EQ(object, reply.object);
        EXPECT_EQ(row.command, reply.command);
    }
}

} // namespace velk::jsonengine::commandtable
