/*
 * Checks the host that runs scripts for the program: the objects it publishes to QML, the commands
 * it forwards to the wrappers, the scripts it runs and the text it logs about them. Most tests
 * share one host and one QML engine from the fixture, and read the log from a mark taken just
 * before the call under test. Commands may arrive as an object and command name with a parameter
 * map or as JSON text, and the tests check that a recorded command can be run again from either
 * logged form. The last two tests cover free helper functions and use no fixture.
 */
#include "jsengine/BridgeFixture.h"

#include "command/logger/Logger.h"
#include "jsengine/JSEngine.h"
#include "jsengine/JSWrapperFenlo.h"
#include "jsengine/JSWrapperScene.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QSignalSpy>
#include <QUrl>

#include <cmath>
#include <limits>

namespace velk::test {

namespace script_engine_host_test {

using HostTest = BridgeFixture;

// Asking for the host before it was created must end in the fatal check. That can no longer be
// provoked once the host exists, so the test looks at the message collected earlier.
TEST_F(HostTest, GetInstanceBeforeCreateIsTheFatalCheck)
{
    // The size is asserted first because the next line reads entry 0.
    ASSERT_EQ(sEarlyFatals.size(), 1u);
    EXPECT_NE(sEarlyFatals[0].find("JSEngine singleton must be initialized prior to be used."), std::string::npos);
    EXPECT_EQ(jsengine::JSEngine::GetInstance(), sHost);
}

TEST_F(HostTest, QmlSeesTheFivePublishedProperties)
{
    EXPECT_EQ(Qml("quenvar.getPlatformId()").toInt(), 1);
    EXPECT_TRUE(Qml("currentScene !== null && currentScene !== undefined").toBool());
    EXPECT_EQ(Qml("defaultCamera.icon").toString(), QStringLiteral("svCameraDefault"));
    // A Qt signal appears to a script as a function, so its type shows that the bus is published
    // with its signals.
    EXPECT_TRUE(Qml("typeof globalSignals.sceneUndone === 'function'").toBool());
    EXPECT_EQ(Qml("internalKeyframesModel.length").toInt(), 0);
    EXPECT_GE(Qml("internalSceneViewerModel2.rowCount()").toInt(), 2);
}

// Publishing twice keeps the long-lived objects, while the default camera gets a new wrapper for
// the same camera node: the pointer changes and the uuid does not.
TEST_F(HostTest, PublishingAgainKeepsTheObjectsAndGivesANewCamera)
{
    QQmlContext* root = sQml->rootContext();
    const QVariant quenvar = root->contextProperty("quenvar");
    const QVariant scene = root->contextProperty("currentScene");
    const QVariant signalBus = root->contextProperty("globalSignals");
    QObject* camera = root->contextProperty("defaultCamera").value<QObject*>();
    const QString cameraUuid = Qml("defaultCamera.uuid").toString();

    sHost->PublishContextProperties();

    EXPECT_EQ(root->contextProperty("quenvar").value<QObject*>(), quenvar.value<QObject*>());
    EXPECT_EQ(root->contextProperty("currentScene").value<QObject*>(), scene.value<QObject*>());
    EXPECT_EQ(root->contextProperty("globalSignals").value<QObject*>(), signalBus.value<QObject*>());
    // The old wrapper is only marked for deletion at this point, so the new one cannot have been
    // given the same address by chance.
    EXPECT_NE(root->contextProperty("defaultCamera").value<QObject*>(), camera);
    QPointer<QObject> replaced = camera;
    // Deferred deletions normally wait for the event loop, which does not run here, so they are
    // delivered by name. The guarded pointer turns null when the old wrapper is really gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(replaced.isNull());
    EXPECT_EQ(Qml("defaultCamera.uuid").toString(), cameraUuid);
    EXPECT_EQ(Qml("internalKeyframesModel.length").toInt(), 0);
}

// A recorded command leaves three lines: the announcement, the end with its result, and the end
// without it. One that is not recorded leaves two and no result.
TEST_F(HostTest, ForwardedCallsLeaveTheirLogLinesInKeyOrder)
{
    const qint64 mark = LogMark();
    // Zed is passed second but logged first. The keys are sorted by character code, where capital
    // letters come before small ones.
    const QString recorded = sHost->ExecuteWrapperCommand(QStringLiteral("scene"), QStringLiteral("setGizmosSize"),
        { { QStringLiteral("gizmosSize"), QStringLiteral("2") }, { QStringLiteral("Zed"), QStringLiteral("z") } });
    const QString unrecorded = sHost->ExecuteWrapperCommand(QStringLiteral("camera"), QStringLiteral("orbit"), {});
    const QStringList lines = LogLinesSince(mark);

    const QString described = QStringLiteral("scene.setGizmosSize Zed:z gizmosSize:2 ");
    const QStringList expected { QStringLiteral("Executing ") + described,
        QStringLiteral("Executed ") + described + QStringLiteral(" // Result:  ") + recorded,
        QStringLiteral("Executed ") + described, QStringLiteral("Executing camera.orbit "),
        QStringLiteral("Executed camera.orbit ") };
    EXPECT_EQ(lines, expected);
    EXPECT_FALSE(recorded.isEmpty());
    EXPECT_EQ(unrecorded, QStringLiteral("need an id to find a camera"));
}

// Recorded calls go to the scripting window as a script line and as JSON. The camera call in the
// middle is not recorded, which is why one entry is expected after two calls.
TEST_F(HostTest, RecordedCallsReachTheScriptWindowInBothLanguages)
{
    QSignalSpy appended(&command::gLogger, &command::Logger::LogTextAppended);
    // The value holds a single and a double quote, the characters most likely to break the quoting
    // in either form.
    const QString response = sHost->ExecuteWrapperCommand(QStringLiteral("scene"), QStringLiteral("setGizmosSize"),
        { { QStringLiteral("gizmosSize"), QStringLiteral("2'\"") } });
    sHost->ExecuteWrapperCommand(QStringLiteral("camera"), QStringLiteral("orbit"), {});
    ASSERT_EQ(appended.size(), 1);
    const QString js = appended[0][0].toString();
    const QString json = appended[0][1].toString();
    // Keys are in alphabetical order. The double quote is escaped, the single quote is not, and a
    // line break ends the text.
    EXPECT_EQ(json,
        QStringLiteral(R"({"command":"setGizmosSize","object":"scene","parameters":{"gizmosSize":"2'\""}})") + "\n");
    EXPECT_TRUE(js.endsWith(QStringLiteral("// Result: ") + response + "\n")) << js.toStdString();

    // Either line, run again where the scripting window runs it, repeats the command.
    appended.clear();
    // Cuts the argument out of the script line, between the opening bracket of the call and the
    // result comment, and runs it as a script would. The same answer shows that the quoting
    // survived.
    EXPECT_EQ(Qml(QStringLiteral("quenvar.executeJsonCommand(%1)")
                      .arg(js.section(QStringLiteral("quenvar.executeJsonCommand("), 1)
                               .section(QStringLiteral("); // Result:"), 0, 0)))
                  .toString(),
        response);
    EXPECT_EQ(sHost->ExecuteJsonCommand(json), response);
}

// The description keeps its closing blank even without parameters, and the result part starts with
// one of its own, so two blanks meet before the slashes. An unknown command is logged with its
// answer as well.
TEST_F(HostTest, AnEmptyParameterMapEndsTheDescriptionWithOneBlank)
{
    const qint64 mark = LogMark();
    const QString response = sHost->ExecuteWrapperCommand(QStringLiteral("scene"), QStringLiteral("noSuch"), {});
    EXPECT_EQ(response, QStringLiteral("scene.noSuch is not registered"));
    const QStringList lines = LogLinesSince(mark);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[1], QStringLiteral("Executed scene.noSuch  // Result:  scene.noSuch is not registered"));
}

// Scripts run apart from the QML context: quenvar is there, but currentScene is undefined although
// QML sees it.
TEST_F(HostTest, ScriptsRunWithQuenvarAsTheirOnlyGlobal)
{
    struct Case {
        const char* script;
        // How the result starts.
        const char* result;
        // What the user is told of a script that does not parse or throws; nothing for one that ends.
        const char* told;
    };
    const Case cases[] = {
        { "quenvar.getPlatformId() + 1", "2", nullptr },
        { "typeof currentScene", "undefined", nullptr },
        { "var fine = 1;\n\nthrow new Error('boom')", "Error: boom", "The script stopped at line 3: Error: boom." },
        // The parser's words for the token it expected vary with its version.
        { "var a = ;", "SyntaxError: Expected token `", "The script could not be run: SyntaxError: Expected token `" },
        { "\nnoSuchFunction()", "ReferenceError: noSuchFunction is not defined",
            "The script stopped at line 2: ReferenceError: noSuchFunction is not defined." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const qint64 mark = LogMark();
        QStringList told;
        // The receiver limits the connection to this round. It is declared after the list and so
        // goes first, which keeps the lambda from writing to a list that no longer exists.
        QObject receiver;
        QObject::connect(&command::gLogger, &command::Logger::NewTextReported, &receiver,
            [&told](const QVariant& text) { told << text.toString(); });
        const QString result = sHost->ExecuteJSScript(QString::fromUtf8(c.script));
        EXPECT_TRUE(result.startsWith(QString::fromUtf8(c.result))) << result.toStdString();
        const QStringList lines = LogLinesSince(mark);
        // A script that ends normally leaves one line; a failed one adds a second with what the
        // user was told.
        ASSERT_EQ(lines.size(), c.told == nullptr ? 1 : 2);
        EXPECT_EQ(lines[0], QStringLiteral("Executing JS Script // Script Result: ") + result);
        if (c.told == nullptr) {
            EXPECT_TRUE(told.isEmpty()) << told.join('\n').toStdString();
            continue;
        }
        ASSERT_EQ(told.size(), 1);
        // The user's message is rich text, so the expected words are converted the same way before
        // they are looked for. The log line below is compared as plain text.
        EXPECT_TRUE(told[0].contains(command::Logger::ToRichText(QString::fromUtf8(c.told)))) << told[0].toStdString();
        EXPECT_TRUE(told[0].contains(QStringLiteral("Please correct the script, then run it again.")));
        EXPECT_TRUE(lines[1].startsWith(QString::fromUtf8(c.told))) << lines[1].toStdString();
    }
}

// Text that is not JSON gives an empty answer, while a valid command answers with text. Neither
// leaves the announcing line that a forwarded call writes.
TEST_F(HostTest, RawJsonTextRunsWithoutALogLineOfItsOwn)
{
    const qint64 mark = LogMark();
    EXPECT_EQ(sHost->ExecuteJsonCommand(QStringLiteral("not json")), QString());
    EXPECT_FALSE(sHost
                     ->ExecuteJsonCommand(QStringLiteral(
                         R"({"object":"scene","command":"setGizmosSize","parameters":{"gizmosSize":"3"}})"))
                     .isEmpty());
    for (const QString& line : LogLinesSince(mark))
        EXPECT_FALSE(line.startsWith(QStringLiteral("Executing "))) << line.toStdString();
}

TEST(UrlToLocalFileTest, RelativeUrlsResolveInTheApplicationFolder)
{
    // Built from the application's folder and not the working directory, so the expected path
    // holds wherever the tests are started.
    const QString folder = QDir(QCoreApplication::applicationDirPath()).absolutePath();
    struct Case {
        QUrl url;
        QString path;
    };
    // A relative URL is placed under the application folder with its blank kept, and a file URL
    // gives its own path. The address with an unclosed bracket is an invalid URL and gives an
    // empty path, as an empty URL does.
    const Case cases[] = {
        { QUrl(QStringLiteral("Data/a b.qnvr")), folder + QStringLiteral("/Data/a b.qnvr") },
        { QUrl::fromLocalFile(QStringLiteral("/tmp/x.fbx")), QStringLiteral("/tmp/x.fbx") },
        { QUrl(QStringLiteral("http://[::1")), QString() },
        { QUrl(), QString() },
    };
    for (const Case& c : cases)
        EXPECT_EQ(jsengine::UrlToLocalFile(c.url), c.path) << c.url.toString().toStdString();
}

// Numbers are written with six digits while that text reads back as the same value, and with more
// when it does not. Six digits would turn 1234567 into 1.23457e+06, which is 1234570, so all seven
// are written.
TEST(ForwardedNumberTest, SixDigitsUnlessTheyLoseTheValue)
{
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        { 2.0, "2" },
        { 0.1, "0.1" },
        { -12.5, "-12.5" },
        { 1234567.0, "1234567" },
        { 1.0 / 3.0, "0.3333333333333333" },
        { 1e-7, "1e-07" },
    };
    for (const Case& c : cases) {
        const QString text = jsengine::ForwardedNumber(c.value);
        EXPECT_EQ(text, QString::fromLatin1(c.text)) << c.value;
        // Compared exactly and without a tolerance: a third is written with sixteen digits so that
        // it reads back as the same double.
        EXPECT_EQ(text.toDouble(), c.value);
    }
}

} // namespace script_engine_host_test

} // namespace velk::test
