#pragma once

// Two documents of the same scene compared as a user would see them: without the save date, the history's
// placeholders, and the orders that the graph's hash indexes leave undefined.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace velk::test {

// A document's compact text with the save date left empty.
inline QByteArray WithoutDate(QByteArray text)
{
    const QByteArray marker = "\"Date\":\"";
    const int date = text.indexOf(marker);
    if (date >= 0) {
        const int start = date + marker.size();
        text.remove(start, text.indexOf('"', start) - start);
    }
    return text;
}

// The document without its date, with the history's placeholders left out and nodes and connections in
// identity order, so two documents of the same scene compare equal.
inline QJsonObject NormalisedDocument(const QJsonDocument& document)
{
    QJsonObject object = document.object();
    object.remove("Date");
    // Destination sets have no order; connections of the history's placeholders name nothing in the scene.
    std::map<QString, QJsonObject> nodes;
    std::set<QString> attributeUuids;
    for (const QJsonValue& value : object.value("Nodes").toArray()) {
        QJsonObject node = value.toObject();
        if (node.isEmpty()) {
            continue;
        }
        QJsonArray attributes = node.value("attributes").toArray();
        for (int i = 0; i < attributes.size(); ++i) {
            QJsonObject attribute = attributes[i].toObject();
            attributeUuids.insert(attribute.value("uuid").toString());
            QStringList outbound;
            for (const QJsonValue& uuid : attribute.value("outboundAttributes").toArray()) {
                outbound.append(uuid.toString());
            }
            outbound.sort();
            attribute.insert("outboundAttributes", QJsonArray::fromStringList(outbound));
            attributes[i] = attribute;
        }
        node.insert("attributes", attributes);
        nodes[node.value("uuid").toString()] = node;
    }
    QJsonArray sortedNodes;
    for (const auto& entry : nodes) {
        sortedNodes.append(entry.second);
    }
    std::vector<std::pair<QString, QString>> pairs;
    for (const QJsonValue& connection : object.value("Connections").toArray()) {
        const QString source = connection.toObject().value("source").toString();
        const QString destination = connection.toObject().value("destination").toString();
        if (attributeUuids.count(source) != 0 && attributeUuids.count(destination) != 0) {
            pairs.emplace_back(source, destination);
        }
    }
    std::sort(pairs.begin(), pairs.end());
    QJsonArray sortedConnections;
    for (const auto& pair : pairs) {
        sortedConnections.append(QJsonObject { { "source", pair.first }, { "destination", pair.second } });
    }
    object.insert("Nodes", sortedNodes);
    object.insert("Connections", sortedConnections);
    object.remove("NbNodes");
    return object;
}

// Equal documents, or a failure naming the first attributes that differ.
inline void ExpectSameDocument(const QJsonObject& expected, const QJsonObject& actual)
{
    if (expected == actual) {
        return;
    }
    std::map<QString, QJsonObject> byUuid;
    for (const QJsonValue& node : expected.value("Nodes").toArray()) {
        byUuid[node.toObject().value("uuid").toString()] = node.toObject();
    }
    int reported = 0;
    for (const QJsonValue& value : actual.value("Nodes").toArray()) {
        const QJsonObject node = value.toObject();
        const QJsonObject other = byUuid[node.value("uuid").toString()];
        byUuid.erase(node.value("uuid").toString());
        if (other == node || reported > 5) {
            continue;
        }
        ++reported;
        const QJsonArray a = node.value("attributes").toArray();
        const QJsonArray b = other.value("attributes").toArray();
        std::string names;
        for (int i = 0; i < std::max(a.size(), b.size()); ++i) {
            if (a.at(i) != b.at(i)) {
                names += a.at(i).toObject().value("name").toString().toStdString() + "/"
                    + b.at(i).toObject().value("name").toString().toStdString() + " ";
            }
        }
        ADD_FAILURE() << "node " << node.value("name").toString().toStdString() << " differs: " << names;
    }
    for (const auto& entry : byUuid) {
        ADD_FAILURE() << "node missing: " << entry.second.value("name").toString().toStdString();
    }
    EXPECT_EQ(expected.value("Connections"), actual.value("Connections"));
    EXPECT_EQ(expected.value("Quenvar version"), actual.value("Quenvar version"));
    EXPECT_TRUE(expected == actual);
}

} // namespace velk::test
