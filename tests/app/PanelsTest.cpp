// The scene outliner, the animation-layer list and the information line on the real window, over a motion
// imported through the scene object as the File menu imports one.

#include "support/AppHarness.h"
#include "support/FbxTextScene.h"
#include "support/UnreadablePaths.h"

#include "app/Shell.h"
#include "command/SettingsFileCheck.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QMimeData>
#include <QQmlApplicationEngine>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace velk::test {

namespace {

// Drives the panels, tool windows, timeline and file dialogs of one running application and checks
// what they show against what its scene holds. The fixture starts the application and imports this
// small motion once; after that the tests share the scene, the windows and a temporary folder, so
// what one test leaves set, expanded or saved is what the next one finds, and several tests put
// values back for that reason. A typical test finds an item by its object name, sets a property
// and invokes the signal a user's action would raise, or sends real mouse and key events, spins
// the event loop, and reads the result back through a QML expression. Small helpers between the
// tests wrap the steps that repeat, such as reading a field, choosing in a file dialog or
// measuring the colours of drawn text.
const char* const kWalk = "HIERARCHY\nROOT Hips\n{\n  OFFSET 0 0 0\n  CHANNELS 6 Xposition Yposition Zposition "
                          "Zrotation Xrotation Yrotation\n  JOINT Chest\n  {\n    OFFSET 0 10 0\n    CHANNELS 3 "
                          "Zrotation Xrotation Yrotation\n    JOINT Neck\n    {\n      OFFSET 0 10 0\n      CHANNELS 3 "
                          "Zrotation Xrotation Yrotation\n      End Site\n      {\n        OFFSET 0 5 0\n      }\n    "
                          "}\n  }\n}\nMOTION\nFrames: 2\nFrame Time: 0.04\n0 0 0 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 "
                          "0 0 0 0 0 0\n";

class PanelsTest : public ::testing::Test {
protected:
    // Once per process, in the first test's set-up: a failure there fails the test instead of skipping it.
    void SetUp() override
    {
        QString error;
        // Runs ahead of every test, before the import shortcut below. A fatal failure in SetUp
        // keeps GoogleTest from running the test's body, so the tests can use the application
        // without asking again whether it started.
        ASSERT_TRUE(AppHarness::Start(&error)) << error.toStdString();
        // The flag is set after the import has succeeded, as the last step of this method. An
        // import that fails leaves it false, so the next test's set-up tries again instead of
        // running without the joints.
        if (sImported)
            return;
        ASSERT_TRUE(sFolder.isValid());
        // The file stays in the shared folder after the import: the drop test names it and the
        // test on settings staying in place imports it a second time, so it must not be renamed or
        // removed by a test in between.
        const QString path = sFolder.filePath(QStringLiteral("Walk.BVH"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The hierarchy declares 6 channels for Hips and 3 each for Chest and Neck, so each of the
        // two motion lines must hold 6 + 3 + 3 = 12 numbers. A joint added to the text needs its
        // channels added to both lines as well.
        file.write(kWalk);
        // Closing flushes the buffered text to disk; the import below reads the file by its path
        // while this object is still in scope.
        file.close();
        ASSERT_TRUE(AppHarness::Qml(
            QStringLiteral("currentScene.importAnimation(['%1'])").arg(QUrl::fromLocalFile(path).toString()))
                        .toBool());
        sImported = true;
    }

    // Asks the scene by name at each call instead of keeping the identifiers from the import, so
    // the answer belongs to the scene now open, even after a test has made a new scene and
    // imported the walk again.
    static QString Uuid(const char* joint)
    {
        return AppHarness::Qml(QStringLiteral("currentScene.getJointByName('%1').uuid").arg(QLatin1String(joint)))
            .toString();
    }

    // Items of a tool window, through the visual tree: its content is reparented into the window's frame.
    static QQuickItem* FindIn(QQuickItem* item, const QString& objectName)
    {
        // A null item and a match leave by the same return. Because null in gives null out,
        // callers can nest a search inside the result of another one and test the final pointer
        // alone. The item itself counts as a candidate, not just what lies below it.
        if (item == nullptr || item->objectName() == objectName)
            return item;
        // Depth first in the order of the visual children, and the first match ends the search.
        // Where several items share an object name, such as the number field of each settings row,
        // the caller has to start from the right row and not from the window.
        for (QQuickItem* child : item->childItems()) {
            if (QQuickItem* found = FindIn(child, objectName))
                return found;
        }
        return nullptr;
    }

    // Starts at the window's content item, the root of its visual tree. A null window gives null,
    // so a lookup in a window that was not found ends in the caller's null check and not in a
    // crash.
    static QQuickItem* ChildItem(QQuickWindow* window, const QString& objectName)
    {
        return window != nullptr ? FindIn(window->contentItem(), objectName) : nullptr;
    }

    // Shared by all the tests of the class and removed with its contents when the program ends.
    // Tests write scenes and models side by side here, so each new file needs a name that no other
    // test relies on.
    static QTemporaryDir sFolder;
    static bool sImported;
};

QTemporaryDir PanelsTest::sFolder;
bool PanelsTest::sImported = false;

// Selecting adds names at the end of the line and leaves the earlier ones where they were, so the
// text reads in the order of selection and not in that of the hierarchy: Neck comes before its
// ancestor Hips.
TEST_F(PanelsTest, InformationLineNamesTheSelectionInItsOrder)
{
    QObject* line = AppHarness::Find(QStringLiteral("informationLine"));
    ASSERT_NE(line, nullptr);
    // The two flags tell the modes apart: true, false replaces the selection, while false, true
    // toggles one node in it. The second call therefore adds Hips after Neck.
    AppHarness::Qml(QStringLiteral("currentScene.selectByUuid('%1', true, false)").arg(Uuid("Neck")));
    AppHarness::Qml(QStringLiteral("currentScene.selectByUuid('%1', false, true)").arg(Uuid("Hips")));
    EXPECT_EQ(line->property("text").toString(), QStringLiteral("Neck (Joint) | Hips (Joint)"));
    // The same toggling call on a node already selected takes it out, and the remaining name moves
    // to the front without a leftover separator.
    AppHarness::Qml(QStringLiteral("currentScene.selectByUuid('%1', false, true)").arg(Uuid("Neck")));
    EXPECT_EQ(line->property("text").toString(), QStringLiteral("Hips (Joint)"));
    AppHarness::Qml(QStringLiteral("currentScene.deselectAll()"));
    EXPECT_EQ(line->property("text").toString(), QString());
}

// The layer holds its weight as a fraction and the field shows it in percent with two decimals.
// Typing 37.5 stores 37.5 / 100 = 0.375, and the field then rewrites its own text as 37.50.
TEST_F(PanelsTest, LayerWeightIsTypedInPercent)
{
    // The window is brought up through its loader first; the lookup by name below depends on that.
    AppHarness::Qml(QStringLiteral("animLayersLoader.shown = true"));
    QQuickWindow* layers = AppHarness::FindWindow(QStringLiteral("animLayersWindow"));
    ASSERT_NE(layers, nullptr);
    layers->setProperty("expanded", true);
    AppHarness::Spin(50);
    QObject* button = ChildItem(layers, QStringLiteral("newAnimLayerButton"));
    ASSERT_NE(button, nullptr);
    // Raises the button's signal through the meta-object system, so the handler runs without the
    // test needing to know where the button lies. The same way of pressing buttons is used
    // throughout the tests here.
    QMetaObject::invokeMethod(button, "clicked");
    AppHarness::Spin(20);
    // The row's object name contains the layer's name, so this lookup also states the name a newly
    // made layer gets.
    QQuickItem* row = ChildItem(layers, QStringLiteral("animLayerRow:New anim layer"));
    ASSERT_NE(row, nullptr);
    QQuickItem* weight = FindIn(row, QStringLiteral("layerWeightField"));
    ASSERT_NE(weight, nullptr);
    EXPECT_EQ(weight->property("text").toString(), QStringLiteral("100.00"));

    weight->setProperty("text", QStringLiteral("37.5"));
    // Setting the text from code does not count as finished editing. The signal has to be raised
    // by hand, after the text is in place, for the handler to read the new text and send it to the
    // layer.
    QMetaObject::invokeMethod(weight, "editingFinished");
    // The layer object is taken from the row once and its weight is read through it after each
    // edit, so the checks look at the stored value and not at the text in the field.
    const QVariant layer = row->property("animLayer");
    EXPECT_DOUBLE_EQ(layer.value<QObject*>()->property("weight").toDouble(), 0.375);
    EXPECT_EQ(weight->property("text").toString(), QStringLiteral("37.50"));

    // Text that is no number must change nothing: the weight keeps the 0.375 from the edit before,
    // and the field drops the typed word for the weight it still has.
    weight->setProperty("text", QStringLiteral("much"));
    QMetaObject::invokeMethod(weight, "editingFinished");
    EXPECT_DOUBLE_EQ(layer.value<QObject*>()->property("weight").toDouble(), 0.375);
    EXPECT_EQ(weight->property("text").toString(), QStringLiteral("37.50")) << "the field shows the weight in force";

    ASSERT_TRUE(AppHarness::WaitForFrames(2));
    AppHarness::SaveScreenshot(AppHarness::GrabInterface(), QStringLiteral("panels-anim-layers"));
}

// Covers the two meanings of a press on a row: held long enough, it opens everything below the row
// and selects nothing; released quickly, it selects. Rows below a collapsed one do not exist yet,
// so the tests for opened and collapsed look for the row itself and not for its visibility.
TEST_F(PanelsTest, OutlinerClicksSelectAndAHoldOpensTheSubtree)
{
    QQuickWindow* viewer = AppHarness::FindWindow(QStringLiteral("sceneViewerWindow"));
    ASSERT_NE(viewer, nullptr);
    viewer->setProperty("expanded", true);
    AppHarness::Spin(50);
    QQuickItem* hips = ChildItem(viewer, QStringLiteral("outlinerRow:Hips"));
    ASSERT_NE(hips, nullptr);
    EXPECT_EQ(ChildItem(viewer, QStringLiteral("outlinerRow:Neck")), nullptr) << "collapsed at first";

    AppHarness::Qml(QStringLiteral("currentScene.deselectAll()"));
    // The point is given in the row's own coordinates, 120 across and 11 down, and mapped to the
    // scene of the outliner's window. The events go to that window and not to the main one, so the
    // point must belong to it.
    const QPoint onHips = hips->mapToScene(QPointF(120, 11)).toPoint();
    QTest::mousePress(viewer, Qt::LeftButton, Qt::NoModifier, onHips);
    // Held until the hold has opened the whole subtree, however long a loaded machine takes to get there.
    AppHarness::WaitUntil([viewer] { return ChildItem(viewer, QStringLiteral("outlinerRow:Neck")) != nullptr; });
    QTest::mouseRelease(viewer, Qt::LeftButton, Qt::NoModifier, onHips);
    AppHarness::Spin(50);
    EXPECT_NE(ChildItem(viewer, QStringLiteral("outlinerRow:Chest")), nullptr);
    // The selection was emptied just before the press, so a count of zero here means that neither
    // the press nor the release selected the row.
    EXPECT_TRUE(AppHarness::Qml(QStringLiteral("currentScene.getSelectedNodes().length")).toInt() == 0)
        << "the release after a hold selects nothing";

    // This row came into being when the hold opened the subtree, so it can be looked up no earlier
    // than here.
    QQuickItem* neck = ChildItem(viewer, QStringLiteral("outlinerRow:Neck"));
    ASSERT_NE(neck, nullptr);
    const QPoint onNeck = neck->mapToScene(QPointF(150, 11)).toPoint();
    // A row tells a click from a hold by the wall clock, after half a second: clicks that a loaded machine
    // stretched that long are given again, the plain one first, so that each try starts from the same selection.
    const qint64 rowHoldMs = 500;
    const QString both = QStringLiteral("Neck (Joint) | Hips (Joint)");
    QString line;
    for (int attempt = 0; attempt < 5; ++attempt) {
        QElapsedTimer took;
        took.start();
        QTest::mouseClick(viewer, Qt::LeftButton, Qt::NoModifier, onNeck);
        QTest::mouseClick(viewer, Qt::LeftButton, Qt::ShiftModifier, onHips);
        // Taken right after the two clicks and before the loop is spun, so that the 20 ms of
        // spinning do not count towards the time the clicks took.
        const bool stretched = took.elapsed() >= rowHoldMs;
        AppHarness::Spin(20);
        line = AppHarness::Find(QStringLiteral("informationLine"))->property("text").toString();
        // A try whose clicks came in time ends the loop whatever it gave, so a wrong selection
        // after quick clicks is reported at once and not retried away. A slow try is repeated
        // unless it gave the expected line anyway, five tries at most.
        if (!stretched || line == both) {
            break;
        }
    }
    EXPECT_EQ(line, both);
    QTest::mouseClick(viewer, Qt::LeftButton, Qt::AltModifier, onNeck);
    AppHarness::Spin(20);
    EXPECT_EQ(AppHarness::Qml(QStringLiteral("currentScene.getSelectedNodes().length")).toInt(), 2);

    ASSERT_TRUE(AppHarness::WaitForFrames(2));
    AppHarness::SaveScreenshot(AppHarness::GrabInterface(), QStringLiteral("panels-outliner-and-layers"));
}

// QVariant gives 0 for a value it cannot convert to a number, so an expression that yields nothing
// reads as 0 here. Keep that in mind when a new check expects zero.
double SceneDouble(const QString& expression)
{
    return AppHarness::Qml(expression).toDouble();
}

// A field that is not found gives a marker text instead of a null access, so the comparison in the
// test fails with a message that tells the cause.
QString FieldText(const char* name)
{
    QObject* field = AppHarness::Find(QLatin1String(name));
    return field != nullptr ? field->property("text").toString() : QStringLiteral("<missing>");
}

// Types a value into a panel field and presses Enter on it.
void Enter(const char* name, const QString& text)
{
    QObject* field = AppHarness::Find(QLatin1String(name));
    // A fatal assertion leaves just this helper; the test that called it goes on and reports its
    // own failures after this one.
    ASSERT_NE(field, nullptr) << name;
    field->setProperty("text", text);
    // These fields act on the signal that Enter raises, unlike the weight and settings fields,
    // which act when editing is finished. A field moved from one kind to the other needs the
    // matching signal here, or the typed value is not sent.
    QMetaObject::invokeMethod(field, "accepted");
    AppHarness::Spin(20);
}

TEST_F(PanelsTest, TimelineClickPositionsTheSnappedFrameUnderThePlaybackZoom)
{
    AppHarness::Qml(QStringLiteral("currentScene.deselectAll()"));
    // The scene runs to 100 while playback covers 0 to 25. The two ranges differ so that the width
    // checked below shows which one lays out the timeline: spread over the whole scene, a frame
    // would be a quarter as wide.
    AppHarness::Qml(QStringLiteral("currentScene.setEndFrame(100)"));
    AppHarness::Qml(QStringLiteral("currentScene.setPlaybackStartFrame(0)"));
    AppHarness::Qml(QStringLiteral("currentScene.setPlaybackEndFrame(25)"));
    AppHarness::Spin(20);
    QQuickItem* timeline = AppHarness::FindItem(QStringLiteral("timeline"));
    ASSERT_NE(timeline, nullptr);
    const double frameWidth = timeline->property("frameWidth").toDouble();
    EXPECT_DOUBLE_EQ(frameWidth, timeline->width() / 25.0);
    EXPECT_EQ(timeline->property("scroll").toDouble(), 0.0);

    // Aims a quarter of a frame past frame 10, off the whole frames, so that snapping has
    // something to do. With a timeline 1000 pixels wide a frame takes 1000 / 25 = 40 pixels and
    // the click lands at 10.25 * 40 = 410.
    const QPoint click = timeline->mapToScene(QPointF(10.25 * frameWidth, 26)).toPoint();
    QTest::mouseClick(AppHarness::MainWindow(), Qt::LeftButton, Qt::NoModifier, click);
    AppHarness::Spin(20);
    // The frame under the pixel actually clicked, before the scene's snap.
    const double relative = timeline->mapFromScene(QPointF(click)).x() / frameWidth;
    // Converting to whole pixels moves the point by up to half a pixel, which is 0.5 / frameWidth
    // in frames. At 40 pixels to a frame that allows 0.0125 of a frame, so the later checks use
    // the frame really clicked and not 10.25.
    EXPECT_NEAR(relative, 10.25, 0.5 / frameWidth);
    // The scene's own snap gives the expected frame, so the test holds for whatever snapping is in
    // force. The number goes into the expression with nine decimals, since a shorter text could
    // land on the other side of a snapping boundary.
    const double expected = SceneDouble(QStringLiteral("currentScene.snap(%1)").arg(relative, 0, 'f', 9));
    EXPECT_DOUBLE_EQ(SceneDouble(QStringLiteral("currentScene.getCurrentFrame()")), expected);
    EXPECT_EQ(FieldText("currentFrameField"), QString::number(expected, 'f', 2));

    // An empty playback range keeps the zoom it had.
    AppHarness::Qml(QStringLiteral("currentScene.setPlaybackEndFrame(0)"));
    AppHarness::Spin(20);
    // The check applies when the panel took the end of 0 and the range really became empty. A
    // frame width worked out from such a range would divide by zero, so the earlier width has to
    // remain.
    if (SceneDouble(QStringLiteral("animationPanel.playbackEnd")) == 0.0) {
        EXPECT_DOUBLE_EQ(timeline->property("frameWidth").toDouble(), frameWidth);
    }
    // Puts back the range of 0 to 25 that the timeline tests further down work with.
    AppHarness::Qml(QStringLiteral("currentScene.setPlaybackEndFrame(25)"));
}

// One row per field: what Enter sends, read back from the time node.
TEST_F(PanelsTest, FieldsSendTheirTextOnEnterAndShowTheValueInForce)
{
    struct Row {
        const char* field;
        const char* typed;
        const char* attribute;
        double stored;
    };
    // The order matters for the last row: 12.5 lies on the half-frame steps set by the 0.5 in the
    // snapping row above it, and inside the playback range of 5 to 40 set by earlier rows. A row
    // without an attribute name is read from the scene's current frame.
    const Row rows[] = {
        { "endField", "90", "EndFrame", 90 },
        { "playbackStartField", "5", "PlaybackStartFrame", 5 },
        { "playbackEndField", "40", "PlaybackEndFrame", 40 },
        { "snapField", "0.5", "Snapping", 0.5 },
        { "fpsField", "30", "FPS", 30 },
        { "playbackSpeedField", "2", "PlaybackSpeedFactor", 2 },
        { "currentFrameField", "12.5", nullptr, 12.5 },
    };
    for (const Row& row : rows) {
        Enter(row.field, QLatin1String(row.typed));
        // Reads the value from the time node and not from the field, so the check proves that
        // Enter reached the scene. The field's text is compared separately, with two decimals.
        const double value = row.attribute != nullptr
            ? SceneDouble(QStringLiteral("currentScene.getDefaultTime().getAttributeInfos('%1').value")
                              .arg(QLatin1String(row.attribute)))
            : SceneDouble(QStringLiteral("currentScene.getCurrentFrame()"));
        EXPECT_DOUBLE_EQ(value, row.stored) << row.field;
        EXPECT_EQ(FieldText(row.field), QString::number(row.stored, 'f', 2)) << row.field;
    }
    // A word in a number field is refused. The time node keeps the 30 stored by the row above, and
    // the field goes back to showing it.
    Enter("fpsField", QStringLiteral("fast"));
    EXPECT_DOUBLE_EQ(SceneDouble(QStringLiteral("currentScene.getDefaultTime().getAttributeInfos('FPS').value")), 30);
    EXPECT_EQ(FieldText("fpsField"), QStringLiteral("30.00")) << "the field shows the value in force";
    EXPECT_EQ(FieldText("startField"), QStringLiteral("0.00"));
    // Puts back the values that later tests count on: steps of one frame, 25 frames per second,
    // normal speed, and playback from 0 to 25 in a scene of 100 frames. Each entry is a field and
    // its text, split at the colon.
    for (const char* reset : { "snapField:1", "fpsField:25", "playbackSpeedField:1", "endField:100",
             "playbackStartField:0", "playbackEndField:25" }) {
        const QStringList parts = QString::fromLatin1(reset).split(QLatin1Char(':'));
        Enter(parts[0].toLatin1().constData(), parts[1]);
    }
}

// A drag over the timeline starts as a possible click and becomes a selecting band once it is wide
// enough. The test moves 4 pixels, which must select nothing, and then past the left edge, which
// must select every key.
TEST_F(PanelsTest, RubberBandSelectsKeysOnlyOnceFivePixelsWide)
{
    AppHarness::Qml(QStringLiteral("currentScene.selectByUuid('%1', true, false)").arg(Uuid("Hips")));
    for (int frame : { 4, 8 }) {
        AppHarness::Qml(QStringLiteral("currentScene.setCurrentFrame(%1)").arg(frame));
        AppHarness::Qml(QStringLiteral("currentScene.keySelected()"));
    }
    AppHarness::Spin(20);
    const int keys = AppHarness::Qml(QStringLiteral("internalKeyframesModel.length")).toInt();
    // The imported motion may have keys of its own besides the two made here, so the count is read
    // from the model and later compared with the selection instead of being written as a fixed
    // number.
    ASSERT_GE(keys, 2);
    QQuickItem* timeline = AppHarness::FindItem(QStringLiteral("timeline"));
    ASSERT_NE(timeline, nullptr);
    const double frameWidth = timeline->property("frameWidth").toDouble();
    const double lastKey
        = SceneDouble(QStringLiteral("internalKeyframesModel[internalKeyframesModel.length - 1].time"));
    QQuickWindow* window = AppHarness::MainWindow();
    // Three frames to the right of the last key there is no mark under the pointer, so the press
    // starts a band and does not take hold of a key. The later click at the same point relies on
    // this too.
    const QPoint press = timeline->mapToScene(QPointF((lastKey + 3) * frameWidth, 8)).toPoint();
    // Borrows the filter function of JavaScript arrays, which works on any object with a length
    // and indexes, so the keyframe model need not be a real array.
    const auto selectedCount = [] {
        return AppHarness::Qml(
            QStringLiteral(
                "Array.prototype.filter.call(internalKeyframesModel, function (k) { return k.selected }).length"))
            .toInt();
    };

    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, press);
    QTest::mouseMove(window, press - QPoint(4, 0));
    AppHarness::Spin(20);
    EXPECT_EQ(selectedCount(), 0) << "4 pixels select nothing";
    // Goes 20 pixels beyond the timeline's left edge so that the band also takes in a mark
    // standing at frame 0.
    QTest::mouseMove(window, timeline->mapToScene(QPointF(-20, 8)).toPoint());
    AppHarness::Spin(20);
    EXPECT_EQ(selectedCount(), keys) << "a band over every key selects them all";
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, timeline->mapToScene(QPointF(1, 8)).toPoint());
    AppHarness::Spin(20);

    // The outliner test leaves its window unfolded; it is folded here so that the screenshot shows
    // the interface without it.
    if (QQuickWindow* viewer = AppHarness::FindWindow(QStringLiteral("sceneViewerWindow")))
        viewer->setProperty("expanded", false);
    ASSERT_TRUE(AppHarness::WaitForFrames(2));
    AppHarness::SaveScreenshot(AppHarness::GrabInterface(), QStringLiteral("panels-timeline-selected-keys"));

    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, press);
    AppHarness::Spin(20);
    EXPECT_EQ(selectedCount(), 0) << "a press without Shift clears the key selection";
}

// One window holds a JSON script and a JavaScript one, each with its own output. The test runs a
// command from each side with different sizes, 3 and then 2, so that each read of the stored size
// can be traced to the script that set it.
TEST_F(PanelsTest, ScriptingWindowRunsJsonAndShowsTheCommandInBothLanguages)
{
    QObject* action = AppHarness::Qml(QStringLiteral("actions.showScriptingWindowAction")).value<QObject*>();
    ASSERT_NE(action, nullptr);
    QMetaObject::invokeMethod(action, "trigger");
    AppHarness::Spin(50);
    QQuickWindow* window = AppHarness::FindWindow(QStringLiteral("scriptWindow"));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->title(), QStringLiteral("Scripting Window"));
    EXPECT_EQ(window->size(), QSize(600, 800));

    // A JSON command runs as typed.
    window->setProperty("jsonScript",
        QStringLiteral(R"({"object":"scene","command":"setGizmosSize","parameters":{"gizmosSize":"3"}})"));
    QObject* executeJson = ChildItem(window, QStringLiteral("executeJsonButton"));
    ASSERT_NE(executeJson, nullptr);
    QMetaObject::invokeMethod(executeJson, "clicked");
    AppHarness::Spin(20);
    EXPECT_DOUBLE_EQ(
        SceneDouble(QStringLiteral("currentScene.getDefaultDisplaySettings().getAttributeInfos('GizmosSize').value")),
        3);

    // A recorded call made by a script reaches each output in its own language.
    window->setProperty("jsOutput", QString());
    // Both outputs are emptied before the script runs, so that what they hold afterwards comes
    // from this run and not from the JSON command above.
    window->setProperty("jsonOutput", QString());
    window->setProperty("jsScript", QStringLiteral("quenvar.getCurrentScene().setGizmosSize(2)"));
    QObject* executeJs = ChildItem(window, QStringLiteral("executeJSButton"));
    ASSERT_NE(executeJs, nullptr);
    QMetaObject::invokeMethod(executeJs, "clicked");
    AppHarness::Spin(20);
    const QString json = window->property("jsonOutput").toString();
    const QString js = window->property("jsOutput").toString();
    // The number 2 given by the script arrives as the text "2" in the recorded command. The
    // expected piece stops after that value, so the command may carry more parameters without
    // breaking the check.
    EXPECT_TRUE(
        json.contains(QStringLiteral(R"({"command":"setGizmosSize","object":"scene","parameters":{"gizmosSize":"2")")))
        << json.toStdString();
    // The JavaScript side shows the same command as a call that can be run again as a script.
    EXPECT_TRUE(js.contains(QStringLiteral("quenvar.executeJsonCommand("))) << js.toStdString();
    EXPECT_TRUE(js.contains(QStringLiteral("setGizmosSize"))) << js.toStdString();
    EXPECT_DOUBLE_EQ(
        SceneDouble(QStringLiteral("currentScene.getDefaultDisplaySettings().getAttributeInfos('GizmosSize').value")),
        2);

    // The script's own result shows in the JavaScript output, not only in the log.
    window->setProperty("jsScript", QStringLiteral("6 * 7"));
    QMetaObject::invokeMethod(executeJs, "clicked");
    AppHarness::Spin(20);
    // The result line is looked for at the end, since the output grows with each run and still
    // begins with the command recorded before.
    EXPECT_TRUE(window->property("jsOutput").toString().endsWith(QStringLiteral("// Script Result: 42\n")))
        << window->property("jsOutput").toString().toStdString();

    ASSERT_TRUE(AppHarness::WaitForFrames(2));
    // The scripting window is a window of its own, so its picture is taken from it directly.
    AppHarness::SaveScreenshot(window->grabWindow(), QStringLiteral("panels-scripting-window"));

    QObject* clear = ChildItem(window, QStringLiteral("clearJsonOutputButton"));
    ASSERT_NE(clear, nullptr);
    QMetaObject::invokeMethod(clear, "clicked");
    EXPECT_EQ(window->property("jsonOutput").toString(), QString());
    // Compared by its beginning and not by equality: the result of 6 * 7 was added to the
    // JavaScript output after the text was read. Finding that text still in front shows that
    // clearing the JSON side left this side alone.
    EXPECT_TRUE(window->property("jsOutput").toString().startsWith(js)) << "each column clears only its own output";
    window->close();
}

// Sends the drop as the platform would, an enter event followed by the drop itself, and checks
// both the user's message and the log, since a message alone would not prove that nothing was
// imported.
TEST_F(PanelsTest, DroppingTwoFilesOpensNothingAndSaysWhy)
{
    QQuickWindow* window = AppHarness::MainWindow();
    const QPoint onView(window->width() / 2, window->height() / 3);
    // The set-up has written the first of these files; the second is a name alone. The refusal
    // depends on the number of addresses, so it has to come before either file is read.
    const QList<QUrl> urls { QUrl::fromLocalFile(sFolder.filePath(QStringLiteral("Walk.BVH"))),
        QUrl::fromLocalFile(sFolder.filePath(QStringLiteral("Run.bvh"))) };
    // Both events hold a pointer to this object, so it has to outlive them; it stands before them
    // in the same scope for that reason.
    QMimeData mime;
    mime.setUrls(urls);
    // Remembers the place in the log before the events are sent. The loop at the end reads the
    // commands from there on, so imports made by earlier tests do not count.
    const qint64 mark = LogMark();
    QDragEnterEvent enter(onView, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    QDropEvent drop(onView, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);
    AppHarness::Spin(20);

    EXPECT_TRUE(AppHarness::Find(QStringLiteral("messageLine"))
                    ->property("text")
                    .toString()
                    .contains(QStringLiteral("Cannot open several files at once")));
    for (const QString& command : AppHarness::CommandsSince(mark))
        EXPECT_FALSE(command.contains(QStringLiteral("import"), Qt::CaseInsensitive)) << command.toStdString();
}

TEST_F(PanelsTest, ExportPanelSwitchesSendAtOnceAndAnEmptyNameIsRefused)
{
    QObject* action = AppHarness::Qml(QStringLiteral("actions.exportAnimationAction")).value<QObject*>();
    ASSERT_NE(action, nullptr);
    QMetaObject::invokeMethod(action, "trigger");
    AppHarness::Spin(50);
    QObject* panel = AppHarness::Find(QStringLiteral("exportPanel"));
    ASSERT_NE(panel, nullptr);
    // Either state is accepted: a popup is visible from the start of its opening and counts as
    // opened when that has finished, and 50 ms need not be enough for that.
    EXPECT_TRUE(panel->property("opened").toBool() || panel->property("visible").toBool());

    struct Row {
        const char* control;
        const char* attribute;
    };
    // Each switch has two choices, and its index is the very number stored in the export options
    // node, which is why the loop can compare the two without a table of values.
    const Row rows[] = { { "framesRangeSwitch", "FramesRangeMode" }, { "bakeModeSwitch", "BakeMode" },
        { "fileFormatSwitch", "FileFormat" }, { "fbxVersionSwitch", "FbxFileVersion" } };
    // A popup's controls hang below its content item, so the searches in the visual tree start
    // there.
    QQuickItem* content = panel->property("contentItem").value<QQuickItem*>();
    for (const Row& row : rows) {
        QQuickItem* control = FindIn(content, QLatin1String(row.control));
        ASSERT_NE(control, nullptr) << row.control;
        const QString read = QStringLiteral("currentScene.getDefaultFbxOptionsSettings().getAttributeInfos('%1').value")
                                 .arg(QLatin1String(row.attribute));
        EXPECT_EQ(control->property("currentIndex").toInt(), AppHarness::Qml(read).toInt()) << row.control;
        // Picks the other of two choices, 0 becoming 1 and 1 becoming 0. A switch with three
        // choices would need another rule here. The options stay switched over when the test ends,
        // and later exports in this process run with them.
        const int other = 1 - control->property("currentIndex").toInt();
        control->setProperty("currentIndex", other);
        // Changing the index from code does not raise the signal that a user's choice raises, so
        // it is raised by hand with the new index. The stored option is then read without the
        // export having been started.
        QMetaObject::invokeMethod(control, "activated", Q_ARG(int, other));
        AppHarness::Spin(10);
        EXPECT_EQ(AppHarness::Qml(read).toInt(), other) << row.control;
    }

    ASSERT_TRUE(AppHarness::WaitForFrames(2));
    AppHarness::SaveScreenshot(AppHarness::GrabInterface(), QStringLiteral("panels-export-panel"));

    // Two spaces and not an empty text: the name has to be trimmed before it is tested, or this
    // would pass as a file name.
    panel->setProperty("fileName", QStringLiteral("  "));
    QQuickItem* exportButton = FindIn(content, QStringLiteral("exportAnimationButton"));
    ASSERT_NE(exportButton, nullptr);
    QMetaObject::invokeMethod(exportButton, "clicked");
    AppHarness::Spin(20);
    EXPECT_TRUE(AppHarness::Find(QStringLiteral("messageLine"))
                    ->property("text")
                    .toString()
                    .contains(QStringLiteral("Export file name cannot be empty")));
    EXPECT_TRUE(panel->property("visible").toBool()) << "the panel stays for a name";
    QMetaObject::invokeMethod(panel, "close");
    AppHarness::Spin(20);
}

// One row per field family of the settings accordions, each read back from the ghosts settings node.
TEST_F(PanelsTest, SettingsRowsWriteThroughTheSceneAndShowTheValueInForce)
{
    QQuickWindow* properties = AppHarness::FindWindow(QStringLiteral("propertiesWindow"));
    ASSERT_NE(properties, nullptr);
    properties->setProperty("expanded", true);
    AppHarness::Spin(50);
    // The rows are found by the label the user sees, so changing a label in the interface means
    // changing it in these tests too.
    const auto row = [&](const char* label) {
        return ChildItem(properties, QStringLiteral("settingRow:") + QLatin1String(label));
    };
    const auto stored = [](const char* attribute) {
        return AppHarness::Qml(QStringLiteral("currentScene.getDefaultGhostsSettings().getAttributeInfos('%1').value")
                                   .arg(QLatin1String(attribute)));
    };

    QQuickItem* check = FindIn(row("Visibility"), QStringLiteral("checkField"));
    ASSERT_NE(check, nullptr);
    // Starts from whatever is stored and asks for the opposite, so the check on the check box does
    // not depend on a default or on an earlier test.
    const bool visible = stored("Visibility").toBool();
    check->setProperty("checked", !visible);
    QMetaObject::invokeMethod(check, "toggled");
    EXPECT_EQ(stored("Visibility").toBool(), !visible);

    QQuickItem* mode = FindIn(row("View Mode"), QStringLiteral("switchField"));
    ASSERT_NE(mode, nullptr);
    mode->setProperty("currentIndex", 1);
    QMetaObject::invokeMethod(mode, "activated", Q_ARG(int, 1));
    EXPECT_EQ(stored("ViewMode").toInt(), 1);

    QQuickItem* intensity = FindIn(row("Intensity"), QStringLiteral("numberField"));
    ASSERT_NE(intensity, nullptr);
    intensity->setProperty("text", QStringLiteral("0.5"));
    QMetaObject::invokeMethod(intensity, "editingFinished");
    EXPECT_DOUBLE_EQ(stored("Intensity").toDouble(), 0.5);
    // Three ways to be refused: a number outside the setting's range, a word, and nothing at all.
    // Each time the node keeps the 0.5 stored above, and the field goes back to 0.50, so the next
    // refused text starts from the same state.
    for (const char* refused : { "7", "much", "" }) {
        intensity->setProperty("text", QLatin1String(refused));
        QMetaObject::invokeMethod(intensity, "editingFinished");
        EXPECT_DOUBLE_EQ(stored("Intensity").toDouble(), 0.5) << refused;
        EXPECT_EQ(intensity->property("text").toString(), QStringLiteral("0.50")) << refused;
    }

    QQuickItem* colorRow = row("Preceding end");
    ASSERT_NE(colorRow, nullptr);
    // Functions written in QML take their parameters as variants, so the colour is wrapped in one
    // and passed under that type. Passing it as a plain colour would not match the function's
    // signature.
    QMetaObject::invokeMethod(colorRow, "setColor", Q_ARG(QVariant, QVariant::fromValue(QColor(255, 0, 0, 255))));
    const QVariantList color = stored("PrecedingEndColor").toList();
    // Checked before the components are indexed; a fourth one for opacity may follow. Components
    // run from 0 to 1, so 255 in the chosen colour is read back as 1.0.
    ASSERT_GE(color.size(), 3);
    EXPECT_DOUBLE_EQ(color[0].toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(color[1].toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(color[2].toDouble(), 0.0);

    ASSERT_TRUE(AppHarness::WaitForFrames(2));
    AppHarness::SaveScreenshot(AppHarness::GrabInterface(), QStringLiteral("panels-settings-ghosts"));
    properties->setProperty("expanded", false);
}

// The ghosts' colour pickers stand under a "Gradient" heading and the streaming's two inactive-time boxes under
// "When becoming inactive"; every field, the third of an X, Y, Z row too, lies inside the window.
TEST_F(PanelsTest, PropertiesHeadingsStandOverTheirRowsInsideTheWindow)
{
    QQuickWindow* properties = AppHarness::FindWindow(QStringLiteral("propertiesWindow"));
    ASSERT_NE(properties, nullptr);
    properties->setProperty("expanded", true);
    AppHarness::Spin(50);
    const auto row = [&](const char* label) {
        return ChildItem(properties, QStringLiteral("settingRow:") + QLatin1String(label));
    };
    // The rows under each heading are listed from top to bottom, and the loop below relies on that
    // order.
    const struct {
        const char* heading;
        std::vector<const char*> under;
    } headings[] = {
        { "Gradient", { "Preceding end", "Preceding start", "Following start", "Following end" } },
        { "When becoming inactive", { "Send joint values", "Continue streaming" } },
    };
    for (const auto& h : headings) {
        QQuickItem* heading = row(h.heading);
        ASSERT_NE(heading, nullptr) << h.heading;
        EXPECT_TRUE(heading->isVisible()) << h.heading;
        // A heading is a settings row like the others, with all of its fields present but hidden.
        // The search therefore has to find each field and then see that it is not visible.
        for (const char* field : { "numberField", "switchField", "checkField", "colorField", "textField" })
            EXPECT_FALSE(FindIn(heading, QLatin1String(field))->isVisible()) << h.heading << ": a heading has no field";
        // Starts at the heading and moves down with each row, so each label has to lie below the
        // one before it and not merely somewhere below the heading. The indent, in contrast, is
        // measured against the heading each time.
        double y = heading->mapToScene(QPointF(0, 0)).y();
        for (const char* label : h.under) {
            QQuickItem* under = row(label);
            ASSERT_NE(under, nullptr) << label;
            const QPointF at = under->mapToScene(QPointF(0, 0));
            EXPECT_GT(at.y(), y) << label << " follows " << h.heading;
            EXPECT_GT(at.x(), heading->mapToScene(QPointF(0, 0)).x()) << label << " is indented";
            y = at.y();
        }
    }
    QQuickItem* translate = row("Translate");
    ASSERT_NE(translate, nullptr);
    QQuickItem* z = FindIn(translate, QStringLiteral("vectorFieldZ"));
    ASSERT_NE(z, nullptr);
    EXPECT_LE(z->mapToScene(QPointF(z->width(), 0)).x(), properties->width()) << "the Z field is not cut";

    // The screenshot shows the two accordions with their new rows, the others folded and the panel scrolled to
    // the first.
    const char* const others[] = { "generalAccordion", "transformAccordion", "jointAccordion", "cameraSettings",
        "displaySettings", "sketchSettings", "mirrorSettings", "ikSettings" };
    // Some of these sections may be absent from the tree, so a lookup that finds nothing is passed
    // over. The same list unfolds them again at the end of the test.
    for (const char* name : others)
        if (QQuickItem* accordion = ChildItem(properties, QLatin1String(name)))
            accordion->setProperty("expanded", false);
    AppHarness::Spin(50);
    QQuickItem* panel = ChildItem(properties, QStringLiteral("propertiesPanel"));
    ASSERT_NE(panel, nullptr);
    // Two levels are involved: the panel's content item is the view that scrolls, and that view
    // has a content item in which the sections lie.
    auto* flickable = panel->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(flickable, nullptr);
    for (const auto& [accordion, screenshot] :
        { std::pair<const char*, const char*> { "ghostsSettings", "panels-properties-gradient" },
            { "streamingSettings", "panels-properties-when-becoming-inactive" } }) {
        QQuickItem* shown = ChildItem(properties, QLatin1String(accordion));
        ASSERT_NE(shown, nullptr);
        // The position is taken relative to the scrolled content and not to the window. That is
        // the number the view's scroll offset expects, and it stays the same however far the panel
        // is scrolled.
        const double top = shown->mapToItem(flickable->property("contentItem").value<QQuickItem*>(), QPointF(0, 0)).y();
        flickable->setProperty("contentY", top);
        ASSERT_TRUE(AppHarness::WaitForFrames(2));
        AppHarness::Spin(100);
        AppHarness::SaveScreenshot(AppHarness::GrabInterface(), QLatin1String(screenshot));
    }
    flickable->setProperty("contentY", 0);
    for (const char* name : others)
        if (QQuickItem* accordion = ChildItem(properties, QLatin1String(name)))
            accordion->setProperty("expanded", true);
    properties->setProperty("expanded", false);
}

// The ghosts changed by a command, as a script or a peer sends it, show at once on the slider and in the panel.
TEST_F(PanelsTest, GhostSliderAndPanelFollowAGhostsCommand)
{
    QQuickWindow* properties = AppHarness::FindWindow(QStringLiteral("propertiesWindow"));
    ASSERT_NE(properties, nullptr);
    properties->setProperty("expanded", true);
    AppHarness::Spin(50);
    // The end and the start get different values, 14 and 6, so a slider that mixed up the two ends
    // would be noticed. The commands go through the JSON entry point, with no panel field
    // involved.
    for (const char* command : { R"({"object":"scene","command":"setGhostsEndFrame","parameters":{"endFrame":"14"}})",
             R"({"object":"scene","command":"setGhostsStartFrame","parameters":{"startFrame":"6"}})" })
        AppHarness::Qml(QStringLiteral("quenvar.executeJsonCommand('%1')").arg(QLatin1String(command)));
    AppHarness::Spin(20);
    EXPECT_DOUBLE_EQ(AppHarness::Qml(QStringLiteral("animationPanel.ghostsStart")).toDouble(), 6.0);
    EXPECT_DOUBLE_EQ(AppHarness::Qml(QStringLiteral("animationPanel.ghostsEnd")).toDouble(), 14.0);
    QQuickItem* start
        = FindIn(ChildItem(properties, QStringLiteral("settingRow:Start frame")), QStringLiteral("numberField"));
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->property("text").toString(), QStringLiteral("6.00"));
    properties->setProperty("expanded", false);
}

// The file dialogs: the kind shown, its title and filter; a test picks the file as a user would accept it.
QObject* FileDialogs()
{
    // The dialogs come from a loader, whose item can be null while nothing has been loaded. The
    // callers below check for that, or call this once a dialog is known to be shown.
    return AppHarness::Qml(QStringLiteral("fileDialogsLoader.item")).value<QObject*>();
}

// Gives the kind of the dialog on screen, or an empty text when there is none: nothing loaded, no
// dialog made, or one that is no longer visible. Tests compare with an empty text to state that no
// dialog appeared.
QString ShownDialog()
{
    QObject* dialogs = FileDialogs();
    if (dialogs == nullptr)
        return QString();
    QObject* dialog = dialogs->property("dialog").value<QObject*>();
    return dialog != nullptr && dialog->property("visible").toBool() ? dialogs->property("kind").toString() : QString();
}

void ChooseInDialog(const QStringList& paths)
{
    QVariantList urls;
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(path).toString());
    QObject* dialogs = FileDialogs();
    ASSERT_NE(dialogs, nullptr);
    // Hands the chosen paths to the dialogs' own function as file addresses, without going through
    // the dialog's controls. The list is wrapped in one more variant, because the function takes a
    // single parameter that holds the whole list.
    QMetaObject::invokeMethod(dialogs, "choose", Q_ARG(QVariant, QVariant(urls)));
    AppHarness::Spin(30);
}

void CloseDialog()
{
    // With no dialogs loaded this just spins the loop, so a test can call it as clean-up in that
    // state.
    if (QObject* dialogs = FileDialogs())
        QMetaObject::invokeMethod(dialogs->property("dialog").value<QObject*>(), "close");
    AppHarness::Spin(20);
}

// The first argument is a JavaScript expression that yields a node, not the name of one, so the
// same helper serves default settings, joints found by identifier and entries of a list.
QVariant Attribute(const QString& node, const char* attribute)
{
    return AppHarness::Qml(QStringLiteral("%1.getAttributeInfos('%2').value").arg(node, QLatin1String(attribute)));
}

// Which panels the start-up opens: the welcome panel until the user turns it off, the consent panel while the
// answer is "ask me later", the rating panel on the tenth launch only.
TEST_F(PanelsTest, StartUpPanelsFollowTheSettingsAndTheUpdatePanelShowsTheSize)
{
    struct Row {
        bool hideGettingStarted;
        int consent;
        int launches;
        const char* shown;
    };
    // Consent 1 is the open answer and brings the usage panel, while 0 and 2 are answers already
    // given and do not. Launch 10 brings the rating panel; the rows with 9 and 11 stand on either
    // side of it and must not.
    const Row rows[] = { { false, 1, 1, "gettingStarted usageData" }, { true, 2, 10, "rating" }, { true, 0, 11, "" },
        { false, 0, 9, "gettingStarted" } };
    for (const Row& row : rows) {
        // All the settings are assigned in the same script, ahead of the call that decides on the
        // panels, so the decision sees a complete row and not a mix with the one before.
        AppHarness::Qml(QStringLiteral("mainSettings.hideGettingStarted = %1; quenvar.dataCollectionStatus = %2; "
                                       "nbLaunches = %3; showStartupPanels()")
                            .arg(row.hideGettingStarted ? QStringLiteral("true") : QStringLiteral("false"))
                            .arg(row.consent)
                            .arg(row.launches));
        AppHarness::Spin(20);
        EXPECT_EQ(AppHarness::Qml(QStringLiteral("startupPanels.join(' ')")).toString(), QLatin1String(row.shown));
        // One at a time, each once the one before it has closed.
        const QStringList shown = QString::fromLatin1(row.shown).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Runs one turn more than there are panels, so that the last turn checks that nothing
        // opens after the final one closes. For the first row, turn 0 shows the getting started
        // panel, turn 1 the usage panel and turn 2 none. A row with no panels still gets one turn.
        for (int turn = 0; turn <= shown.size(); ++turn) {
            for (const char* panel : { "gettingStartedPanel", "usageDataPanel", "ratingPanel" }) {
                // The names in the table lack the ending that the object names carry, so it is cut
                // off here for the comparison and put back below to find the panel to close.
                const QString kind = QString::fromLatin1(panel).remove(QStringLiteral("Panel"));
                EXPECT_EQ(AppHarness::Find(QLatin1String(panel))->property("visible").toBool(),
                    turn < shown.size() && shown[turn] == kind)
                    << panel << " at turn " << turn << " of " << row.shown;
            }
            if (turn < shown.size()) {
                QMetaObject::invokeMethod(AppHarness::Find(shown[turn] + QStringLiteral("Panel")), "close");
                AppHarness::Spin(20);
            }
        }
        AppHarness::Qml(QStringLiteral("informationPanels.closeAll()"));
    }
    QObject* usage = AppHarness::Find(QStringLiteral("usageDataPanel"));
    ASSERT_NE(usage, nullptr);

    // The update panel shows the size with two decimals.
    AppHarness::Qml(QStringLiteral("globalSignals.newUpdateAvailable('2.4.7', '', 12.3456)"));
    AppHarness::Spin(20);
    QObject* update = AppHarness::Find(QStringLiteral("updatePanel"));
    ASSERT_NE(update, nullptr);
    EXPECT_TRUE(update->property("visible").toBool());
    const QString body = update->property("body").toString();
    // The size given was 12.3456; two decimals round it to 12.35.
    EXPECT_TRUE(body.contains(QStringLiteral("<b>Latest version: </b>2.4.7 (file size: 12.35 MB)")))
        << body.toStdString();
    QMetaObject::invokeMethod(update, "close");

    // "Yes" of the consent panel sets the consent; the rating buttons hide theirs.
    AppHarness::Qml(QStringLiteral("showDialog('usageData')"));
    // The number passed with the signal is the answer itself and lands unchanged in the consent
    // setting.
    QMetaObject::invokeMethod(usage, "chosen", Q_ARG(int, 2));
    EXPECT_EQ(AppHarness::Qml(QStringLiteral("quenvar.dataCollectionStatus")).toInt(), 2);
    // Puts the open answer back, so that the tests after this one do not run with a consent given
    // here.
    AppHarness::Qml(QStringLiteral("quenvar.dataCollectionStatus = 1"));

    // The shortcuts panel lists each menu's actions that have a shortcut; the about panel names the revision.
    AppHarness::Qml(QStringLiteral("showDialog('shortcuts')"));
    const QString shortcuts = AppHarness::Find(QStringLiteral("shortcutsPanel"))->property("body").toString();
    EXPECT_TRUE(shortcuts.contains(QStringLiteral("<u>File</u>"))) << shortcuts.toStdString();
    EXPECT_TRUE(shortcuts.contains(QStringLiteral("<b>Ctrl+N: </b>New"))) << shortcuts.toStdString();
    EXPECT_FALSE(shortcuts.contains(QStringLiteral("Merge..."))) << "an action without a shortcut is not listed";
    AppHarness::Qml(QStringLiteral("showDialog('about')"));
    const QString about = AppHarness::Find(QStringLiteral("aboutPanel"))->property("body").toString();
    EXPECT_TRUE(about.contains(QStringLiteral("From revision: ")
        + AppHarness::Qml(QStringLiteral("quenvar.getVersionInformation()[4]")).toString()))
        << about.toStdString();
    AppHarness::Qml(QStringLiteral("informationPanels.closeAll()"));

    // The tool tip comes a while after the pointer arrives, not at once, and goes a while after it leaves. How long
    // a loaded machine takes to run the timers is no part of it: the test waits for each change.
    QObject* tooltip = AppHarness::Find(QStringLiteral("toolTooltip"));
    ASSERT_NE(tooltip, nullptr);
    AppHarness::Qml(QStringLiteral("activateTooltip('Sketch', 'S', 'Draws a line', '')"));
    // Read with no turn of the event loop since the call, so a tip that waits for a timer cannot
    // be visible yet. The check after the deactivation works the same way round.
    EXPECT_FALSE(tooltip->property("visible").toBool()) << "the tip shows at once";
    AppHarness::WaitUntil([tooltip] { return tooltip->property("visible").toBool(); });
    // The tip shows the name in capitals and bold, the shortcut in brackets and the description on
    // a second line.
    EXPECT_EQ(tooltip->property("text").toString(), QStringLiteral("<b>SKETCH</b> (S)<br>Draws a line"));
    AppHarness::Qml(QStringLiteral("deactivateTooltip()"));
    EXPECT_TRUE(tooltip->property("visible").toBool()) << "the tip goes at once";
    AppHarness::WaitUntil([tooltip] { return !tooltip->property("visible").toBool(); });
}

// One row per field family over the selected joint, then the settings that scale what they show.
TEST_F(PanelsTest, PropertiesShowTheSelectedJointAndWriteEachFieldFamily)
{
    QQuickWindow* properties = AppHarness::FindWindow(QStringLiteral("propertiesWindow"));
    ASSERT_NE(properties, nullptr);
    properties->setProperty("expanded", true);
    AppHarness::Qml(QStringLiteral("currentScene.deselectAll()"));
    AppHarness::Spin(50);
    // Counts an item as shown when it exists and is visible, so a section that was not built and
    // one that is hidden give the same answer.
    const auto shown = [&](const char* name) {
        QQuickItem* item = ChildItem(properties, QLatin1String(name));
        return item != nullptr && item->isVisible();
    };
    EXPECT_FALSE(shown("generalAccordion")) << "nothing selected: only the settings";
    EXPECT_TRUE(shown("displaySettings"));

    const QString hips = Uuid("Hips");
    AppHarness::Qml(QStringLiteral("currentScene.selectByUuid('%1', true, false)").arg(hips));
    AppHarness::Spin(50);
    ASSERT_TRUE(shown("generalAccordion"));
    ASSERT_TRUE(shown("jointAccordion"));
    EXPECT_FALSE(shown("lightAccordion"));
    const auto field = [&](const char* label, const char* kind) {
        return FindIn(ChildItem(properties, QStringLiteral("settingRow:") + QLatin1String(label)), QLatin1String(kind));
    };
    const QString joint = QStringLiteral("currentScene.getJointByUUID('%1')").arg(hips);
    QQuickItem* name = field("Name", "textField");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->property("text").toString(), QStringLiteral("Hips"));

    QQuickItem* weight = field("Trans Weight", "numberField");
    ASSERT_NE(weight, nullptr);
    EXPECT_EQ(weight->property("text").toString(), QStringLiteral("100.00"));
    // The refused word comes second on purpose: it has to leave the 50 stored by the first round.
    // Unlike an animation layer's weight, this one is stored in percent, so no division by 100
    // takes place.
    for (const char* typed : { "50", "much" }) {
        weight->setProperty("text", QLatin1String(typed));
        QMetaObject::invokeMethod(weight, "editingFinished");
        EXPECT_DOUBLE_EQ(Attribute(joint, "TransWeight").toDouble(), 50) << typed;
        EXPECT_EQ(weight->property("text").toString(), QStringLiteral("50.00")) << typed;
    }

    // A marked label takes its attribute into copy and paste for every joint.
    const auto copied = [] {
        return AppHarness::Qml(QStringLiteral("currentScene.getDefaultCopyPasteSettings().getAttributeInfos('Joint')"
                                              ".value.join(' ')"))
            .toString()
            .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    };
    // A click on the label switches the mark over, so the expected state is the opposite of the
    // one found, whatever the copy settings were when the test began.
    const bool wasCopied = copied().contains(QStringLiteral("Name"));
    QQuickItem* label = FindIn(ChildItem(properties, QStringLiteral("settingRow:Name")), QStringLiteral("rowLabel"));
    ASSERT_NE(label, nullptr);
    QTest::mouseClick(properties, Qt::LeftButton, Qt::NoModifier, label->mapToScene(QPointF(10, 8)).toPoint());
    AppHarness::Spin(30);
    EXPECT_EQ(copied().contains(QStringLiteral("Name")), !wasCopied);
    // The label carries a sign at its end while its attribute takes part in copying, so the text
    // has to agree with the stored list.
    EXPECT_EQ(label->property("text").toString().endsWith(QStringLiteral("\u2398")), !wasCopied);

    QQuickItem* pinning = field("Down pinning mode", "switchField");
    ASSERT_NE(pinning, nullptr);
    pinning->setProperty("currentIndex", 1);
    QMetaObject::invokeMethod(pinning, "activated", Q_ARG(int, 1));
    EXPECT_EQ(Attribute(joint, "DownPinningMode").toInt(), 1);

    QQuickItem* sketchable = field("Sketchable", "checkField");
    ASSERT_NE(sketchable, nullptr);
    EXPECT_TRUE(sketchable->property("checked").toBool());
    sketchable->setProperty("checked", false);
    QMetaObject::invokeMethod(sketchable, "toggled");
    EXPECT_FALSE(Attribute(joint, "Sketchable").toBool());

    QQuickItem* background = ChildItem(properties, QStringLiteral("settingRow:Background up color"));
    ASSERT_NE(background, nullptr);
    QMetaObject::invokeMethod(background, "setColor", Q_ARG(QVariant, QVariant::fromValue(QColor(0, 0, 255))));
    const QVariantList color
        = Attribute(QStringLiteral("currentScene.getDefaultDisplaySettings()"), "BckgUpColor").toList();
    // Checked ahead of the indexing below. Blue comes third, so the pure blue given above reads as
    // 1.0 at index 2 and 0.0 at index 0.
    ASSERT_GE(color.size(), 3);
    EXPECT_DOUBLE_EQ(color[2].toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(color[0].toDouble(), 0.0);

    // Shown in thousandths, stored as typed / 1000.
    AppHarness::Qml(QStringLiteral("currentScene.setNumIKRelTransTolerance(0.005)"));
    AppHarness::Spin(20);
    QQuickItem* tolerance = field("Rel. trans. tolerance", "numberField");
    ASSERT_NE(tolerance, nullptr);
    // The stored 0.005 times 1000 shows as 5, without decimals. The way back divides, so the 8
    // typed below is stored as 8 / 1000 = 0.008.
    EXPECT_EQ(tolerance->property("text").toString(), QStringLiteral("5"));
    tolerance->setProperty("text", QStringLiteral("8"));
    QMetaObject::invokeMethod(tolerance, "editingFinished");
    EXPECT_DOUBLE_EQ(
        Attribute(QStringLiteral("currentScene.getNodes('NumIKManager')[0]"), "NumIKRelTransTolerance").toDouble(),
        0.008);

    ASSERT_TRUE(AppHarness::WaitForFrames(2));
    AppHarness::SaveScreenshot(AppHarness::GrabInterface(), QStringLiteral("panels-properties-joint"));

    // In the curves view no node panel and of the settings only the curve view's (and streaming's).
    AppHarness::Qml(QStringLiteral("currentScene.setSceneMode(1)"));
    AppHarness::Spin(50);
    EXPECT_FALSE(shown("generalAccordion"));
    EXPECT_FALSE(shown("cameraSettings"));
    EXPECT_TRUE(shown("curvesViewSettings"));
    AppHarness::Qml(QStringLiteral("currentScene.setSceneMode(0)"));
    AppHarness::Spin(50);
    EXPECT_TRUE(shown("jointAccordion"));

    // Looked up again after the two changes of scene mode instead of using the earlier pointer,
    // since the joint's section was taken away and brought back in between. The joint is then made
    // sketchable again for the tests that follow.
    sketchable = field("Sketchable", "checkField");
    ASSERT_NE(sketchable, nullptr);
    sketchable->setProperty("checked", true);
    QMetaObject::invokeMethod(sketchable, "toggled");
    properties->setProperty("expanded", false);
}

// The joint panel's Type row shows what the joint holds, a type no choice offers by its name, and offers the types a
// joint can be given: three degrees of freedom or six.
TEST_F(PanelsTest, TheTypeRowShowsTheJointsTypeAndSetsTheOneChosen)
{
    QQuickWindow* properties = AppHarness::FindWindow(QStringLiteral("propertiesWindow"));
    ASSERT_NE(properties, nullptr);
    properties->setProperty("expanded", true);
    const QString chest = Uuid("Chest");
    const QString joint = QStringLiteral("currentScene.getJointByUUID('%1')").arg(chest);
    // Clears the selection before selecting, so that the panel is filled anew even for the joint
    // it already shows, and returns the type switch as it is after that. Each caller takes the
    // fresh pointer and does not keep an older one.
    const auto show = [&](const QString& uuid) {
        AppHarness::Qml(QStringLiteral("currentScene.deselectAll()"));
        AppHarness::Qml(QStringLiteral("currentScene.selectByUuid('%1', true, false)").arg(uuid));
        AppHarness::Spin(50);
        return FindIn(ChildItem(properties, QStringLiteral("settingRow:Type")), QStringLiteral("switchField"));
    };
    QQuickItem* type = show(Uuid("Hips"));
    ASSERT_NE(type, nullptr);
    // The types follow from the channels in the imported file: Hips has six, three for position
    // and three for rotation, while Chest has three rotations.
    EXPECT_EQ(type->property("displayText").toString(), QStringLiteral("6 DoF"));
    type = show(chest);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->property("displayText").toString(), QStringLiteral("3 DoF"));

    // An elbow, as a file may hold one.
    AppHarness::Qml(joint + QStringLiteral(".setAttributeValue('AnatomicalType', '3')"));
    // The type was changed by a script, so the joint is selected again to fill the row from the
    // node. This type is not among the two choices, yet its name has to show.
    type = show(chest);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->property("displayText").toString(), QStringLiteral("Elbow (2 DoF)"));
    const struct {
        int chosen;
        int held;
        const char* shown;
    } choices[] = { { 1, 7, "6 DoF" }, { 0, 5, "3 DoF" } };
    // The index of a choice is not the number stored: index 1 stores 7 and index 0 stores 5. Six
    // degrees come first and three last, so the chest again shows the type it had at the start.
    for (const auto& choice : choices) {
        type->setProperty("currentIndex", choice.chosen);
        QMetaObject::invokeMethod(type, "activated", Q_ARG(int, choice.chosen));
        AppHarness::Spin(20);
        EXPECT_EQ(Attribute(joint, "AnatomicalType").toInt(), choice.held);
        EXPECT_EQ(type->property("displayText").toString(), QLatin1String(choice.shown));
    }
    properties->setProperty("expanded", false);
}

// Dragging a selected key mark moves the keys by whole snapped frames, and a mouse moving over it afterwards
// without a button moves nothing; dragging the playback range's end dot sets the playback end.
TEST_F(PanelsTest, TimelineDragsMoveSelectedKeysAndThePlaybackEnd)
{
    AppHarness::Qml(QStringLiteral("currentScene.selectByUuid('%1', true, false)").arg(Uuid("Hips")));
    for (int frame : { 4, 8 }) {
        AppHarness::Qml(QStringLiteral("currentScene.setCurrentFrame(%1)").arg(frame));
        AppHarness::Qml(QStringLiteral("currentScene.keySelected()"));
    }
    AppHarness::Spin(30);
    const auto keyTimes = [] {
        return AppHarness::Qml(QStringLiteral("Array.prototype.map.call(internalKeyframesModel, function (k) { "
                                              "return k.time }).join(' ')"))
            .toString();
    };
    ASSERT_TRUE(keyTimes().contains(QStringLiteral("8"))) << keyTimes().toStdString();
    QQuickItem* timeline = AppHarness::FindItem(QStringLiteral("timeline"));
    ASSERT_NE(timeline, nullptr);
    const double frameWidth = timeline->property("frameWidth").toDouble();
    // Gives the drag enough pixels to be told from a click: at more than 4 pixels to a frame, two
    // frames are more than 8 pixels.
    ASSERT_GT(frameWidth, 4.0);
    const double scroll = timeline->property("scroll").toDouble();
    QQuickWindow* window = AppHarness::MainWindow();
    // Clears the key selection left by making the keys, so that the press itself has to select the
    // mark before the drag can move it.
    AppHarness::Qml(QStringLiteral("currentScene.deselectAllKeys()"));
    AppHarness::Spin(20);
    // The scroll offset is subtracted because the mark's place follows the scrolled timeline. The
    // point lies 24 pixels down, on the marks; the rubber band test presses at 8, above them.
    const QPoint onKey = timeline->mapToScene(QPointF(8 * frameWidth - scroll, 24)).toPoint();
    const QPoint twoFramesOn = onKey + QPoint(qRound(2 * frameWidth), 0);

    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, onKey);
    // Moves in half-frame steps, 0.5, 1, 1.5 and 2 frames. At 40 pixels to a frame these are 20,
    // 40, 60 and 80 pixels. The stops between frames test the snapping on the way, and the key has
    // to end at frame 8 + 2 = 10.
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(window, onKey + QPoint(qRound(step * frameWidth / 2), 0));
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, twoFramesOn);
    AppHarness::Spin(30);
    const QString moved = keyTimes();
    // The list is split before the search so that whole entries are compared; looking for 8 in the
    // joined text would also find it inside 18.
    EXPECT_TRUE(moved.split(QLatin1Char(' ')).contains(QStringLiteral("10"))) << moved.toStdString();
    EXPECT_FALSE(moved.split(QLatin1Char(' ')).contains(QStringLiteral("8"))) << moved.toStdString();
    // The button is up by now. A handler that still thought it was dragging would carry the key
    // three frames further.
    QTest::mouseMove(window, twoFramesOn + QPoint(qRound(3 * frameWidth), 0));
    AppHarness::Spin(30);
    EXPECT_EQ(keyTimes(), moved) << "a move without a button changes no key";
    // The drag's moves are one step: one undo puts the key back where the press found it.
    AppHarness::Qml(QStringLiteral("currentScene.undo()"));
    AppHarness::Spin(30);
    const QStringList undone = keyTimes().split(QLatin1Char(' '));
    EXPECT_TRUE(undone.contains(QStringLiteral("8"))) << keyTimes().toStdString();
    EXPECT_FALSE(undone.contains(QStringLiteral("10"))) << keyTimes().toStdString();
    // Frame 9 is where the drag passed through. Finding the key there after one undo would mean
    // that each move had been recorded as a step of its own.
    EXPECT_FALSE(undone.contains(QStringLiteral("9"))) << keyTimes().toStdString();

    QQuickItem* handle = AppHarness::FindItem(QStringLiteral("playbackHandle"));
    QQuickItem* slider = AppHarness::FindItem(QStringLiteral("playbackSlider"));
    ASSERT_NE(handle, nullptr);
    ASSERT_NE(slider, nullptr);
    // The dot that drags the end of the range sits near the right edge of the handle, so the press
    // goes 8 pixels in from that edge and halfway down.
    const QPoint endDot = handle->mapToScene(QPointF(handle->width() - 8, handle->height() / 2)).toPoint();
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, endDot);
    QTest::mouseMove(window, endDot - QPoint(30, 0));
    QTest::mouseMove(window, endDot - QPoint(60, 0));
    // The slider sends every 10 ms while held: hold until it has, however busy the machine.
    const QString playbackEnd
        = QStringLiteral("currentScene.getDefaultTime().getAttributeInfos('PlaybackEndFrame').value");
    const double before = SceneDouble(playbackEnd);
    AppHarness::WaitUntil([&] { return SceneDouble(playbackEnd) != before; });
    AppHarness::Spin(30);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, endDot - QPoint(60, 0));
    AppHarness::Spin(30);
    const double start = SceneDouble(QStringLiteral("animationPanel.startFrame"));
    const double end = SceneDouble(QStringLiteral("animationPanel.endFrame"));
    // The right edge of the handle as a share of the slider's width. Mapped to the scene's range
    // it gives the expected end: with a range of 0 to 100 and a share of 0.2, that is 0 + 100 *
    // 0.2 = 20.
    const double te = (handle->x() + handle->width()) / slider->width();
    EXPECT_NEAR(SceneDouble(playbackEnd), start + (end - start) * te, 1e-6);
    EXPECT_LT(te, 0.99);
    AppHarness::Qml(QStringLiteral("currentScene.setPlaybackStartFrame(0)"));
    AppHarness::Qml(QStringLiteral("currentScene.setPlaybackEndFrame(25)"));
    AppHarness::Spin(20);
}

// "Save & Open" with and without a working file: a scene without one asks for a name first; one with a working
// file is saved to it and the open dialog follows at once.
TEST_F(PanelsTest, SaveAndOpenSavesFirstToANewNameOrToTheWorkingFile)
{
    QObject* panel = AppHarness::Find(QStringLiteral("saveChangesPanel"));
    ASSERT_NE(panel, nullptr);
    QQuickItem* content = panel->property("contentItem").value<QQuickItem*>();
    const QString saved = sFolder.filePath(QStringLiteral("X.QNVR"));
    QObject* open = AppHarness::Qml(QStringLiteral("actions.openAction")).value<QObject*>();
    ASSERT_NE(open, nullptr);

    // A file that cannot be opened, such as one not written yet, reads as empty. The first save
    // can therefore be checked like the second, by the bytes being different from before.
    const auto savedBytes = [&] {
        QFile file(saved);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // The order is part of the test: the pass without a working file comes first, and the name it
    // saves under becomes the working file of the second pass. Turned round, the second pass would
    // have no file to save to.
    for (const bool withWorkingFile : { false, true }) {
        SCOPED_TRACE(withWorkingFile ? "with a working file" : "without a working file");
        const QByteArray before = savedBytes();
        // A key is a modification.
        AppHarness::Qml(QStringLiteral("currentScene.selectByUuid('%1', true, false)").arg(Uuid("Hips")));
        // Each pass sets its key at another frame, 3 and then 7, so the second one changes the
        // scene again and the file has to come out different.
        AppHarness::Qml(QStringLiteral("currentScene.setCurrentFrame(%1)").arg(withWorkingFile ? 7 : 3));
        AppHarness::Qml(QStringLiteral("currentScene.keySelected()"));
        AppHarness::Spin(20);
        ASSERT_TRUE(AppHarness::Qml(QStringLiteral("currentScene.isModified()")).toBool());
        EXPECT_EQ(AppHarness::Qml(QStringLiteral("currentScene.getWorkingFileFullPath()")).toString().isEmpty(),
            !withWorkingFile);
        // Opening with unsaved changes brings up the question first; the file dialog has to wait
        // until the save has been done.
        QMetaObject::invokeMethod(open, "trigger");
        AppHarness::Spin(30);
        ASSERT_TRUE(panel->property("visible").toBool());
        QQuickItem* save = FindIn(content, QStringLiteral("saveButton"));
        ASSERT_NE(save, nullptr);
        EXPECT_EQ(save->property("text").toString(), QStringLiteral("Save & Open"));
        // Drawn as plain text: a button's own label would take the "&" for a mnemonic mark and hide it.
        QQuickItem* label = save->property("contentItem").value<QQuickItem*>();
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(label->inherits("QQuickText")) << label->metaObject()->className();
        EXPECT_EQ(label->property("text").toString(), QStringLiteral("Save & Open"));
        if (!withWorkingFile) {
            ASSERT_TRUE(AppHarness::WaitForFrames(2));
            AppHarness::SaveScreenshot(AppHarness::GrabInterface(), QStringLiteral("panels-save-before-opening"));
        }
        EXPECT_EQ(
            FindIn(content, QStringLiteral("discardButton"))->property("text").toString(), QStringLiteral("Open"));
        QMetaObject::invokeMethod(save, "clicked");
        AppHarness::Spin(50);
        EXPECT_FALSE(panel->property("visible").toBool());
        // This branch stands for the user naming the file. In the other pass no such dialog may
        // come up, and the checks after this block hold for both: saved, different bytes, and the
        // open dialog shown.
        if (!withWorkingFile) {
            ASSERT_EQ(ShownDialog(), QStringLiteral("saveAs"));
            QObject* dialog = FileDialogs()->property("dialog").value<QObject*>();
            EXPECT_EQ(dialog->property("title").toString(), QStringLiteral("Please choose a file"));
            EXPECT_EQ(
                dialog->property("nameFilters").toStringList(), QStringList { QStringLiteral("QNVR file (*.qnvr)") });
            ChooseInDialog({ saved });
            EXPECT_TRUE(QFileInfo::exists(saved)) << "a scene file in capitals is saved";
            // Both sides are resolved to canonical paths, since a temporary folder may be reached
            // through a symbolic link and the plain texts could then differ for the same folder.
            EXPECT_EQ(QFileInfo(AppHarness::Qml(QStringLiteral("quenvar.lastOpenedSavedFolder")).toUrl().toLocalFile())
                          .canonicalFilePath(),
                QFileInfo(sFolder.path()).canonicalFilePath());
        }
        EXPECT_FALSE(AppHarness::Qml(QStringLiteral("currentScene.isModified()")).toBool());
        EXPECT_NE(savedBytes(), before) << "the scene went to X.QNVR";
        EXPECT_EQ(ShownDialog(), QStringLiteral("open")) << "the open dialog follows the save";
        CloseDialog();
    }
}

// A press on a key mark that the hand shakes by a pixel is a click: it leaves the keys' times and the undo history
// as they were, so that Undo takes back what came before. A drag that retimes the key is one step, taken back by
// one Undo. Both select the key, which the file keeps but is no work to lose: only the retimed keys mark the scene.
TEST_F(PanelsTest, OnlyAKeyMarkDragThatRetimesKeysIsAnUndoStep)
{
    struct Gesture {
        const char* name;
        int frame;
        double framesMoved;
        bool retimes;
    };
    // The first gesture asks for no movement but is still given one pixel further down; the second
    // moves its key from frame 20 to 22. The frames 14, 20 and 22 all lie inside the playback
    // range of 0 to 25 that the timeline shows.
    const Gesture gestures[] = {
        { "a click with a pixel of jitter", 14, 0.0, false },
        { "a drag by two frames", 20, 2.0, true },
    };
    const auto keyTimes = [] {
        return AppHarness::Qml(QStringLiteral("Array.prototype.map.call(internalKeyframesModel, function (k) { "
                                              "return k.time }).join(' ')"))
            .toString();
    };
    QQuickItem* timeline = AppHarness::FindItem(QStringLiteral("timeline"));
    ASSERT_NE(timeline, nullptr);
    QQuickWindow* window = AppHarness::MainWindow();
    AppHarness::Qml(QStringLiteral("currentScene.selectByUuid('%1', true, false)").arg(Uuid("Chest")));
    for (const Gesture& row : gestures) {
        SCOPED_TRACE(row.name);
        // Two states are kept, the times before the key is made and after. They are the two
        // possible results of the undo at the end, which is how the test tells whether the gesture
        // added a step.
        const QString before = keyTimes();
        AppHarness::Qml(QStringLiteral("currentScene.setCurrentFrame(%1)").arg(row.frame));
        AppHarness::Qml(QStringLiteral("currentScene.keySelected()"));
        AppHarness::Qml(QStringLiteral("currentScene.deselectAllKeys()"));
        AppHarness::Spin(30);
        const QString keyed = keyTimes();
        ASSERT_NE(keyed, before) << "no key made at " << row.frame;
        const QString saved = sFolder.filePath(QStringLiteral("Keys.qnvr"));
        // Saving clears the modified mark, so the mark read after the gesture can come from the
        // gesture alone. The undo history has to outlast the save, since the undo below may reach
        // back to the making of the key.
        ASSERT_TRUE(
            AppHarness::Qml(QStringLiteral("currentScene.save('%1')").arg(QUrl::fromLocalFile(saved).toString()))
                .toBool());
        ASSERT_FALSE(AppHarness::Qml(QStringLiteral("currentScene.isModified()")).toBool());
        const double frameWidth = timeline->property("frameWidth").toDouble();
        ASSERT_GT(frameWidth, 4.0);
        const double scroll = timeline->property("scroll").toDouble();
        const QPoint onKey = timeline->mapToScene(QPointF(row.frame * frameWidth - scroll, 24)).toPoint();
        // At least one pixel, even for the gesture that moves no frames, which gives the shaking
        // hand. For two frames at 40 pixels each the release lies 80 pixels to the right.
        const QPoint released = onKey + QPoint(std::max(1, qRound(row.framesMoved * frameWidth)), 0);

        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, onKey);
        QTest::mouseMove(window, onKey + (released - onKey) / 2);
        QTest::mouseMove(window, released);
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, released);
        AppHarness::Spin(30);
        EXPECT_EQ(keyTimes() != keyed, row.retimes) << keyTimes().toStdString();
        EXPECT_EQ(AppHarness::Qml(QStringLiteral("currentScene.isModified()")).toBool(), row.retimes);

        AppHarness::Qml(QStringLiteral("currentScene.undo()"));
        AppHarness::Spin(30);
        // After the drag, one undo brings back the times as keyed. After the click there is no
        // step for the gesture, so the same undo takes away the key made before it.
        EXPECT_EQ(keyTimes(), row.retimes ? keyed : before);
    }
    AppHarness::Qml(QStringLiteral("currentScene.deselectAll()"));
}

// Each file dialog is made afresh, so that none proposes the last choice of another (an imported FBX file's path
// as a scene's name); it starts in the folder remembered for its kind, the save dialog beside the working file.
TEST_F(PanelsTest, FileDialogsStartAfreshInTheFolderOfTheirKind)
{
    // The remembered value is the address of a file and not of a folder, and that file does not
    // exist here. The dialog has to start in the folder that holds it, so the folder at least is
    // made.
    const QString imported = QUrl::fromLocalFile(sFolder.filePath(QStringLiteral("rigs/tail.fbx"))).toString();
    QDir(sFolder.path()).mkpath(QStringLiteral("rigs"));
    AppHarness::Qml(QStringLiteral("quenvar.lastImportedFolder = '%1'").arg(imported));
    AppHarness::Qml(QStringLiteral("showDialog('importPanelFile')"));
    AppHarness::Spin(30);
    ASSERT_EQ(ShownDialog(), QStringLiteral("importPanelFile"));
    QObject* importDialog = FileDialogs()->property("dialog").value<QObject*>();
    EXPECT_EQ(importDialog->property("folder").toUrl().toLocalFile(), sFolder.filePath(QStringLiteral("rigs")));
    CloseDialog();

    const QString scene = sFolder.filePath(QStringLiteral("scenes/walk.qnvr"));
    QDir(sFolder.path()).mkpath(QStringLiteral("scenes"));
    AppHarness::Qml(QStringLiteral("createNewScene()"));
    ASSERT_TRUE(
        AppHarness::Qml(QStringLiteral("currentScene.save('%1')").arg(QUrl::fromLocalFile(scene).toString())).toBool());
    // The remembered folder is set to another place than the working file's. A dialog that ignored
    // the working file would open here, and the first pass would show it.
    AppHarness::Qml(QStringLiteral("quenvar.lastOpenedSavedFolder = '%1'")
                        .arg(QUrl::fromLocalFile(sFolder.filePath(QStringLiteral("x.qnvr"))).toString()));
    // With the working file first, since a new scene then takes it away and leaves the remembered
    // folder as the place to start.
    for (const bool withWorkingFile : { true, false }) {
        SCOPED_TRACE(withWorkingFile ? "with a working file" : "in a new scene");
        if (!withWorkingFile)
            AppHarness::Qml(QStringLiteral("createNewScene()"));
        AppHarness::Qml(QStringLiteral("showDialog('saveAs')"));
        AppHarness::Spin(30);
        ASSERT_EQ(ShownDialog(), QStringLiteral("saveAs"));
        QObject* dialog = FileDialogs()->property("dialog").value<QObject*>();
        // Compares the addresses of the two dialogs without using the earlier one, whose object
        // may no longer exist. Together with the empty file address below it shows that nothing
        // was carried over.
        EXPECT_NE(dialog, importDialog);
        EXPECT_TRUE(dialog->property("fileUrl").toUrl().isEmpty());
        // The flag that tells a dialog for saving, where a new name may be given, from one for
        // opening.
        EXPECT_FALSE(dialog->property("selectExisting").toBool());
        EXPECT_EQ(dialog->property("defaultSuffix").toString(), QStringLiteral("qnvr"));
        EXPECT_EQ(QDir(dialog->property("folder").toUrl().toLocalFile()).canonicalPath(),
            QDir(withWorkingFile ? QFileInfo(scene).path() : sFolder.path()).canonicalPath());
        CloseDialog();
    }
}

// Qt's file dialog reads its own settings store as it is made: while that store is a FIFO, which would hold the
// program in its open for ever, no dialog is made and the message line says why; moved aside, the dialog opens.
TEST_F(PanelsTest, NoFileDialogIsMadeWhileQtsSettingsStoreIsAFifo)
{
    const QString store = command::SettingsFileCheck::StoreFiles(QStringLiteral("QtProject"), QString()).front();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(store).path()));
    // Making a FIFO fails when the name is taken, so an ordinary settings file there has to go
    // first.
    QFile::remove(store);
    ASSERT_EQ(::mkfifo(QFile::encodeName(store).constData(), 0600), 0);
    {
        // Opening a FIFO to read waits until something opens the other end, which would hang the
        // whole test run. The watchdog covers this block for up to 60 seconds, and its answer at
        // the end tells whether anything had opened the store.
        const FifoWatchdog watchdog({ QFile::encodeName(store).toStdString() }, std::chrono::seconds(60));
        AppHarness::Qml(QStringLiteral("showDialog('importPanelFile')"));
        AppHarness::Spin(30);
        EXPECT_EQ(ShownDialog(), QString());
        if (!ShownDialog().isEmpty())
            CloseDialog();
        const QString line = AppHarness::Find(QStringLiteral("messageLine"))->property("text").toString();
        EXPECT_TRUE(line.contains(
            QStringLiteral("The file dialog cannot open (%1: %2).").arg(store, QLatin1String(kSpecialReason))))
            << line.toStdString();
        EXPECT_FALSE(watchdog.HadToUnblock()) << "the store was opened";
    }
    // The FIFO is removed as soon as the checks are done; the next line asks for a dialog, and
    // later tests open more of them.
    ASSERT_TRUE(QFile::remove(store));
    AppHarness::Qml(QStringLiteral("showDialog('importPanelFile')"));
    AppHarness::Spin(30);
    EXPECT_EQ(ShownDialog(), QStringLiteral("importPanelFile"));
    CloseDialog();
}

// The properties window's labels are never cut: the label column is as wide as the longest label.
TEST_F(PanelsTest, PropertiesLabelsAreShownWhole)
{
    AppHarness::Qml(QStringLiteral("toolWindowLoaders[1].item.expanded = true"));
    ASSERT_TRUE(AppHarness::WaitForFrames(2));
    QQuickWindow* window = AppHarness::FindWindow(QStringLiteral("propertiesWindow"));
    ASSERT_NE(window, nullptr);
    int checked = 0;
    // Held in a std::function and captured by reference so that the lambda can call itself for the
    // children.
    std::function<void(QQuickItem*)> check = [&](QQuickItem* item) {
        // Leaves out the whole branch below a hidden item, so labels in folded sections are
        // neither measured nor counted.
        if (!item->isVisible())
            return;
        if (item->objectName() == QLatin1String("rowLabel")) {
            ++checked;
            // The implicit width is the room the text needs. A label narrower than that would be
            // cut off or shortened.
            EXPECT_GE(item->width(), item->implicitWidth()) << item->property("text").toString().toStdString();
        }
        for (QQuickItem* child : item->childItems())
            check(child);
    };
    check(window->contentItem());
    // Shows that the walk really reached the rows; with no labels found, the width checks would
    // all have passed without testing anything.
    EXPECT_GT(checked, 20);
    AppHarness::SaveScreenshot(AppHarness::GrabInterface(), QStringLiteral("panels-properties-labels"));
    AppHarness::Qml(QStringLiteral("toolWindowLoaders[1].item.expanded = false"));
    AppHarness::Spin(20);
}

// Each timeline number field shows its name; play and the step to the next frame look different.
TEST_F(PanelsTest, TimelineFieldsAreNamedAndTheTransportButtonsDiffer)
{
    const char* const fields[][2] = { { "startField", "Start" }, { "playbackStartField", "Playback start" },
        { "currentFrameField", "Current frame" }, { "playbackEndField", "Playback end" }, { "endField", "End" },
        { "snapField", "Snap" }, { "fpsField", "Fps" }, { "playbackSpeedField", "Playback speed" } };
    for (const auto& field : fields) {
        QQuickItem* item = AppHarness::FindItem(QLatin1String(field[0]));
        ASSERT_NE(item, nullptr) << field[0];
        QQuickItem* label = FindIn(item, QStringLiteral("fieldLabel"));
        ASSERT_NE(label, nullptr) << field[0];
        EXPECT_TRUE(label->isVisible()) << field[0];
        EXPECT_EQ(label->property("text").toString(), QLatin1String(field[1]));
        // The label lies inside the field, in the space kept free at its left. Its right edge has
        // to end before that space does, or it would run into the value.
        EXPECT_LE(label->x() + label->width(), item->property("leftPadding").toDouble()) << "before the value";
    }
    QStringList glyphs;
    for (const char* button :
        { "playbackStartButton", "previousFrameButton", "playPauseButton", "nextFrameButton", "playbackEndButton" }) {
        QQuickItem* item = AppHarness::FindItem(QLatin1String(button));
        ASSERT_NE(item, nullptr) << button;
        glyphs.append(item->property("text").toString());
        // The button texts are codes in the icon font; drawn in another font they would not show
        // the intended signs.
        EXPECT_EQ(item->property("font").value<QFont>().family(),
            AppHarness::Qml(QStringLiteral("mainWindow.iconFontFamily")).toString())
            << button;
    }
    // Five buttons went in, so five texts left after removing the doubles means that no two
    // buttons look alike.
    glyphs.removeDuplicates();
    EXPECT_EQ(glyphs.size(), 5) << glyphs.join(' ').toStdString();
}

// The import panel: the file chosen through its dialog with the file's summary, the scale field that keeps the
// scaling in force for a value under its range, and the import itself.
TEST_F(PanelsTest, ImportPanelSummarisesTheFileAndKeepsTheScalingInForce)
{
    FbxTextScene fbx;
    // The root goes in with 0 as its parent, and what the call returns serves as the parent of the
    // second joint. These two are the joints that the summary counts.
    const auto root = fbx.Model("TailRoot", "LimbNode", 0, { 0, 100, 0 });
    fbx.Model("TailTip", "LimbNode", root, { 0, 20, 0 });
    const QString path = sFolder.filePath(QStringLiteral("tail.fbx"));
    ASSERT_TRUE(fbx.Write(path.toStdString()));

    QObject* action = AppHarness::Qml(QStringLiteral("actions.importAction")).value<QObject*>();
    ASSERT_NE(action, nullptr);
    QMetaObject::invokeMethod(action, "trigger");
    AppHarness::Spin(50);
    QObject* panel = AppHarness::Find(QStringLiteral("importPanel"));
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->property("visible").toBool());
    EXPECT_EQ(panel->property("informationText").toString(), QStringLiteral("No information available"));

    QQuickItem* content = panel->property("contentItem").value<QQuickItem*>();
    QMetaObject::invokeMethod(FindIn(content, QStringLiteral("importBrowseButton")), "clicked");
    AppHarness::Spin(30);
    ASSERT_EQ(ShownDialog(), QStringLiteral("importPanelFile"));
    QObject* dialog = FileDialogs()->property("dialog").value<QObject*>();
    EXPECT_EQ(dialog->property("nameFilters").toStringList(),
        QStringList { QStringLiteral("Scene files (*.fbx *.dae *.zae *.obj)") });
    ChooseInDialog({ path });
    const QString summary = panel->property("informationText").toString();
    EXPECT_TRUE(summary.startsWith(QStringLiteral("<b>File Informations</b>"))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("Nb Joints: 2"))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("File Format: ASCII"))) << summary.toStdString();
    EXPECT_EQ(QFileInfo(AppHarness::Qml(QStringLiteral("quenvar.lastImportedFolder")).toUrl().toLocalFile())
                  .canonicalFilePath(),
        QFileInfo(sFolder.path()).canonicalFilePath());

    const QString scaling = QStringLiteral("currentScene.getDefaultFbxOptionsSettings()");
    // Sets a scaling that is not the usual 1, so that a refused entry falling back to the value in
    // force can be told from one falling back to a default.
    AppHarness::Qml(QStringLiteral("currentScene.setFbxImportScaling(2)"));
    QQuickItem* scale = FindIn(content, QStringLiteral("importScaleField"));
    ASSERT_NE(scale, nullptr);
    struct Row {
        const char* typed;
        double kept;
        const char* shown;
    };
    // The first two are refused, one under the range and one no number, and the field shows the
    // stored 2 as 2.00. The third is accepted and stays as typed. It has to come last, since it
    // replaces the 2 that the others expect.
    for (const Row& row : { Row { "0.005", 2, "2.00" }, Row { ".", 2, "2.00" }, Row { "0.5", 0.5, "0.5" } }) {
        scale->setProperty("text", QLatin1String(row.typed));
        QMetaObject::invokeMethod(scale, "editingFinished");
        EXPECT_DOUBLE_EQ(Attribute(scaling, "FbxImportScaling").toDouble(), row.kept) << row.typed;
        EXPECT_EQ(scale->property("text").toString(), QLatin1String(row.shown)) << row.typed;
    }
    // Goes back to a scaling of 1 before the import below uses it.
    scale->setProperty("text", QStringLiteral("1"));
    QMetaObject::invokeMethod(scale, "editingFinished");

    ASSERT_TRUE(AppHarness::WaitForFrames(2));
    AppHarness::SaveScreenshot(AppHarness::GrabInterface(), QStringLiteral("panels-import-panel"));

    QMetaObject::invokeMethod(FindIn(content, QStringLiteral("importButton")), "clicked");
    AppHarness::Spin(50);
    EXPECT_FALSE(panel->property("visible").toBool());
    EXPECT_FALSE(AppHarness::Qml(QStringLiteral("currentScene.getJointByName('TailTip') === null")).toBool());
}

// An animation file with a suffix in capitals comes in through the animation dialog.
TEST_F(PanelsTest, AnimationDialogImportsAMotionFileWithACapitalSuffix)
{
    // A folder of its own, since the shared one already holds a file of this name with the joints
    // under their first names.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("Walk.BVH"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Replaces work on a copy of the text. The joints get names that no earlier import used, so
    // finding one of them afterwards proves that this file came in.
    file.write(QByteArray(kWalk).replace("Hips", "Tail").replace("Chest", "TailMid").replace("Neck", "TailEnd"));
    file.close();

    QObject* action = AppHarness::Qml(QStringLiteral("actions.importAnimationAction")).value<QObject*>();
    ASSERT_NE(action, nullptr);
    QMetaObject::invokeMethod(action, "trigger");
    AppHarness::Spin(30);
    ASSERT_EQ(ShownDialog(), QStringLiteral("importAnimation"));
    QObject* dialog = FileDialogs()->property("dialog").value<QObject*>();
    EXPECT_EQ(dialog->property("title").toString(), QStringLiteral("Please choose an animation file"));
    EXPECT_EQ(dialog->property("nameFilters").toStringList(),
        QStringList { QStringLiteral("Animation files (*.bvh *.htr)") });
    ChooseInDialog({ path });
    EXPECT_FALSE(AppHarness::Qml(QStringLiteral("currentScene.getJointByName('TailEnd') === null")).toBool());
    EXPECT_FALSE(AppHarness::Find(QStringLiteral("progressPanel"))->property("visible").toBool());
}

// The save and export dialogs accepted with a name typed without a suffix: the name takes the suffix of the
// dialog's filter, as a platform dialog adds it; a name with a suffix of its own is kept as typed, so that a
// wrong one is refused with the reason.
TEST_F(PanelsTest, SaveAndExportDialogsGiveANameWithoutASuffixTheirOwn)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("takes.v2")));
    // A test's application has no widgets, so the dialog shown is QML's own: accepted as its name field accepts
    // a typed name.
    const auto acceptTyped = [&](const char* kind, const QString& typed) {
        // A fatal assertion here leaves the lambda and not the test, so the checks of the row
        // still run after it and report too.
        AppHarness::Qml(QStringLiteral("showDialog('%1')").arg(QLatin1String(kind)));
        AppHarness::Spin(30);
        ASSERT_EQ(ShownDialog(), QLatin1String(kind));
        QObject* dialog = FileDialogs()->property("dialog").value<QObject*>();
        bool added = false;
        // An earlier choice would be accepted together with the typed name, so the selection is
        // emptied first. The typed name then becomes the selection as a file address, and
        // accepting takes it from there.
        ASSERT_TRUE(QMetaObject::invokeMethod(dialog, "clearSelection"));
        ASSERT_TRUE(QMetaObject::invokeMethod(dialog, "addSelection", Q_RETURN_ARG(bool, added),
            Q_ARG(QUrl, QUrl::fromLocalFile(folder.filePath(typed)))));
        ASSERT_TRUE(added);
        ASSERT_TRUE(QMetaObject::invokeMethod(dialog, "accept"));
        AppHarness::Spin(30);
    };
    // The dot in the folder name takes.v2 must not pass for a suffix, so walk still gets one. A
    // name that ends in a dot counts as having a suffix of its own and is refused, as is x.txt.
    const struct {
        const char* typed;
        const char* saved; // empty: refused
    } rows[] = { { "x", "x.qnvr" }, { "y.qnvr", "y.qnvr" }, { "Y2.QNVR", "Y2.QNVR" },
        { "takes.v2/walk", "takes.v2/walk.qnvr" }, { "x.txt", "" }, { "x.", "" } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        const qint64 mark = LogMark();
        acceptTyped("saveAs", QLatin1String(row.typed));
        // Exactly one such line since the mark: a save refused twice over would not count as
        // refused here.
        const bool refused = LogLinesSince(mark).filter(QStringLiteral("Wrong file extension.")).size() == 1;
        if (*row.saved == '\0') {
            EXPECT_TRUE(refused);
            // The first row has left x.qnvr in the folder. After a refusal it is still the one
            // file of that name, so neither the wrong name nor one with a second suffix added was
            // written. This needs the row for x to stay ahead of the refused ones.
            EXPECT_EQ(QDir(folder.path()).entryList({ QStringLiteral("x.*") }, QDir::Files).join(' ').toStdString(),
                "x.qnvr");
            continue;
        }
        EXPECT_FALSE(refused);
        const QString saved = folder.filePath(QLatin1String(row.saved));
        EXPECT_TRUE(QFileInfo::exists(saved));
        EXPECT_EQ(QFileInfo(AppHarness::Qml(QStringLiteral("currentScene.getWorkingFileFullPath()")).toString())
                      .canonicalFilePath()
                      .toStdString(),
            QFileInfo(saved).canonicalFilePath().toStdString());
        EXPECT_TRUE(AppHarness::MainWindow()->title().endsWith(QLatin1String(row.saved)))
            << AppHarness::MainWindow()->title().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("x")))) << "no file under the bare name";

    QObject* panel = AppHarness::Find(QStringLiteral("exportPanel"));
    ASSERT_NE(panel, nullptr);
    // The export dialog writes nothing yet; it fills the panel's field with an address. That is
    // why the names are compared here and no file is looked for.
    for (const auto& [typed, named] : { std::pair { "walk", "walk.fbx" }, std::pair { "walk.FBX", "walk.FBX" },
             std::pair { "takes.v2/run", "takes.v2/run.fbx" } }) {
        acceptTyped("exportPanelFile", QLatin1String(typed));
        EXPECT_EQ(QUrl(panel->property("fileName").toString()).toLocalFile().toStdString(),
            folder.filePath(QLatin1String(named)).toStdString());
    }
    // A name typed into the panel's own field is completed when the animation is exported.
    panel->setProperty("fileName", folder.filePath(QStringLiteral("jump")));
    QMetaObject::invokeMethod(panel, "exportAnimation");
    AppHarness::Spin(50);
    EXPECT_TRUE(QFileInfo::exists(folder.filePath(QStringLiteral("jump.fbx"))));
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("jump"))));
}

// A name typed into the export panel's field without a folder, or with a relative one, is taken in the folder the
// panel last exported to (where its file dialog starts), never at the file system's root; the folder of each export
// is the one the next relative name goes to.
TEST_F(PanelsTest, ARelativeNameTypedForExportIsTakenInTheFolderLastExportedTo)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QDir root(folder.path());
    for (const char* sub : { "takes.v2", "other" })
        ASSERT_TRUE(root.mkpath(QLatin1String(sub)));
    QObject* panel = AppHarness::Find(QStringLiteral("exportPanel"));
    ASSERT_NE(panel, nullptr);
    // As with the other dialogs, the remembered value names a file, and its folder, takes.v2, is
    // where the first relative name goes.
    AppHarness::Qml(QStringLiteral("quenvar.lastExportedFolder = '%1'")
                        .arg(QUrl::fromLocalFile(root.filePath(QStringLiteral("takes.v2/x.fbx"))).toString()));
    const struct {
        // Each row starts from the folder the one before it ended in. From takes.v2, "../up #1"
        // goes up to the test's folder; the trimmed run.FBX then lands there; the full path moves
        // on to other, and jump follows it. The "#" has to stay part of the name and not start the
        // fragment of an address.
        QString typed;
        const char* written; // under the test's folder
    } rows[] = { { QStringLiteral("anim"), "takes.v2/anim.fbx" }, { QStringLiteral("../up #1"), "up #1.fbx" },
        { QStringLiteral(" run.FBX "), "run.FBX" }, { root.filePath(QStringLiteral("other/walk")), "other/walk.fbx" },
        { QStringLiteral("jump"), "other/jump.fbx" } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed.toStdString());
        panel->setProperty("fileName", row.typed);
        QMetaObject::invokeMethod(panel, "exportAnimation");
        AppHarness::Spin(50);
        EXPECT_TRUE(QFileInfo(root.filePath(QLatin1String(row.written))).isFile());
    }
    // Checks the move from the other side: had the folder stayed at takes.v2, the file would be
    // there.
    EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("takes.v2/run.FBX")))) << "the folder went up";
}

// The reply of a JSON command typed in the scripting window shows in its JSON output: a query is run for it.
TEST_F(PanelsTest, ScriptingWindowShowsTheReplyOfAJsonQuery)
{
    AppHarness::Qml(QStringLiteral("showDialog('scriptingWindow')"));
    QQuickWindow* window = AppHarness::FindWindow(QStringLiteral("scriptWindow"));
    ASSERT_NE(window, nullptr);
    window->setProperty("jsonOutput", QString());
    window->setProperty("jsonScript", QStringLiteral(R"({"object":"scene","command":"getNodes","parameters":{}})"));
    QObject* executeJson = ChildItem(window, QStringLiteral("executeJsonButton"));
    ASSERT_NE(executeJson, nullptr);
    QMetaObject::invokeMethod(executeJson, "clicked");
    AppHarness::Spin(20);
    const QString output = window->property("jsonOutput").toString();
    EXPECT_TRUE(output.contains(QStringLiteral("// Json Reply: "))) << output.toStdString();
    // Any node would do as proof of a real reply; the default camera can be asked for directly,
    // and its identifier has to be in the list of nodes.
    const QString camera = AppHarness::Qml(QStringLiteral("currentScene.getDefaultCamera().getUUID()")).toString();
    ASSERT_FALSE(camera.isEmpty());
    EXPECT_TRUE(output.contains(camera)) << output.toStdString();
    window->close();
}

// A path typed into the import panel is summarised once the typing pauses, without Enter; a name that is no model
// file leaves no summary of an earlier one; a file other than FBX is named by its kind, not by an FBX version.
TEST_F(PanelsTest, ImportPanelSummarisesATypedPathAndNamesTheKindOfFile)
{
    FbxTextScene fbx;
    fbx.Model("TypedRoot", "LimbNode", 0, { 0, 100, 0 });
    const QString path = sFolder.filePath(QStringLiteral("typed.fbx"));
    ASSERT_TRUE(fbx.Write(path.toStdString()));
    QObject* panel = AppHarness::Find(QStringLiteral("importPanel"));
    ASSERT_NE(panel, nullptr);
    AppHarness::Qml(QStringLiteral("importPanel.fileName = ''; importPanel.informations = null; importPanel.open()"));
    AppHarness::Spin(50);
    QQuickItem* field = AppHarness::FindItem(QStringLiteral("importFileField"));
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(field->hasActiveFocus()) << "the name is what the user types first";
    // The keys go to the main window one by one, and reach the field because it has the focus, as
    // checked just above.
    for (const QChar c : path)
        QTest::keyClick(AppHarness::MainWindow(), c.toLatin1());
    QElapsedTimer waited;
    waited.start();
    // The panel reads the file after a pause in the typing, so the test waits for the summary
    // itself, with a minute as the limit. The checks below then report what was there if the
    // minute ran out.
    while (!panel->property("informationText").toString().contains(QStringLiteral("Nb Joints: 1"))
        && waited.elapsed() < 60000)
        AppHarness::Spin(20);
    const QString summary = panel->property("informationText").toString();
    EXPECT_TRUE(summary.contains(QStringLiteral("FBX Version: "))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("Nb Joints: 1"))) << "waited a minute for " << summary.toStdString();

    // Takes the last letter off, leaving typed.fb, which is no model file. The earlier summary has
    // to go at once, without the pause that a summary needs.
    QTest::keyClick(AppHarness::MainWindow(), Qt::Key_Backspace);
    AppHarness::Spin(20);
    EXPECT_EQ(panel->property("informationText").toString(), QStringLiteral("No information available"));

    for (const char* row : { "dae:COLLADA", "obj:OBJ" }) {
        const QStringList kind = QString::fromLatin1(row).split(QLatin1Char(':'));
        panel->setProperty("informedSuffix", kind[0]);
        // The summary is built from these two properties, so they are set directly and no file is
        // read. The FBX version is given on purpose, so that the check can tell that other kinds
        // of file leave it out.
        panel->setProperty("informations", QVariantMap { { QStringLiteral("FBXVersion"), QStringLiteral("Unknown") } });
        const QString text = panel->property("informationText").toString();
        EXPECT_TRUE(text.contains(QStringLiteral("File Type: ") + kind[1])) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("FBX Version"))) << text.toStdString();
    }
    AppHarness::Qml(QStringLiteral("importPanel.close()"));
}

// A file whose summary cannot be read leaves the panel saying why under "No information available", whichever
// reader refused it: the model reader (COLLADA, OBJ), the FBX reader, or the check of what the path names.
TEST_F(PanelsTest, ImportPanelSaysWhyAFilesSummaryCannotBeRead)
{
    QObject* panel = AppHarness::Find(QStringLiteral("importPanel"));
    ASSERT_NE(panel, nullptr);
    AppHarness::Qml(QStringLiteral("importPanel.fileName = ''; importPanel.informations = null; importPanel.open()"));
    ASSERT_TRUE(QDir(sFolder.path()).mkpath(QStringLiteral("folder.fbx")));
    // The first three are written with contents that their readers refuse. The last two have no
    // bytes: missing.obj does not exist at all, and folder.fbx was made above as a folder.
    const struct {
        const char* name;
        QByteArray bytes; // written unless empty
        const char* reason;
    } rows[] = {
        { "nothing.obj", "# no geometry at all\n", "cannot be read: " },
        { "broken.dae", "<?xml version=\"1.0\"?><COLLADA><library_visual_scenes>", "cannot be read: " },
        { "words.fbx", "these are not the objects you are looking for", "cannot be read: " },
        { "missing.obj", "", "cannot be read: " },
        { "folder.fbx", "", "the file is a folder" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = sFolder.filePath(QLatin1String(row.name));
        if (!row.bytes.isEmpty()) {
            // The file object ends with this block, which closes it and puts the bytes on disk
            // before the panel is asked to read them.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(row.bytes);
        }
        AppHarness::Qml(QStringLiteral("importPanel.chooseFile('%1')").arg(QUrl::fromLocalFile(path).toString()));
        const QString text = panel->property("informationText").toString();
        EXPECT_TRUE(text.startsWith(QStringLiteral("No information available<br>"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QLatin1String(row.reason))) << text.toStdString();
    }
    // A file that reads leaves no reason behind.
    FbxTextScene fbx;
    // The panel still shows the refusal of the last row at this point, so a good file also has to
    // clear the reason and not just fill in the summary.
    fbx.Model("ReadRoot", "LimbNode", 0, { 0, 100, 0 });
    const QString path = sFolder.filePath(QStringLiteral("read.fbx"));
    ASSERT_TRUE(fbx.Write(path.toStdString()));
    AppHarness::Qml(QStringLiteral("importPanel.chooseFile('%1')").arg(QUrl::fromLocalFile(path).toString()));
    EXPECT_TRUE(panel->property("informationText").toString().startsWith(QStringLiteral("<b>File Informations</b>")));
    AppHarness::Qml(QStringLiteral("importPanel.close()"));
}

// "Save & Quit" on a scene whose file has since become a folder, or whose folder has gone: the question stays, says
// why in the words of the save's own cause, and nothing quits. Before, both said "Please, check file permissions."
TEST_F(PanelsTest, SaveAndQuitOnAFileThatCannotBeWrittenSaysWhyAndQuitsNothing)
{
    QObject* panel = AppHarness::Find(QStringLiteral("saveChangesPanel"));
    ASSERT_NE(panel, nullptr);
    int quits = 0;
    QObject receiver;
    // Counts the requests to quit. The receiver serves as the connection's context, so the
    // connection ends with it; it is declared after the counter and therefore destroyed first, and
    // no later quit can reach a counter that is gone.
    QObject::connect(AppHarness::GetShell().GetQmlEngine(), &QQmlEngine::quit, &receiver, [&quits] { ++quits; });
    const QString folder = sFolder.filePath(QStringLiteral("gone"));
    const QString file = folder + QStringLiteral("/kept.qnvr");
    const struct {
        const char* what;
        std::function<void()> spoil;
        QString words;
    } rows[] = {
        { "a folder in the file's place",
            [file] {
                // The file goes and a folder takes its very name, so the path the scene remembers
                // still exists but can no longer be written as a file.
                QFile::remove(file);
                QDir().mkpath(file);
            },
            file + QStringLiteral(" is a folder: please choose a file name inside it") },
        { "the file's folder gone", [folder] { QDir(folder).removeRecursively(); },
            QStringLiteral("The folder ") + folder + QStringLiteral(" does not exist") },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Made again for each row, since the rows spoil the folder and the end of the loop removes
        // it.
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(AppHarness::Qml(QStringLiteral("currentScene.save('%1')").arg(QUrl::fromLocalFile(file).toString()))
                        .toBool());
        // A new node leaves the scene with something to lose, which the question before quitting
        // is about.
        AppHarness::Qml(QStringLiteral("currentScene.createNode('Transform', 'Unsaved')"));
        ASSERT_TRUE(AppHarness::Qml(QStringLiteral("currentScene.isModified()")).toBool());
        // Comes after the save that gave the scene this path and before the question, so that the
        // path goes bad while the application still counts on it.
        row.spoil();
        AppHarness::Qml(QStringLiteral("askToQuit()"));
        AppHarness::WaitUntil([panel] { return panel->property("opened").toBool(); });
        AppHarness::Qml(QStringLiteral("saveThen('quit')"));
        // Waits for the panel once more, since the failed save has to leave the question open with
        // the reason in it; the reason is read after that.
        AppHarness::WaitUntil([panel] { return panel->property("opened").toBool(); });
        const QString failure = panel->property("failure").toString();
        EXPECT_TRUE(failure.contains(QStringLiteral("File cannot be saved."))) << failure.toStdString();
        EXPECT_TRUE(failure.contains(row.words)) << failure.toStdString();
        EXPECT_EQ(quits, 0);
        AppHarness::Qml(QStringLiteral("saveChangesPanel.close()"));
        QDir(folder).removeRecursively();
    }
}

// WCAG's relative luminance and contrast ratio.
double Luminance(const QColor& colour)
{
    // Undoes the sRGB encoding of one channel, with a straight piece for the darkest values. The
    // weights below add up to 1, so white gives 1 and black 0, with green counting most.
    const auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

// Takes the lighter of the two on top, so the order of the arguments does not matter. Black
// against white gives (1 + 0.05) / (0 + 0.05) = 21, and two equal colours give 1, the lowest
// result there is.
double Contrast(const QColor& a, const QColor& b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour of the text drawn in the item (below its first `skippedLines` lines) and the colour of its background,
// as the window shows them: the colour most of its pixels have is the background, the pixel farthest from it (a
// glyph's stem) the text. Invalid colours when the item shows nothing there.
std::pair<QColor, QColor> TextAndBackground(QQuickItem* item, int skippedLines = 0)
{
    QQuickWindow* window = item->window();
    const QImage image = window->grabWindow();
    // The picture has device pixels while items are measured in logical ones. On a screen with a
    // scale of 2 a window 800 wide gives a picture 1600 wide, and every position and size below is
    // doubled.
    const qreal ratio = image.width() / static_cast<qreal>(window->width());
    // The height of the lines to leave out, worked out from the item's own font, so that a heading
    // in another colour does not enter the count.
    const qreal skipped = skippedLines * QFontMetricsF(item->property("font").value<QFont>()).lineSpacing();
    const QPointF corner = item->mapToScene(QPointF(0, skipped));
    // Rounded outwards to whole pixels and then cut to the picture, since an item partly outside
    // the window would otherwise have pixels read beyond the edge.
    const QRect rect = QRectF(corner * ratio, QSizeF(item->width(), item->height() - skipped) * ratio)
                           .toAlignedRect()
                           .intersected(image.rect());
    std::map<QRgb, int> counts;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            ++counts[image.pixel(x, y)];
        }
    }
    // Nothing of the item lies in the picture. Two invalid colours go back, which the caller can
    // tell from an item that is there but has no text.
    if (counts.empty()) {
        return {};
    }
    const QColor background(std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
        return a.second < b.second;
    })->first);
    // Starts from the background and gives way to anything that contrasts more. An area of one
    // colour therefore returns that colour twice, and its contrast comes out as 1 and not 0.
    QColor text = background;
    for (const auto& entry : counts) {
        if (Contrast(QColor(entry.first), background) > Contrast(text, background)) {
            text = QColor(entry.first);
        }
    }
    return { text, background };
}

// How far the text drawn in the item (below its first `skippedLines` lines) stands out from the item's
// background. Zero when the item shows nothing there.
double TextContrast(QQuickItem* item, int skippedLines = 0)
{
    const auto [text, background] = TextAndBackground(item, skippedLines);
    return text.isValid() ? Contrast(text, background) : 0.0;
}

// On the dark message line an error reads as an error: red, where plain text is light grey.
TEST_F(PanelsTest, AnErrorOnTheMessageLineIsRedNotGrey)
{
    QQuickItem* line = AppHarness::FindItem(QStringLiteral("messageLine"));
    ASSERT_NE(line, nullptr);
    for (int level : { 3, 4 }) {
        SCOPED_TRACE(level);
        AppHarness::Qml(QStringLiteral("quenvar.reportToUser('Something went wrong', 'Do this', %1)").arg(level));
        ASSERT_TRUE(AppHarness::WaitForFrames(2));
        const QColor text = TextAndBackground(line).first;
        // Red has to lead the stronger of the other two channels by 64 of 255. In a grey all three
        // are equal, so the lead would be 0, and a pale tint would fall short as well.
        EXPECT_GE(text.red() - std::max(text.green(), text.blue()), 64)
            << "the error's letters are " << text.name().toStdString();
    }
}

// Every level of message stands out from the background it shows on by at least 4.5 to 1 (WCAG AA): the message
// line's dark strip, the import panel's summary of a file it cannot read, and the reason the question before
// quitting gives for a save that failed. Before, an error on a panel's light face was pale pink on white.
TEST_F(PanelsTest, MessagesOfEveryLevelStandOutWhereverTheyShow)
{
    QQuickItem* line = AppHarness::FindItem(QStringLiteral("messageLine"));
    QQuickItem* summary = AppHarness::FindItem(QStringLiteral("importInformations"));
    QQuickItem* failure = AppHarness::FindItem(QStringLiteral("saveFailure"));
    ASSERT_NE(line, nullptr);
    ASSERT_NE(summary, nullptr);
    ASSERT_NE(failure, nullptr);
    const struct {
        const char* level;
        int value;
    } levels[] = { { "success", 0 }, { "warning", 2 }, { "error", 3 }, { "critical", 4 } };
    for (const auto& level : levels) {
        SCOPED_TRACE(level.level);
        AppHarness::Qml(QStringLiteral("quenvar.reportToUser('A %1 to read', 'What to do about it', %2)")
                            .arg(QLatin1String(level.level))
                            .arg(level.value));
        ASSERT_TRUE(AppHarness::WaitForFrames(2));
        EXPECT_GE(TextContrast(line), 4.5) << "the message line";
        // Both panels are fed with the text that the message just reported takes on a panel, which
        // may be coloured otherwise than on the dark line. The import panel opens first and the
        // question after it.
        AppHarness::Qml(QStringLiteral("importPanel.open(); importPanel.informations = null;"
                                       " importPanel.readProblem = quenvar.lastMessageOnPanel()"));
        AppHarness::Qml(QStringLiteral("saveChangesPanel.tellFailure('quit', quenvar.lastMessageOnPanel())"));
        AppHarness::WaitUntil([failure, summary] { return failure->isVisible() && summary->isVisible(); });
        ASSERT_TRUE(AppHarness::WaitForFrames(2));
        // The question is measured while both panels are open. It is closed before the summary is
        // measured, since the picture is taken of the window as drawn and anything lying over the
        // summary would be measured instead.
        EXPECT_GE(TextContrast(failure), 4.5) << "the question's reason";
        AppHarness::Qml(QStringLiteral("saveChangesPanel.close()"));
        AppHarness::WaitUntil([failure] { return !failure->isVisible(); });
        ASSERT_TRUE(AppHarness::WaitForFrames(2));
        // Below its "No information available".
        EXPECT_GE(TextContrast(summary, 1), 4.5) << "the import panel's summary";
        AppHarness::Qml(QStringLiteral("importPanel.close()"));
    }
    // A save that failed without a word of its own.
    AppHarness::Qml(QStringLiteral("saveChangesPanel.tellFailure('quit', '')"));
    AppHarness::WaitUntil([failure] { return failure->isVisible(); });
    ASSERT_TRUE(AppHarness::WaitForFrames(2));
    // With no message passed on, the panel falls back to words of its own, and these have to be as
    // easy to read.
    EXPECT_GE(TextContrast(failure), 4.5) << "the question's own reason";
    AppHarness::Qml(QStringLiteral("saveChangesPanel.close()"));
}

// An import that ends well takes an earlier refusal off the user's line.
TEST_F(PanelsTest, AnImportThatEndsWellReplacesAnEarlierRefusal)
{
    const QString empty = sFolder.filePath(QStringLiteral("empty.fbx"));
    // Opened for writing and closed with nothing written, which leaves a file of no length for the
    // import to refuse.
    QFile file(empty);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    FbxTextScene fbx;
    fbx.Model("GoodRoot", "LimbNode", 0, { 0, 100, 0 });
    const QString good = sFolder.filePath(QStringLiteral("good.fbx"));
    ASSERT_TRUE(fbx.Write(good.toStdString()));
    QObject* line = AppHarness::Find(QStringLiteral("messageLine"));
    ASSERT_NE(line, nullptr);

    // The refusal comes first and is checked for the name of the file, since the later check that
    // this name is gone would mean nothing had it not been there.
    AppHarness::Qml(QStringLiteral("currentScene.loadFile('%1')").arg(QUrl::fromLocalFile(empty).toString()));
    AppHarness::Spin(20);
    EXPECT_TRUE(line->property("text").toString().contains(QStringLiteral("empty.fbx")))
        << line->property("text").toString().toStdString();
    AppHarness::Qml(QStringLiteral("currentScene.loadFile('%1')").arg(QUrl::fromLocalFile(good).toString()));
    AppHarness::Spin(20);
    const QString text = line->property("text").toString();
    EXPECT_FALSE(text.contains(QStringLiteral("empty.fbx"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Imported"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("good.fbx"))) << text.toStdString();
}

// A panel's file dialog starts in the folder of the path its field holds, whatever folder was remembered.
TEST_F(PanelsTest, APanelsFileDialogStartsBesideThePathInItsField)
{
    QDir(sFolder.path()).mkpath(QStringLiteral("near"));
    const QString typed = sFolder.filePath(QStringLiteral("near/model.fbx"));
    // The remembered folder is one level above the typed path's folder, so the check below can
    // tell which of the two the dialog used.
    AppHarness::Qml(QStringLiteral("quenvar.lastImportedFolder = '%1'")
                        .arg(QUrl::fromLocalFile(sFolder.filePath(QStringLiteral("x.fbx"))).toString()));
    for (const char* kind : { "importPanelFile", "exportPanelFile" }) {
        SCOPED_TRACE(kind);
        // The path in the field goes along as a second argument. The model itself does not exist;
        // the folder does, and that is all the dialog needs to start there.
        AppHarness::Qml(QStringLiteral("showDialog('%1', '%2')").arg(QLatin1String(kind), typed));
        AppHarness::Spin(30);
        ASSERT_EQ(ShownDialog(), QLatin1String(kind));
        QObject* dialog = FileDialogs()->property("dialog").value<QObject*>();
        EXPECT_EQ(QDir(dialog->property("folder").toUrl().toLocalFile()).canonicalPath(),
            QDir(sFolder.filePath(QStringLiteral("near"))).canonicalPath());
        CloseDialog();
    }
}

// After a refused save, one that goes through says where the scene went, over the refusal.
TEST_F(PanelsTest, ASaveThatGoesThroughReplacesAnEarlierRefusal)
{
    // A folder with the name of a scene file makes a target that cannot be saved to, whatever
    // rights the user running the tests has.
    const QString folder = sFolder.filePath(QStringLiteral("taken.qnvr"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString good = sFolder.filePath(QStringLiteral("saved-after-refusal.qnvr"));
    QObject* line = AppHarness::Find(QStringLiteral("messageLine"));
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(AppHarness::Qml(QStringLiteral("currentScene.save('%1')").arg(QUrl::fromLocalFile(folder).toString()))
                     .toBool());
    AppHarness::Spin(20);
    EXPECT_TRUE(line->property("text").toString().contains(QStringLiteral("File cannot be saved.")))
        << line->property("text").toString().toStdString();
    EXPECT_TRUE(
        AppHarness::Qml(QStringLiteral("currentScene.save('%1')").arg(QUrl::fromLocalFile(good).toString())).toBool());
    AppHarness::Spin(20);
    const QString text = line->property("text").toString();
    EXPECT_FALSE(text.contains(QStringLiteral("cannot"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Saved ") + QDir::toNativeSeparators(good))) << text.toStdString();
    // The arrow that sets off advice is looked for both as written and in its escaped form, since
    // the line may hold marked-up text.
    EXPECT_FALSE(text.contains(QStringLiteral("-&gt;")) || text.contains(QStringLiteral("->")))
        << "no advice when nothing is to be done: " << text.toStdString();
    QDir(folder).removeRecursively();
}

// The import panel keeps the last path in its field, selected: a path typed in its place replaces it.
TEST_F(PanelsTest, APathTypedInTheImportPanelReplacesTheOneItKept)
{
    QObject* panel = AppHarness::Find(QStringLiteral("importPanel"));
    ASSERT_NE(panel, nullptr);
    // Puts a path in the field before the panel is opened, as if left from an earlier import.
    panel->setProperty("fileName", sFolder.filePath(QStringLiteral("kept.fbx")));
    AppHarness::Qml(QStringLiteral("actions.importAction.trigger()"));
    AppHarness::WaitUntil([panel] { return panel->property("opened").toBool(); });
    QQuickItem* field = FindIn(panel->property("contentItem").value<QQuickItem*>(), QStringLiteral("importFileField"));
    ASSERT_NE(field, nullptr);
    // The focus may come after the panel has opened, and keys sent before it would not reach the
    // field.
    AppHarness::WaitUntil([field] { return field->hasActiveFocus(); });
    for (const char typed : std::string("/typed/walk.fbx"))
        QTest::keyClick(AppHarness::MainWindow(), typed);
    // The whole text has to match: keys added to the kept path instead of replacing it would leave
    // that path in front.
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("/typed/walk.fbx"));
    AppHarness::Qml(QStringLiteral("importPanel.close()"));
    AppHarness::Spin(20);
}

// A selection change brings the selection's panels above the scene's settings, or takes them away: the settings on
// show stay where they are, so that the click the user aimed at one lands on it.
TEST_F(PanelsTest, TheSettingsOnShowStayInPlaceWhenTheSelectionChanges)
{
    // The walk, whatever the tests before left.
    AppHarness::Qml(QStringLiteral("createNewScene()"));
    ASSERT_TRUE(AppHarness::Qml(QStringLiteral("currentScene.importAnimation(['%1'])")
                                    .arg(QUrl::fromLocalFile(sFolder.filePath(QStringLiteral("Walk.BVH"))).toString()))
                    .toBool());
    QQuickWindow* properties = AppHarness::FindWindow(QStringLiteral("propertiesWindow"));
    ASSERT_NE(properties, nullptr);
    // Starts with nothing selected, so that the first row really adds panels above the settings
    // and the last one takes them away.
    AppHarness::Qml(QStringLiteral("currentScene.deselectAll()"));
    properties->setProperty("expanded", true);
    ASSERT_TRUE(AppHarness::WaitForFrames(2));
    QQuickItem* panel = ChildItem(properties, QStringLiteral("propertiesPanel"));
    ASSERT_NE(panel, nullptr);
    QQuickItem* view = panel->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(view, nullptr);
    QQuickItem* grid = ChildItem(properties, QStringLiteral("settingRow:Grid"));
    ASSERT_NE(grid, nullptr);
    // The Display Settings at the top of the view, as a user who rolled down to them sees them.
    QQuickItem* content = view->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(content, nullptr);
    // Scrolls until the grid's row lies 40 pixels below the top of the view. The row's place in
    // the content minus 40 is the offset, so a row at 900 gives 860.
    view->setProperty("contentY", grid->mapToItem(content, QPointF(0, 0)).y() - 40.0);
    ASSERT_TRUE(AppHarness::WaitForFrames(2));
    // Measured in the window and not in the scrolled content: sections added above change the
    // row's place in the content, and the scroll offset has to make up for it.
    const auto gridAt = [grid] { return grid->mapToScene(QPointF(0, 0)).y(); };
    const double shown = gridAt();
    const struct {
        const char* what;
        QString select;
    } rows[] = {
        { "a joint selected", QStringLiteral("currentScene.selectByUuid('%1', true, false)").arg(Uuid("Chest")) },
        { "another joint", QStringLiteral("currentScene.selectByUuid('%1', true, false)").arg(Uuid("Neck")) },
        { "nothing selected", QStringLiteral("currentScene.deselectAll()") },
    };
    // The rows build on each other: from nothing to a joint, from one joint to another, and back
    // to nothing. Each is compared with the place at the start, so small shifts cannot add up
    // unnoticed.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        AppHarness::Qml(row.select);
        ASSERT_TRUE(AppHarness::WaitForFrames(2));
        // Half a pixel leaves room for rounding in the layout and no more; a user would not see
        // it.
        EXPECT_NEAR(gridAt(), shown, 0.5);
    }
    properties->setProperty("expanded", false);
}

} // namespace

} // namespace velk::test
