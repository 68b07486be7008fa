#pragma once

// The bridge on a real QQmlApplicationEngine: the host is created and the context properties are published
// once per process (the host is destroyed after the last test); each test starts on the harness's fresh scene with two
// small characters, and the outliner rebuilt for it.

#include "support/CommandHarness.h"
#include "support/DesktopRecorder.h"
#include "support/LogFileLines.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <string>
#include <vector>

class QQmlApplicationEngine;

namespace velk::jsengine {
class JSEngine;
}

namespace velk::test {

class BridgeFixture : public CharacterSceneHarness {
public:
    // Deletes the QML engine and the host; the program's last step, after every test.
    static void DestroyHost();

protected:
    void SetUp() override;

    // Evaluates a QML expression in the root context, as a binding of the interface would.
    static QVariant Qml(const QString& expression);
    // Evaluates a QML expression with "w" naming the wrapper, as the wrapper's own QML would.
    static QVariant Call(QObject* wrapper, const QString& expression);
    // The commands that a QML expression sent through the host, in order, each as the description the log
    // gives it ("scene.undo ", "scene.setFPS fps:24 "); scripts run by the expression are not commands.
    static QStringList SentBy(const QString& expression, QVariant* result = nullptr);
    static QStringList SentBy(QObject* wrapper, const QString& expression);
    // The commands among the log lines written since the mark, as SentBy gives them.
    static QStringList CommandsSince(qint64 mark);
    // The uuid of the node with that name (the first one), or empty.
    static std::string UuidOf(const std::string& name);

    static QQmlApplicationEngine* sQml;
    static jsengine::JSEngine* sHost;
    // What GetInstance reported before the host existed.
    static std::vector<std::string> sEarlyFatals;
};

} // namespace velk::test
