/*
 * Builds the JSON packets sent to streaming peers and takes apart those received. Outgoing packets
 * share TypedPacket and Compact; incoming lines are cut by SplitPacketLine, and joint values are
 * checked by ReadJointValues. Translations are divided by the import scaling on the way out and
 * multiplied by it on the way in. The functions keep no state between calls.
 */
#include "importexport/streaming/StreamingProtocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>

namespace velk::importexport::streaming {

namespace {

constexpr int kLogPacketBytes = 256;
// Below this norm a quaternion has no direction to normalise to.
constexpr double kZeroQuaternionNorm = 1e-5;

// Compact JSON holds no raw line break, and none is added here, so the packet ends at its closing
// brace.
QByteArray Compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QJsonObject TypedPacket(const char* type, const QJsonArray& joints)
{
    QJsonObject packet;
    packet.insert(QStringLiteral("Type"), QString::fromLatin1(type));
    packet.insert(QStringLiteral("Joints"), joints);
    return packet;
}

// False when the value is not an array of `count` finite numbers.
bool ReadNumbers(const QJsonValue& value, int count, double* out)
{
    if (!value.isArray() || value.toArray().size() != count) {
        return false;
    }
    const QJsonArray array = value.toArray();
    for (int i = 0; i < count; ++i) {
        // Numbers written as strings are refused too, since isDouble looks at the JSON type and
        // converts nothing.
        if (!array.at(i).isDouble() || !std::isfinite(array.at(i).toDouble())) {
            return false;
        }
        out[i] = array.at(i).toDouble();
    }
    return true;
}

bool IsAbsent(const QJsonValue& value)
{
    return value.isUndefined() || value.isNull();
}

} // namespace

QByteArray MakeHierarchyPacket(const std::vector<std::string>& names)
{
    QJsonArray joints;
    for (const std::string& name : names) {
        joints.append(QString::fromStdString(name));
    }
    return Compact(TypedPacket("Hierarchy", joints));
}

QByteArray MakeJointsUuidsPacket(const std::vector<std::pair<std::string, std::string>>& namesAndUuids)
{
    QJsonArray joints;
    for (const auto& [name, uuid] : namesAndUuids) {
        // One object per joint rather than one for all: joints with the same name stay separate
        // and the order of the list is kept.
        QJsonObject entry;
        entry.insert(QString::fromStdString(name), QString::fromStdString(uuid));
        joints.append(entry);
    }
    return Compact(TypedPacket("JointsUuids", joints));
}

QByteArray MakeJointsStreamPacket(const std::vector<JointEntry>& joints, double importScaling)
{
    constexpr int kSixDoFs = 7;
    // A scaling of 0 is treated as 1 to avoid dividing by zero. With a scaling of 2, a translation
    // of 10 is sent as 5, and ReadJointValues turns 5 back into 10.
    const double divisor = importScaling == 0.0 ? 1.0 : importScaling;
    QJsonArray entries;
    for (const JointEntry& joint : joints) {
        QJsonObject entry;
        entry.insert(QStringLiteral("Name"), QString::fromStdString(joint.name));
        entry.insert(QStringLiteral("Anatom"), joint.anatomicalType);
        const maths::Quaternion& r = joint.rotation;
        entry.insert(QStringLiteral("R"), QJsonArray { r.x, r.y, r.z, r.w });
        if (joint.anatomicalType == kSixDoFs) {
            const maths::Real3 t = joint.translation / divisor;
            entry.insert(QStringLiteral("T"), QJsonArray { t.x, t.y, t.z });
        }
        entries.append(entry);
    }
    return Compact(TypedPacket("JointsStream", entries));
}

// Reads joints up to and including the first invalid one; those after it are not looked at.
// Leaving out R or T is allowed and does not make a joint invalid.
ReceivedJoints ReadJointValues(const QJsonObject& packet, double importScaling)
{
    ReceivedJoints received;
    const QJsonArray entries = packet.value(QStringLiteral("Joints")).toArray();
    // A missing "Joints" or one that is not an array reads as an empty array, so it counts as
    // having no joints.
    received.hasJoints = !entries.isEmpty();
    for (const QJsonValue& value : entries) {
        const QJsonObject entry = value.toObject();
        ReceivedJoint joint;
        joint.name = entry.value(QStringLiteral("Name")).toString().toStdString();
        joint.anatomicalType = entry.value(QStringLiteral("AnatomicalType")).toInt(0);
        const QJsonValue r = entry.value(QStringLiteral("R"));
        if (!IsAbsent(r)) {
            double q[4];
            joint.rotationGiven = true;
            joint.valid = ReadNumbers(r, 4, q);
            if (joint.valid) {
                joint.rotation = maths::Quaternion(q[0], q[1], q[2], q[3]);
                // Four finite numbers are not enough: 0, 0, 0, 0 has norm 0 and is refused. The
                // quaternion is not normalised here.
                joint.valid = joint.rotation.Norm() >= kZeroQuaternionNorm;
            }
        }
        const QJsonValue t = entry.value(QStringLiteral("T"));
        if (joint.valid && !IsAbsent(t)) {
            double v[3];
            joint.valid = ReadNumbers(t, 3, v);
            joint.translation = maths::Real3(v[0], v[1], v[2]) * importScaling;
            // Checked again after scaling, because finite numbers can overflow: 1e300 times a
            // scaling of 1e10 is infinite.
            joint.valid = joint.valid && std::isfinite(joint.translation.x) && std::isfinite(joint.translation.y)
                && std::isfinite(joint.translation.z);
        }
        // The invalid joint is kept as the last entry, so the receiver of the list can see where
        // it stopped.
        received.joints.push_back(joint);
        if (!joint.valid) {
            break;
        }
    }
    return received;
}

// A line beginning with "{" is one packet as it stands. One beginning with "[" is cut after each
// "]" and loses its brackets: [A][B] followed by a line end gives A, B and the line end as a third
// piece. Other lines give no packets.
std::vector<QByteArray> SplitPacketLine(const QByteArray& line)
{
    std::vector<QByteArray> packets;
    if (line.startsWith('{')) {
        packets.push_back(line);
    } else if (line.startsWith('[')) {
        int from = 0;
        for (int close = line.indexOf(']'); close >= 0; close = line.indexOf(']', from)) {
            QByteArray packet = line.mid(from, close + 1 - from);
            packet.replace('[', QByteArray()).replace(']', QByteArray());
            packets.push_back(packet);
            from = close + 1;
        }
        if (from < line.size()) {
            packets.push_back(line.mid(from));
        }
    }
    return packets;
}

// Only the object "scene" has such commands, and the comparison is case-sensitive.
bool IsLocalOnlyCommand(const QString& object, const QString& command)
{
    static const char* const kLocalOnly[]
        = { "createNew", "openFile", "mergeFile", "importFile", "save", "exportAnimation", "saveState", "loadState" };
    if (object != QLatin1String("scene")) {
        return false;
    }
    for (const char* name : kLocalOnly) {
        if (command == QLatin1String(name)) {
            return true;
        }
    }
    return false;
}

QString ShortPacketText(const QByteArray& packet)
{
    // The cut counts bytes, so it can split a multi-byte character; fromUtf8 then puts a
    // replacement character at the end.
    return QString::fromUtf8(packet.left(kLogPacketBytes));
}

} // namespace velk::importexport::streaming
