#include "jsengine/BridgeFixture.h"

#include "command/Node.h"
#include "command/Scene.h"
#include "command/logger/Logger.h"
#include "jsengine/JSEngine.h"
#include "jsengine/JSWrapperFenlo.h"

#include <QCoreApplication>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlExpression>

namespace velk::test {

QQmlApplicationEngine* BridgeFixture::sQml = nullptr;
jsengine::JSEngine* BridgeFixture::sHost = nullptr;
std::vector<std::string> BridgeFixture::sEarlyFatals;

namespace bridge_fixture {
// The host lives from the first bridge test to the end of the program; it goes after the last test, while the
// application object still exists, so that the leak check at exit finds nothing of it.
class HostTearDown : public ::testing::Environment {
public:
    void TearDown() override { BridgeFixture::DestroyHost(); }
};
::testing::Environment* const gHostTearDown = ::testing::AddGlobalTestEnvironment(new HostTearDown);

// Deleting Qt's QML engine joins its type loader thread. A thread-checker report from inside Qt's destructor shows
// no frame of Qt's by name (they carry no symbols here), nor the function that called into Qt, only that
// function's caller: ShutDownQml exists to be that caller, and the thread build's suppression file names it
// (tests/sanitizers/tsan.supp). Neither is inlined, and the sanitizer builds (-O1) turn no call into a jump.
[[gnu::noinline]] void DeleteQmlEngine(QQmlApplicationEngine* engine)
{
    delete engine;
}
[[gnu::noinline]] void ShutDownQml(QQmlApplicationEngine* engine)
{
    DeleteQmlEngine(engine);
}
} // namespace bridge_fixture

void BridgeFixture::SetUp()
{
    CharacterSceneHarness::SetUp();
    if (!sHost) {
        {
            FatalCapture capture;
            jsengine::JSEngine::GetInstance();
            sEarlyFatals = FatalCapture::Messages();
        }
        sQml = new QQmlApplicationEngine();
        sHost = jsengine::JSEngine::Create(sQml);
    }
    // The harness made a new scene: published again, as after scene.createNew.
    sHost->PublishContextProperties();
    m_Bus->Clear();
}

void BridgeFixture::DestroyHost()
{
    bridge_fixture::ShutDownQml(sQml);
    sQml = nullptr;
    if (sHost) {
        jsengine::JSEngine::Destroy();
        sHost = nullptr;
    }
    // The wrappers that lists and republished properties handed to deleteLater.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QVariant BridgeFixture::Qml(const QString& expression)
{
    QQmlExpression qml(sQml->rootContext(), nullptr, expression);
    const QVariant value = qml.evaluate();
    EXPECT_FALSE(qml.hasError()) << qml.error().toString().toStdString() << " in " << expression.toStdString();
    return value;
}

QVariant BridgeFixture::Call(QObject* wrapper, const QString& expression)
{
    QQmlContext context(sQml->rootContext());
    context.setContextProperty(QStringLiteral("w"), wrapper);
    QQmlExpression qml(&context, nullptr, expression);
    const QVariant value = qml.evaluate();
    EXPECT_FALSE(qml.hasError()) << qml.error().toString().toStdString() << " in " << expression.toStdString();
    return value;
}

QStringList BridgeFixture::SentBy(const QString& expression, QVariant* result)
{
    const qint64 mark = LogMark();
    const QVariant value = Qml(expression);
    if (result)
        *result = value;
    return CommandsSince(mark);
}

QStringList BridgeFixture::SentBy(QObject* wrapper, const QString& expression)
{
    const qint64 mark = LogMark();
    Call(wrapper, expression);
    return CommandsSince(mark);
}

QStringList BridgeFixture::CommandsSince(qint64 mark)
{
    const QString executing = QStringLiteral("Executing ");
    QStringList sent;
    for (const QString& line : LogLinesSince(mark))
        if (line.startsWith(executing) && !line.startsWith(QStringLiteral("Executing JS Script")))
            sent.append(line.mid(executing.size()));
    return sent;
}

std::string BridgeFixture::UuidOf(const std::string& name)
{
    for (const std::string& uuid : command::Scene::GetNodes())
        if (command::Node::GetName(uuid) == name)
            return uuid;
    return std::string();
}

} // namespace velk::test
