#pragma once

// Commands sent as the JSON window sends them: one JSON text through ExecuteJsonText, the reply read back from
// the status record.

#include "jsonengine/JsonCommandTable.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace velk::jsonengine::jsonsender {

using Keys = std::vector<std::pair<std::string, std::string>>;

struct Answer {
    std::string response;
    bool succeeded = false;
    std::string object;
    std::string command;
    // The whole reply, for traces.
    std::string reply;
};

inline commandtable::Texts AsTexts(const Keys& keys)
{
    return commandtable::Texts(keys.begin(), keys.end());
}

inline std::string CommandText(const std::string& object, const std::string& command, const Keys& keys)
{
    return commandtable::CommandText(object, command, AsTexts(keys));
}

inline Answer Send(const std::string& object, const std::string& command, const Keys& keys = {})
{
    const commandtable::Reply reply = commandtable::Send(object, command, AsTexts(keys));
    return { reply.response, reply.succeeded, reply.object, reply.command, reply.text };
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

} // namespace velk::jsonengine::jsonsender
