#pragma once

// The bridge fixture with what the scene object's tests share: calls made from QML, each checked to send
// exactly its one command (BridgeFixture::SentBy).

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

    // Each call sends exactly its one command.
    static void ExpectSends(const std::vector<Sent>& table)
    {
        for (const Sent& row : table)
            EXPECT_EQ(SentBy(QString::fromUtf8(row.call)), QStringList { QString::fromUtf8(row.description) })
                << row.call;
    }
};

} // namespace velk::test
