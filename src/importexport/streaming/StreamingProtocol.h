#pragma once

#include "maths/Quaternion.h"
#include "maths/Real3.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class QJsonObject;

namespace velk::importexport {

// What travels between the streaming server and its peers: the packets the server writes, and the reading of
// the packets a peer sends. Packets are compact JSON objects named by their "Type".
namespace streaming {

// The port the server listens on unless the environment names another (StreamingServer::kPortVariable).
constexpr std::uint16_t kDefaultPort = 16094;

// The acknowledgement codes that receiverDone carries.
constexpr int kAckHierarchy = 0;
constexpr int kAckHierarchyInitialized = 1;
constexpr int kAckJointsStream = 3;
constexpr int kAckJointsUuids = 7;

// A joint as the server sends it; the anatomical type 7 (six degrees of freedom) also carries a translation.
struct JointEntry {
    std::string name;
    int anatomicalType = 0;
    maths::Quaternion rotation;
    maths::Real3 translation;
};

QByteArray MakeHierarchyPacket(const std::vector<std::string>& names);
// One {name: uuid} object per joint, in the order given.
QByteArray MakeJointsUuidsPacket(const std::vector<std::pair<std::string, std::string>>& namesAndUuids);
// Translations are divided by the import scaling, unless it is 0.
QByteArray MakeJointsStreamPacket(const std::vector<JointEntry>& joints, double importScaling);

// A joint value sent by a peer. A joint whose "R" or "T" is present but malformed ends the batch: `valid` is
// false on it and nothing follows it.
struct ReceivedJoint {
    std::string name;
    int anatomicalType = 0;
    maths::Quaternion rotation;
    maths::Real3 translation;
    bool rotationGiven = false;
    bool valid = true;
};

struct ReceivedJoints {
    bool hasJoints = false;
    std::vector<ReceivedJoint> joints;
};

// Reads the "Joints" of a peer's "JointsStream"; translations are multiplied by the import scaling.
ReceivedJoints ReadJointValues(const QJsonObject& packet, double importScaling);

// The packets of one complete line, as the peer framed them: a "{" line is one packet, a "[" line holds
// bracketed packets (the first "]" ends each; what follows the last one is one more packet), any other line
// holds none.
std::vector<QByteArray> SplitPacketLine(const QByteArray& line);

// Commands a peer may run only from this machine: they replace, write or export the scene or the user's
// sketch state.
bool IsLocalOnlyCommand(const QString& object, const QString& command);

// Packet text for a log line, cut to 256 bytes.
QString ShortPacketText(const QByteArray& packet);

} // namespace streaming

} // namespace velk::importexport
