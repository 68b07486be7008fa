// The bytes a streaming peer sends, read as the server reads them: cut into lines by the line reader (the
// first input byte sets the size of the pieces the socket hands over), each line split into packets, each
// packet read as JSON and, by its type, by the joint-value reader or the local-only check. Running the commands
// of "QuenvarCommand" packets is the command_line target's.

#include "FuzzSupport.h"

#include "importexport/streaming/StreamingLineReader.h"
#include "importexport/streaming/StreamingProtocol.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtGlobal>

#include <cmath>
#include <cstdlib>

namespace {

using velk::importexport::StreamingLineReader;
namespace streaming = velk::importexport::streaming;

bool IsFinite(const velk::maths::Real3& value)
{
    return std::isfinite(value.x) && std::isfinite(value.y) && std::isfinite(value.z);
}

void ReadPacket(const QByteArray& bytes)
{
    streaming::ShortPacketText(bytes);
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject()) {
        return;
    }
    const QJsonObject packet = document.object();
    const QString type = packet.value(QStringLiteral("Type")).toString();
    if (type == QLatin1String("JointsStream")) {
        const streaming::ReceivedJoints received = streaming::ReadJointValues(packet, 0.01);
        for (std::size_t i = 0; i < received.joints.size(); ++i) {
            const streaming::ReceivedJoint& joint = received.joints[i];
            // Only the last joint of a batch may be the malformed one that ends it.
            if (!joint.valid && i + 1 != received.joints.size()) {
                std::abort();
            }
            if (joint.valid && (!IsFinite(joint.translation) || !std::isfinite(joint.rotation.Norm()))) {
                std::abort();
            }
        }
    } else if (type == QLatin1String("QuenvarCommand")) {
        streaming::IsLocalOnlyCommand(
            packet.value(QStringLiteral("object")).toString(), packet.value(QStringLiteral("command")).toString());
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    velk::fuzz::StartQuietQtApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const int piece = data[0] + 1;
    const QByteArray stream(reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1));
    StreamingLineReader reader;
    // Every line taken is the next stretch of what the peer sent.
    int taken = 0;
    for (int from = 0; from < stream.size() && !reader.HasOverflowed(); from += piece) {
        reader.Append(stream.mid(from, piece));
        QByteArray line;
        while (reader.TakeLine(line)) {
            if (line.isEmpty() || line.size() > StreamingLineReader::kMaxLineBytes
                || stream.mid(taken, line.size()) != line) {
                std::abort();
            }
            taken += line.size();
            for (const QByteArray& packet : streaming::SplitPacketLine(line)) {
                ReadPacket(packet);
            }
        }
        if (!reader.HasOverflowed() && taken + reader.HeldBytes() != std::min(from + piece, stream.size())) {
            std::abort();
        }
    }
    return 0;
}
