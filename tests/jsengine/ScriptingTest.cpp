/*
 * Drives the application through the scripts a user could write: each test evaluates `quenvar.…`
 * calls with `Qml` and checks what came back, what was reported on `m_Bus`, what went to stdout or
 * the log, or what the input items recorded. The input tests need a window that is loaded at most
 * once per process, so `ShowInputWindow` comes before `Item`, and event lists are cleared before
 * they are counted. Tests of timed calls put a `SteppedEventClock` in place of the real clock for
 * as long as that object lives. Tests of script files write their files first, then run them by
 * URL or, for the functional tests, from a fixed folder.
 */
#include "jsengine/BridgeFixture.h"

#include "command/CheckedMutex.h"
#include "command/CommandImpl.h"
#include "command/Node.h"
#include "command/RendererFacade.h"
#include "command/Scene.h"
#include "jsengine/GAnalytics.h"
#include "jsengine/JSWrapperFenlo.h"
#include "maths/QuatExpMap.h"
#include "scenegraph/SceneGraph.h"
#include "support/TestEnvironment.h"
#include "support/UnreadablePaths.h"

#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace velk::test {

namespace scripting_test {

// Stands in for the interface's input item: records each mouse event it is given, and accepts it or not.
class InputRecorder : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(bool accepting MEMBER m_Accepting)

public:
    // A copy of the fields the tests compare, since Qt's event object need not outlive the handler
    // it is passed to.
    struct Event {
        QEvent::Type type;
        Qt::MouseButton button;
        Qt::MouseButtons buttons;
        Qt::KeyboardModifiers modifiers;
        QPointF position;
    };

    // A QQuickItem accepts no mouse button by default, so without this the window would not
    // deliver presses to it.
    InputRecorder() { setAcceptedMouseButtons(Qt::AllButtons); }

    // In order of arrival, and kept across tests of one process because the window is; clear it
    // before counting.
    std::vector<Event> m_Events;
    bool m_Accepting = true;

protected:
    void mousePressEvent(QMouseEvent* event) override { Record(event); }
    void mouseReleaseEvent(QMouseEvent* event) override { Record(event); }
    void mouseMoveEvent(QMouseEvent* event) override { Record(event); }

private:
    void Record(QMouseEvent* event)
    {
        // Recorded before acceptance is decided, so a refused event is counted as well. The tests
        // of refusal rely on this when they expect exactly one event.
        m_Events.push_back({ event->type(), event->button(), event->buttons(), event->modifiers(), event->localPos() });
        event->setAccepted(m_Accepting);
    }
};

// The "FunctionalTests" folder beside the test program, made for one test and removed after it.
class FunctionalTestsFolder {
public:
    // The path is fixed rather than temporary, so whatever an earlier run left there is deleted
    // first. The folder itself is not created here: until the first `Add`, a test sees the state
    // where it does not exist.
    FunctionalTestsFolder()
        : m_Path(command::CommandImpl::GetFunctionalTestsPath())
    {
        QDir(m_Path).removeRecursively();
    }
    ~FunctionalTestsFolder() { QDir(m_Path).removeRecursively(); }

    // Writes `script` as the file `name`, creating the folder on first use. The file is flushed
    // and closed when `file` goes out of scope, so it is complete by the time a script runs it. A
    // failed ASSERT returns from this method only; the test is marked as failed but carries on.
    void Add(const QString& name, const QByteArray& script)
    {
        QDir().mkpath(m_Path);
        QFile file(m_Path + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(script);
    }

    const QString m_Path;
};

// The clock by which the long presses and forceRedraw let events run, stepped 100 ms at each reading instead of
// the wall's, so that no load can stretch what a test sees. Each reading also posts an event; `m_Delivered`
// counts those that the event loop has run, and `m_OnEvent`, when set, runs with each.
class SteppedEventClock {
public:
    SteppedEventClock()
    {
        // The installed function captures `this`, so the object must stay where it was built, and
        // the destructor takes the function out again before the members it uses are gone.
        jsengine::JSWrapperFenlo::SetEventTimeClock([this] {
            // The queued connection matters: a direct call would raise `m_Delivered` during the
            // reading itself, and the count would no longer show that the event loop had run.
            QMetaObject::invokeMethod(
                &m_Receiver,
                [this] {
                    ++m_Delivered;
                    if (m_OnEvent)
                        m_OnEvent();
                },
                Qt::QueuedConnection);
            ++m_Readings;
            m_Now += 100;
            // The first reading is the starting point, not part of the measured time. Readings of
            // 100, 200 and 300 give 300 - 100 = 200 ms, so n readings measure (n - 1) * 100 ms.
            if (m_Readings == 1)
                m_First = m_Now;
            return m_Now;
        });
    }
    ~SteppedEventClock() { jsengine::JSWrapperFenlo::SetEventTimeClock({}); }

    // The time between the first and the last reading.
    qint64 Measured() const { return m_Readings > 0 ? m_Now - m_First : 0; }

    int m_Readings = 0;
    int m_Delivered = 0;
    // Runs inside the event loop, after `m_Delivered` has been raised for the same event. What it
    // captures must live as long as the clock.
    std::function<void()> m_OnEvent;

private:
    // Events still posted to it when the clock goes are dropped with it.
    QObject m_Receiver;
    qint64 m_Now = 0;
    qint64 m_First = 0;
};

// Adds to the bridge fixture the listener window and an empty record of analytics calls for each
// test.
class ScriptingTest : public BridgeFixture {
protected:
    void SetUp() override
    {
        BridgeFixture::SetUp();
        // The instance is shared by the process, so calls recorded by an earlier test would
        // otherwise still be there and could satisfy a later check.
        jsengine::GAnalytics::GetInstance()->ClearCalls();
    }

    // The small window of the GUI tests: the listener item fills it, a second item refuses what it gets.
    static void ShowInputWindow()
    {
        // Loading the QML again would add a second root object, while `Item` looks only in the
        // first one.
        if (sWindowShown)
            return;
        sWindowShown = true;
        // The type must be registered before the QML below is loaded, as that imports
        // `QuenvarTest` to create its two recorders.
        qmlRegisterType<InputRecorder>("QuenvarTest", 1, 0, "InputRecorder");
        sQml->loadData("import QtQuick 2.15\n"
                       "import QtQuick.Window 2.15\n"
                       "import QuenvarTest 1.0\n"
                       "Window {\n"
                       "    width: 200; height: 150; visible: true\n"
                       "    function runGUITests() { return '<p>GUI tests ran</p>' }\n"
                       "    InputRecorder { objectName: 'userInputListener'; anchors.fill: parent }\n"
                       "    InputRecorder { objectName: 'refusing'; accepting: false; width: 10; height: 10 }\n"
                       "}\n");
        ASSERT_FALSE(sQml->rootObjects().isEmpty());
    }

    // Needs `ShowInputWindow` first, because `front()` on an empty list is undefined. Gives null
    // when no recorder has that object name.
    static InputRecorder* Item(const char* name)
    {
        return sQml->rootObjects().front()->findChild<InputRecorder*>(QString::fromLatin1(name));
    }

    // Static because the window belongs to the process and not to one test: each test gets a new
    // fixture object, but the window stays.
    static bool sWindowShown;
};

bool ScriptingTest::sWindowShown = false;

// Before any window exists; each test runs in a process of its own under CTest.
TEST_F(ScriptingTest, SyntheticInputWithoutAListenerWarnsAndSendsNothing)
{
    // The warning can only be provoked while there is no listener to find, so the test skips
    // itself instead of failing when run after the others in one process.
    if (!sQml->rootObjects().isEmpty())
        GTEST_SKIP() << "an earlier test of this process showed the listener window";
    Qml(QStringLiteral("quenvar.normalLMBClick(null, 1, 2)"));
    EXPECT_EQ(m_Bus->CountReports("Item at [2][14][0] is not an userInputListener."), 1);
}

// Sixteen calls are checked against a table on an item that accepts, and the four long presses on
// one that refuses, which makes the twenty.
TEST_F(ScriptingTest, TheTwentySyntheticInvokablesSendTheirEvents)
{
    ShowInputWindow();
    InputRecorder* item = Item("userInputListener");
    ASSERT_NE(item, nullptr);
    // Makes the item known to the script as `recorder`, so it can be passed as an explicit
    // receiver instead of null.
    sQml->rootContext()->setContextProperty(QStringLiteral("recorder"), item);
    using E = QEvent;
    // One call and what it should send: the event types in order, and the button and modifiers
    // shared by them all.
    struct Case {
        const char* name;
        std::vector<QEvent::Type> events;
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
    };
    const std::vector<QEvent::Type> click = { E::MouseButtonPress, E::MouseButtonRelease };
    const Case cases[] = {
        { "normalLMBClick", click, Qt::LeftButton, Qt::NoModifier },
        { "normalLMBPress", { E::MouseButtonPress }, Qt::LeftButton, Qt::NoModifier },
        { "normalLMBRelease", { E::MouseButtonRelease }, Qt::LeftButton, Qt::NoModifier },
        { "normalLMBMove", { E::MouseMove }, Qt::LeftButton, Qt::NoModifier },
        { "shiftLMBClick", click, Qt::LeftButton, Qt::ShiftModifier },
        { "shiftLMBPress", { E::MouseButtonPress }, Qt::LeftButton, Qt::ShiftModifier },
        { "shiftLMBRelease", { E::MouseButtonRelease }, Qt::LeftButton, Qt::ShiftModifier },
        { "shiftLMBMove", { E::MouseMove }, Qt::LeftButton, Qt::ShiftModifier },
        { "normalRMBClick", click, Qt::RightButton, Qt::NoModifier },
        { "normalRMBPress", { E::MouseButtonPress }, Qt::RightButton, Qt::NoModifier },
        { "normalRMBRelease", { E::MouseButtonRelease }, Qt::RightButton, Qt::NoModifier },
        { "normalRMBMove", { E::MouseMove }, Qt::RightButton, Qt::NoModifier },
        { "shiftRMBClick", click, Qt::RightButton, Qt::ShiftModifier },
        { "shiftRMBPress", { E::MouseButtonPress }, Qt::RightButton, Qt::ShiftModifier },
        { "shiftRMBRelease", { E::MouseButtonRelease }, Qt::RightButton, Qt::ShiftModifier },
        { "shiftRMBMove", { E::MouseMove }, Qt::RightButton, Qt::ShiftModifier },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same item serves every row, so events of the row before must go or the size check
        // below would fail.
        item->m_Events.clear();
        Qml(QStringLiteral("quenvar.%1(recorder, 12.5, 30)").arg(QLatin1String(c.name)));
        // An ASSERT, since the loop below indexes `m_Events` by the expected count and would read
        // past the end if fewer had arrived.
        ASSERT_EQ(item->m_Events.size(), c.events.size());
        for (std::size_t i = 0; i < c.events.size(); ++i) {
            const InputRecorder::Event& event = item->m_Events[i];
            EXPECT_EQ(event.type, c.events[i]);
            EXPECT_EQ(event.button, c.button);
            // Holds for releases and moves too. Qt's own events differ here: a release leaves the
            // released button out of `buttons()`, and a move has no `button()`. Code that handles
            // these synthetic events sees the button in both places.
            EXPECT_EQ(event.buttons, Qt::MouseButtons(c.button));
            EXPECT_EQ(event.modifiers, c.modifiers);
            EXPECT_EQ(event.position, QPointF(12.5, 30.0));
        }
        EXPECT_TRUE(item->hasActiveFocus());
    }
    // The four long presses send their press only; their hold is the next test's.
    const char* const longPresses[]
        = { "normalLMBLongPress", "shiftLMBLongPress", "normalRMBLongPress", "shiftRMBLongPress" };
    InputRecorder* refusing = Item("refusing");
    sQml->rootContext()->setContextProperty(QStringLiteral("refusing"), refusing);
    for (const char* name : longPresses) {
        SCOPED_TRACE(name);
        refusing->m_Events.clear();
        // A new clock for each name, so that `m_Readings` starts from zero. Zero readings
        // afterwards show that the wait never began.
        SteppedEventClock clock;
        Qml(QStringLiteral("quenvar.%1(refusing, 1, 2)").arg(QLatin1String(name)));
        EXPECT_EQ(clock.m_Readings, 0) << "a refused press is not held";
        ASSERT_EQ(refusing->m_Events.size(), 1u);
        EXPECT_EQ(refusing->m_Events[0].type, QEvent::MouseButtonPress);
        EXPECT_EQ(refusing->m_Events[0].modifiers,
            QString::fromLatin1(name).startsWith(QLatin1String("shift")) ? Qt::ShiftModifier : Qt::NoModifier);
    }
}

// A refused event is printed and ends the call: a click whose press is refused sends no release.
TEST_F(ScriptingTest, ARefusedEventIsPrintedAndEndsTheCall)
{
    ShowInputWindow();
    InputRecorder* refusing = Item("refusing");
    sQml->rootContext()->setContextProperty(QStringLiteral("refusing"), refusing);
    // Each row pairs a call with the text for the event that is refused. The click is listed with
    // the press message, as its press is the first event to be turned down.
    const std::pair<const char*, const char*> cases[] = {
        { "normalLMBClick", "Press event error" },
        { "shiftRMBRelease", "Release event error" },
        { "normalRMBMove", "Move event error" },
    };
    for (const auto& [name, message] : cases) {
        SCOPED_TRACE(name);
        refusing->m_Events.clear();
        // Capture covers just the one script call; it must be ended by `GetCapturedStdout` before
        // the next pass starts another.
        testing::internal::CaptureStdout();
        Qml(QStringLiteral("quenvar.%1(refusing, 3, 4)").arg(QLatin1String(name)));
        const std::string printed = testing::internal::GetCapturedStdout();
        // For the click this is the proof that no release followed: an accepted click records two
        // events.
        EXPECT_EQ(refusing->m_Events.size(), 1u);
        EXPECT_NE(printed.find(message), std::string::npos) << printed;
        // The message also names the source file it comes from, followed by an opening bracket, so
        // renaming that file breaks this check.
        EXPECT_NE(printed.find("JSWrapperFenloSyntheticInput.cpp("), std::string::npos) << printed;
    }
}

// Passing null sends the event to the item named `userInputListener`. The press and the release
// here both go to the same recorder, which therefore ends with two events.
TEST_F(ScriptingTest, ANullReceiverMeansTheListenerFoundOnce)
{
    ShowInputWindow();
    InputRecorder* listener = Item("userInputListener");
    ASSERT_NE(listener, nullptr);
    listener->m_Events.clear();
    Qml(QStringLiteral("quenvar.shiftLMBPress(null, 7, 8)"));
    ASSERT_EQ(listener->m_Events.size(), 1u);
    EXPECT_EQ(listener->m_Events[0].modifiers, Qt::ShiftModifier);

    // Found once for the run: a renamed listener still gets the events.
    listener->setObjectName(QStringLiteral("renamed"));
    Qml(QStringLiteral("quenvar.normalLMBRelease(null, 7, 8)"));
    // The name is put back because later tests in the same process find the item by it through
    // `Item`.
    listener->setObjectName(QStringLiteral("userInputListener"));
    EXPECT_EQ(listener->m_Events.size(), 2u);
    EXPECT_EQ(m_Bus->CountReports("userInputListener"), 0);
}

// The press is held, events running all the while and no release sent, for two seconds of the right button and
// one of the left: by a stepped clock, which no load can stretch.
TEST_F(ScriptingTest, ALongPressKeepsEventsRunningTwoSecondsOnTheRightButtonAndOneOnTheLeft)
{
    ShowInputWindow();
    InputRecorder* listener = Item("userInputListener");
    // The expected hold of each call in milliseconds of the stepped clock.
    const std::pair<const char*, qint64> cases[] = {
        { "normalRMBLongPress", 2000 },
        { "shiftRMBLongPress", 2000 },
        { "normalLMBLongPress", 1000 },
        { "shiftLMBLongPress", 1000 },
    };
    for (const auto& [name, held] : cases) {
        SCOPED_TRACE(name);
        listener->m_Events.clear();
        SteppedEventClock clock;
        Qml(QStringLiteral("quenvar.%1(null, 5, 5)").arg(QLatin1String(name)));
        // Exact equality is possible because the clock moves only when read: 2000 ms means 21
        // readings, from 100 to 2100, and 1000 ms means 11.
        EXPECT_EQ(clock.Measured(), held);
        // One fewer is allowed because the event posted by the last reading may still be waiting
        // when the call returns.
        EXPECT_GE(clock.m_Delivered, clock.m_Readings - 1) << "events ran between every two readings";
        // Only the press may be there; a release sent at the end of the hold would make this two.
        ASSERT_EQ(listener->m_Events.size(), 1u);
        EXPECT_EQ(listener->m_Events[0].type, QEvent::MouseButtonPress);
        EXPECT_EQ(listener->m_Events[0].button,
            QString::fromLatin1(name).contains(QLatin1String("RMB")) ? Qt::RightButton : Qt::LeftButton);
    }
}

// Costs a third of a second: nothing runs while the thread sleeps.
TEST_F(ScriptingTest, PauseBlocksTheEventLoop)
{
    bool fired = false;
    // A zero timer fires on the first pass of the event loop, so `fired` turns true as soon as
    // anything lets events run.
    QTimer::singleShot(0, [&fired] { fired = true; });
    // Zero and negative lengths must neither fail nor let the event loop run. The comma makes both
    // calls one expression.
    Qml(QStringLiteral("quenvar.pause(0), quenvar.pause(-5)"));
    EXPECT_FALSE(fired);
    QElapsedTimer clock;
    clock.start();
    Qml(QStringLiteral("quenvar.pause(300)"));
    EXPECT_GE(clock.elapsed(), 300);
    EXPECT_FALSE(fired);
    // The timer was only held back, not lost: the first pass of the loop after the pause fires it.
    // Without this step the checks above would also pass for a timer that could never fire.
    QCoreApplication::processEvents();
    EXPECT_TRUE(fired);
}

// Events run for a second, by a stepped clock, and only then is the view asked for a redraw.
TEST_F(ScriptingTest, ForceRedrawLetsEventsRunThenAsksForARedraw)
{
    SteppedEventClock clock;
    bool redrawnEarly = false;
    // Looks at the bus from inside each event that runs during the wait. `|=` keeps an early
    // signal on record even if a later look were to miss it.
    clock.m_OnEvent = [this, &redrawnEarly] {
        const std::vector<std::string> signalled = m_Bus->Signals();
        redrawnEarly |= std::find(signalled.begin(), signalled.end(), "glViewportChanged") != signalled.end();
    };
    Qml(QStringLiteral("quenvar.forceRedraw()"));
    EXPECT_EQ(clock.Measured(), 1000);
    EXPECT_GE(clock.m_Delivered, clock.m_Readings - 1) << "events ran between every two readings";
    EXPECT_FALSE(redrawnEarly);
    const std::vector<std::string> signalled = m_Bus->Signals();
    ASSERT_FALSE(signalled.empty());
    // Together with `redrawnEarly` this fixes the order: no redraw signal was seen while events
    // ran, and it is the last one once the call has returned.
    EXPECT_EQ(signalled.back(), "glViewportChanged");
}

// The result is a list of three: the XML report, the number of tests and the number of failures.
// It is checked first with no folder at all, then with six files chosen to cover the rules for
// picking, parsing and adding up.
TEST_F(ScriptingTest, FunctionalTestsReportCountsFailuresAndSkips)
{
    FunctionalTestsFolder folder;
    // The folder does not exist yet, and the call must still give a well-formed report with zero
    // totals.
    QVariantList result = Qml(QStringLiteral("quenvar.runFunctionalTests()")).toList();
    ASSERT_EQ(result.size(), 3);
    EXPECT_EQ(result[0].toString(),
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites tests=\"0\" failures=\"0\" "
                       "disabled=\"0\" errors=\"0\" time=\"0\" name=\"AllTests\">\n</testsuites>"));
    EXPECT_EQ(result[1], QVariant(0));
    EXPECT_EQ(result[2], QVariant(0));

    // Each script evaluates to a string of the form `tests;failures;xml`. Further semicolons in
    // the XML part are dropped from the report, as rows b and D show.
    folder.Add(QStringLiteral("a_pass.js"), "'3;0;<testcase name=\"a\"/>'");
    folder.Add(QStringLiteral("b_fail.js"), "'3;1;<testcase name=\"b\">;<failure message=\"x\"/></testcase>'");
    folder.Add(QStringLiteral("c_malformed.js"), "'oops'");
    folder.Add(QStringLiteral("D_after.JS"), "'2;1;;<testcase name=\"d\"/>'");
    // Its counts of 100 would stand out in the totals if a name containing WIP were not skipped;
    // the 5s of the text file do the same for the suffix.
    folder.Add(QStringLiteral("e_WIP_draft.js"), "'100;100;<testcase name=\"wip\"/>'");
    folder.Add(QStringLiteral("f_notes.txt"), "'5;5;<testcase name=\"txt\"/>'");
    const qint64 mark = LogMark();
    result = Qml(QStringLiteral("quenvar.runFunctionalTests()")).toList();
    const QStringList lines = LogLinesSince(mark);

    ASSERT_EQ(result.size(), 3);
    // 3 from a, 3 from b and 2 from D; the malformed file adds no tests.
    EXPECT_EQ(result[1], QVariant(8));
    // The malformed file sets the running total to 9999 instead of adding to it: a gives 0, b
    // makes it 1, c overwrites that with 9999, and D adds 1 for 10000. The sum therefore depends
    // on the files running in name order regardless of case; with D first it would be 9999.
    EXPECT_EQ(result[2], QVariant(10000));
    QString report = result[0].toString();
    const QRegularExpression time(QStringLiteral(" time=\"([^\"]*)\" "));
    const QRegularExpressionMatch match = time.match(report);
    ASSERT_TRUE(match.hasMatch()) << report.toStdString();
    bool number = false;
    EXPECT_GE(match.captured(1).toDouble(&number), 0.0);
    EXPECT_TRUE(number);
    // The time taken differs from run to run, so once it is known to be a number that is not
    // negative it is replaced by a fixed letter and the whole report can be compared.
    report.replace(time, QStringLiteral(" time=\"T\" "));
    EXPECT_EQ(report,
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites tests=\"8\" failures=\"10000\" "
                       "disabled=\"0\" errors=\"0\" time=\"T\" name=\"AllTests\">\n<testcase name=\"a\"/><testcase "
                       "name=\"b\"><failure message=\"x\"/></testcase><testcase name=\"d\"/></testsuites>"));

    const QString running = QStringLiteral("====================          Running test in ") + folder.m_Path;
    // Equal to the number of files added, although only four of them count towards the totals.
    EXPECT_EQ(lines.filter(running).size(), 6);
    const int malformed = lines.indexOf(QStringLiteral("testLog incorrectly formed. Setting nbFailure to 9999"));
    ASSERT_GE(malformed, 0);
    ASSERT_LT(malformed + 1, lines.size());
    // The text that could not be parsed is logged on the very next line, so the author of the
    // script can see what was returned.
    EXPECT_EQ(lines[malformed + 1], QStringLiteral("oops"));
}

TEST_F(ScriptingTest, ScriptFilesRunOnlyWithAJsSuffix)
{
    const QString folder = QString::fromStdString(MakeTempDir("scripts"));
    // Uses EXPECT because ASSERT needs a function returning void. The file is closed when the
    // lambda returns, so its text is on disk before the URL is used.
    const auto write = [&folder](const char* name, const QByteArray& text) {
        QFile file(folder + QLatin1Char('/') + QLatin1String(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return QUrl::fromLocalFile(file.fileName()).toString();
    };
    const QString upper = write("Answer.JS", "6 * 7");
    // If this file were run it would report to the user, so the zero count of "ran" below proves
    // it was never evaluated, which the empty result alone would not.
    const QString notScript = write("report.js.txt", "quenvar.reportToUser('ran', 'twice', 2); 1");
    // The suffix is matched regardless of case, and a number comes back as text.
    EXPECT_EQ(Qml(QStringLiteral("quenvar.executeJSFileScript('%1')").arg(upper)).toString(), QStringLiteral("42"));
    EXPECT_EQ(Qml(QStringLiteral("quenvar.executeJSFileScript('%1')").arg(notScript)).toString(), QString());
    EXPECT_EQ(Qml(QStringLiteral("quenvar.executeJSFileScript('https://example.com/a.js')")).toString(), QString());
    EXPECT_EQ(m_Bus->CountReports("ran"), 0);
    EXPECT_EQ(Qml(QStringLiteral("quenvar.executeJSScript('[1, 2].length')")).toString(), QStringLiteral("2"));
}

// A script file that does not parse, or stops on an error, names itself and the line to the user, as the command
// line's --runScript and the scripting window's "Open & Execute JS File" run it. Before, only the log had it.
TEST_F(ScriptingTest, AScriptFileThatDoesNotParseOrStopsNamesItselfAndTheLine)
{
    const QString folder = QString::fromStdString(MakeTempDir("failing-scripts"));
    const struct {
        const char* name;
        QByteArray text;
        const char* told;
    } rows[] = {
        { "unparsed.js", "var x = 1;\nx(;\n", "could not be run: SyntaxError: " },
        { "thrown.js", "var x = 1;\n\nthrow new Error('no character');\n", "stopped at line 3: Error: no character." },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QFile file(folder + QLatin1Char('/') + QLatin1String(row.name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(row.text);
        // Closed explicitly because `file` is still in scope when the script runs; otherwise the
        // text might still be in the buffer.
        file.close();
        const std::string said = "Script " + file.fileName().toStdString() + " " + row.told;
        // Compared as a difference, so that earlier reports with the same text do not matter:
        // exactly one more is expected.
        const int before = m_Bus->CountReports(said);
        Qml(QStringLiteral("quenvar.executeJSFileScript('%1')").arg(QUrl::fromLocalFile(file.fileName()).toString()));
        EXPECT_EQ(m_Bus->CountReports(said), before + 1) << m_Bus->Reports().back();
    }
}

// A script file that cannot be read whole runs nothing, not even as an empty script, and the user is told why:
// whatever stands at its path, and however the path is given.
TEST_F(ScriptingTest, AScriptThatCannotBeReadRunsNothingAndSaysWhy)
{
    const std::string folder = MakeTempDir("unreadable-scripts");
    const QString root = QString::fromStdString(folder);
    const std::string loop = folder + "/loop.js";
    // The two links point at each other, so the path exists as a directory entry but can never be
    // resolved to a file.
    ASSERT_EQ(::symlink((folder + "/loop-back.js").c_str(), loop.c_str()), 0);
    ASSERT_EQ(::symlink(loop.c_str(), (folder + "/loop-back.js").c_str()), 0);
    // Past what a script may hold, yet no disk space: a file with a hole.
    QFile large(root + QStringLiteral("/large.js"));
    ASSERT_TRUE(large.open(QIODevice::WriteOnly));
    // One byte more than 1 GiB (1073741825 bytes), the smallest size the "over 1 GiB" reason must
    // apply to.
    ASSERT_TRUE(large.resize((qint64(1) << 30) + 1));
    large.close();

    // `reason` is the start of what the user is told after "cannot be run: ". It may stop short,
    // as with the open bracket of the link loop, where the system's own error text follows.
    struct Row {
        std::string kind;
        QString url;
        std::string reason;
    };
    // `notes.txt` is never created, yet the reason expected is its suffix and not that it is
    // missing: the suffix is judged before the file is looked for.
    std::vector<Row> rows = {
        { "missing", QUrl::fromLocalFile(root + QStringLiteral("/missing.js")).toString(), "the file does not exist" },
        { "symbolic link loop", QUrl::fromLocalFile(QString::fromStdString(loop)).toString(),
            "the file cannot be opened (" },
        { "over 1 GiB", QUrl::fromLocalFile(large.fileName()).toString(), "the file is over 1 GiB" },
        { "no local file", QStringLiteral("https://example.com/a.js"), "it names no local file" },
        { "no script's suffix", QUrl::fromLocalFile(root + QStringLiteral("/notes.txt")).toString(),
            "only files ending in .js are scripts" },
    };
    const std::vector<UnreadablePath> unreadable = MakeUnreadablePaths(folder, ".js");
    std::vector<std::string> fifos;
    for (const UnreadablePath& path : unreadable) {
        rows.push_back({ path.kind, QUrl::fromLocalFile(QString::fromStdString(path.path)).toString(), path.reason });
        fifos.push_back(path.path);
    }
    // Opening a FIFO for reading blocks until someone opens it for writing, so a script loader
    // that did so would hang the test. The watchdog must exist before the loop starts, and is
    // asked at the end whether it had to step in.
    const FifoWatchdog watchdog(fifos, std::chrono::seconds(20));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        const int told = m_Bus->CountReports("cannot be run: " + row.reason);
        EXPECT_EQ(Qml(QStringLiteral("quenvar.executeJSFileScript('%1')").arg(row.url)).toString(), QString());
        EXPECT_EQ(m_Bus->CountReports("cannot be run: " + row.reason), told + 1);
    }
    EXPECT_FALSE(watchdog.HadToUnblock()) << "a script that is a FIFO was opened";
}

// The JSON is a string literal inside the script, so its double quotes are escaped for C++ only.
// The result is the bare name, not a JSON reply.
TEST_F(ScriptingTest, JsonTextRunsThroughTheCommandEngine)
{
    const QString hips = QString::fromStdString(UuidOf("Hips"));
    EXPECT_EQ(Qml(QStringLiteral("quenvar.executeJsonCommand('{\"object\":\"node\",\"command\":\"getName\","
                                 "\"parameters\":{\"uuid\":\"%1\"}}')")
                      .arg(hips))
                  .toString(),
        QStringLiteral("Hips"));
}

// `runGUITests` is defined in the QML of `ShowInputWindow`; getting its text back unchanged shows
// that the call reached the window.
TEST_F(ScriptingTest, GuiTestsRunTheWindowsOwnFunction)
{
    ShowInputWindow();
    EXPECT_EQ(Qml(QStringLiteral("quenvar.runGUITests()")).toString(), QStringLiteral("<p>GUI tests ran</p>"));
}

TEST_F(ScriptingTest, ViewUtilitiesReachTheRendererTheBusAndTheUser)
{
    command::RendererFacade* renderer = command::CommandImpl::GetRenderer();
    Qml(QStringLiteral("quenvar.showShapedCursor(false)"));
    EXPECT_FALSE(renderer->IsShapedCursorVisible());
    Qml(QStringLiteral("quenvar.switchToShapedCursor()"));
    EXPECT_TRUE(renderer->IsShapedCursorVisible());
    // The starting state is not assumed: one toggle must change it and a second must restore it,
    // which also leaves the renderer as it was found.
    const bool msaa = renderer->IsMsaaEnabled();
    Qml(QStringLiteral("quenvar.toggleMsaaOnOff()"));
    EXPECT_NE(renderer->IsMsaaEnabled(), msaa);
    Qml(QStringLiteral("quenvar.toggleMsaaOnOff()"));
    EXPECT_EQ(renderer->IsMsaaEnabled(), msaa);

    EXPECT_EQ(Qml(QStringLiteral("quenvar.enableHovering(true)")), QVariant(0));
    EXPECT_TRUE(command::Scene::GetHovering());
    EXPECT_EQ(Qml(QStringLiteral("quenvar.enableHovering(false)")), QVariant(0));
    EXPECT_FALSE(command::Scene::GetHovering());
    EXPECT_EQ(Qml(QStringLiteral("quenvar.initWacom(0, 0, 640, 480)")), QVariant(0));
    Qml(QStringLiteral("quenvar.geometryChanged(10, 20, 300, 200)"));
    EXPECT_EQ(Qml(QStringLiteral("quenvar.changeGeometry(1, 2, 3, 4)")), QVariant(true));
    // Counted after both geometry calls, so the two together may raise only one signal.
    EXPECT_EQ(m_Bus->Count("windowGeometryChanged"), 1);
    Qml(QStringLiteral("quenvar.reloadGLSLShaders()"));

    Qml(QStringLiteral("quenvar.saveUserRating('Very good')"));
    EXPECT_EQ(m_Bus->CountReports("Your rating (Very good) has been saved"), 1);
    // `SetUp` emptied the list, so this entry can only come from the rating saved above.
    EXPECT_TRUE(
        jsengine::GAnalytics::GetInstance()->GetCalls().contains(QStringLiteral("SendEvent:Rating/Very good/0/0")));

    QCursor::setPos(12, 34);
    QCoreApplication::processEvents();
    // Compared with what Qt reports rather than with 12, 34, since a platform may not let a
    // program move the pointer.
    EXPECT_EQ(Qml(QStringLiteral("quenvar.getMousePos()")).toPoint(), QCursor::pos());
}

// Covers `quenvar.test()`, which turns the node named `joint3` and prints its world transform, and
// `quenvar.printIKManagers()`. Both print to stdout, so one capture holds the transforms first and
// the managers after them.
TEST_F(ScriptingTest, DeveloperChecksTurnJoint3AndListTheManagers)
{
    const std::string joint = command::Scene::CreateNode("Joint", "joint3");
    ASSERT_EQ(command::Scene::GetNodeByName("joint3"), joint);
    // A start rotation about another axis than the turn's makes the order of multiplication
    // matter; from the identity, both orders would give the same result.
    command::Node::SetRotation(joint, maths::QuatExpMap(0.0, 0.3, 0.0), 0);
    maths::QuatExpMap before;
    {
        // The lock is held for this read only and is released before the script runs.
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        ASSERT_TRUE(m_Graph->GetAttributeValue(joint, "LocalRotation", before));
    }
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Qml(QStringLiteral("quenvar.test()")).isValid());
    Qml(QStringLiteral("quenvar.printIKManagers()"));
    const std::string printed = testing::internal::GetCapturedStdout();

    maths::QuatExpMap after;
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        ASSERT_TRUE(m_Graph->GetAttributeValue(joint, "LocalRotation", after));
    }
    // The turn of pi/4 about x goes on the left of the old rotation.
    const maths::Quaternion expected = (maths::QuatExpMap(M_PI / 4.0, 0.0, 0.0) * before).GetQuaternion();
    const maths::Quaternion actual = after.GetQuaternion();
    // q and -q are the same rotation, so the check takes the absolute value of the dot product of
    // the two unit quaternions, which is 1 exactly when they agree.
    EXPECT_NEAR(
        std::fabs(expected.w * actual.w + expected.x * actual.x + expected.y * actual.y + expected.z * actual.z), 1.0,
        1e-9);

    const std::vector<std::string> managers = command::Scene::GetNodes(14);
    ASSERT_FALSE(managers.empty());
    const std::string banner = "==========          IKManagers          ==========\n";
    for (const std::string& manager : managers) {
        // Rebuilds the text expected for one manager from the graph: its uuid, then its joints and
        // its effectors, one uuid per line in the order of the connected arrays.
        std::string block = banner + "IKManager uuid: " + manager + "\nJoints uuids: \n";
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        const std::vector<std::string> joints = m_Graph->GetConnectedArrayElements(manager, "ControlledJoints");
        // An empty list would make the comparison below say little about how joints are printed.
        EXPECT_FALSE(joints.empty());
        for (const std::string& uuid : joints)
            block += uuid + "\n";
        block += "EEs uuids: \n";
        for (const std::string& uuid : m_Graph->GetConnectedArrayElements(manager, "Effectors"))
            block += uuid + "\n";
        // The banner stands before and after each manager's block. Including the closing one makes
        // sure that nothing is printed after the last effector, such as an extra uuid.
        EXPECT_NE(printed.find(block + banner), std::string::npos) << printed;
    }
    // The world transform before the turn, then after it.
    const std::size_t firstEnd = printed.find("\n\n");
    // Each transform ends with an empty line. The asserts come before the offsets are used, as
    // adding 2 to `npos` would wrap round to a small number.
    ASSERT_NE(firstEnd, std::string::npos);
    const std::size_t secondEnd = printed.find("\n\n", firstEnd + 2);
    ASSERT_NE(secondEnd, std::string::npos);
    // The first text runs from 0 to `firstEnd`; the second starts 2 characters later, past the two
    // line breaks. Only a difference is required, so the number format may change freely.
    EXPECT_NE(printed.substr(0, firstEnd), printed.substr(firstEnd + 2, secondEnd - firstEnd - 2));
}

} // namespace scripting_test

} // namespace velk::test

#include "ScriptingTest.moc"
