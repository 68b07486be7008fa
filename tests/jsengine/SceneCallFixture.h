#pragma once

// The bridge fixture with what the scene object's tests share: calls made from QML, checked against the
// "Executing " line the host writes for the command each one sends.

#include "jsengine/BridgeFixture.h"
#include "support/LockedValues.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace velk::test {

class SceneCallFixture : public LockedValues<BridgeFixture> {
protected:
    struct Sent {
        const char* call; // a QML expression on currentScene
        const char* description; // object word, ".", command, " ", then each "key:value " by key
    };

    // The commands a QML expression sent, in order, each as its log description.
    static QStringList SentBy(const QString& call)
    {
        const qint64 mark = LogMark();
        Qml(call);
        QStringList sent;
        for (const QString& line : LogLinesSince(mark))
            if (line.startsWith(QStringLiteral("Executing ")) && !line.startsWith(QStringLiteral("Executing JS")))
                sent.append(line.mid(10));
        return sent;
    }

    // Each call sends exactly its one command.
    static void ExpectSends(const std::vector<Sent>& table)
    {
        for (const Sent& row : table)
            EXPECT_EQ(SentBy(QString::fromUtf8(row.call)), QStringList { QString::fromUtf8(row.description) })
                << row.call;
    }
};

} // namespace velk::test
