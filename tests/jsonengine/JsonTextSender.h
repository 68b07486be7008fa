#pragma once

// Commands sent as the JSON window sends them: one JSON text through ExecuteJsonText, the reply read back from
// the status record.

#include "jsonengine/JsonEngine.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace velk::jsonengine::jsontext {

using Keys = std::vector<std::pair<std::string, std::string>>;

struct Answer {
    std::string response;
    bool succeeded = false;
    std::string object;
    std::string command;
    // The whole reply, for traces.
    std::string reply;
};

inline std::string CommandText(const std::string& object, const std::string& command, const Keys& keys)
{
    QJsonObject parameters;
    for (const auto& [key, value] : keys) {
        parameters.insert(QString::fromStdString(key), QString::fromStdString(value));
    }
    QJsonObject text;
    text.insert(QStringLiteral("object"), QString::fromStdString(object));
    text.insert(QStringLiteral("command"), QString::fromStdString(command));
    text.insert(QStringLiteral("parameters"), parameters);
    return QJsonDocument(text).toJson(QJsonDocument::Compact).toStdString();
}

inline Answer Send(const std::string& object, const std::string& command, const Keys& keys = {})
{
    ExecutionStatus status;
    Answer answer;
    answer.response = ExecuteJsonText(QString::fromStdString(CommandText(object, command, keys)), status).toStdString();
    answer.reply = status.text.toStdString();
    const QJsonObject reply = QJsonDocument::fromJson(status.text.toUtf8()).object();
    answer.succeeded = reply.value(QStringLiteral("succeeded")).toBool();
    answer.object = reply.value(QStringLiteral("object")).toString().toStdString();
    answer.command = reply.value(QStringLiteral("command")).toString().toStdString();
    return answer;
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

} // namespace velk::jsonengine::jsontext
