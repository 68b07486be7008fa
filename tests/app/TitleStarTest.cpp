// The title's star, which is also what makes Quit, New and Open ask "Unsaved Modifications", says whether a save
// would change the file: the opened sample only looked at (frames stepped there and back, played and paused, an
// orbit, a wheel notch in and out, the curve view and back, a click selecting a knee) stays its file; an edit marks
// it, and its undo makes it the file again. The Properties panel's fields left without typing change nothing.

#include "support/AppHarness.h"
#include "support/LogFileLines.h"

#include "command/CheckedMutex.h"
#include "command/CommandImpl.h"
#include "maths/Matrix4x4.h"
#include "maths/Real3.h"
#include "renderer/OVRARenderer.h"
#include "renderer/ViewportClass.h"
#include "scene/NodeType.h"
#include "scenegraph/SceneGraph.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <mutex>
#include <string>

namespace velk::test::title_star {

namespace {

const QString kSample = QStringLiteral(VELK_SAMPLE_SCENE_DIR "/003_Qnvro.qnvr");

// Asks the scene itself, where SettledTitle reads what the window shows. The tests check both, so
// a title that lags behind or disagrees with the scene is caught.
bool Modified()
{
    return AppHarness::Qml(QStringLiteral("currentScene.isModified()")).toBool();
}

// The title once the window has heard of every change: frames drawn (the render thread's writes are in), then the
// events that tell the window.
QString SettledTitle()
{
    // EXPECT rather than ASSERT, since an ASSERT returns without a value and would not compile in
    // a function that returns a QString.
    EXPECT_TRUE(AppHarness::WaitForFrames(3));
    AppHarness::Spin(50);
    return AppHarness::MainWindow()->title();
}

// The commands since the mark that set something, by name ("node.setRotation").
QStringList Setters(qint64 mark)
{
    // Each command's name is its text up to the first space. A name counts when a part after a dot
    // begins with one of the verbs: "node.setRotation" is kept, "camera.zoom" is not. Selecting
    // counts too, so a caller that selects something first must take its mark afterwards.
    QStringList setters;
    for (const QString& command : AppHarness::CommandsSince(mark)) {
        const QString name = command.section(QLatin1Char(' '), 0, 0);
        if (name.contains(QRegularExpression(QStringLiteral("\\.(set|select|deselect|toggle|switch)"))))
            setters.append(name);
    }
    return setters;
}

// SetUp only starts the application and finds its window. Each test opens the sample itself,
// because one of them needs it afresh for every row of its table.
class TitleStarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(AppHarness::Start(&error)) << error.toStdString();
        m_Window = AppHarness::MainWindow();
    }

    // The sample opened afresh and drawn, with the keyboard in the main window's view.
    void OpenSample()
    {
        ASSERT_TRUE(AppHarness::Qml(QStringLiteral("currentScene.openFile('file://%1')").arg(kSample)).toBool());
        // The wait inside SettledTitle comes before Modified is asked, so both answers describe
        // the scene after opening has settled. This is the baseline: a star seen later comes from
        // what the test did.
        ASSERT_FALSE(SettledTitle().endsWith(QLatin1Char('*')));
        ASSERT_FALSE(Modified());
        m_Window->requestActivate();
        AppHarness::WaitUntil([this] { return QGuiApplication::focusWindow() == m_Window; });
        // The window passes a key to the item that has active focus, so the view must hold it for
        // the scene's keys to work.
        AppHarness::Qml(QStringLiteral("glViewport.forceActiveFocus()"));
    }

    // The short spin lets the key's effects run before the next key or check.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(m_Window, key, modifiers);
        AppHarness::Spin(20);
    }

    // The listener's centre in its own coordinates, mapped to the window's. An unscaled listener
    // of 800 by 600 placed at (100, 50) has its centre at (400, 300), which gives (500, 350).
    static QPoint ViewCentre()
    {
        const QQuickItem* listener = AppHarness::FindItem(QStringLiteral("userInputListener"));
        return listener->mapToScene(QPointF(listener->width() / 2, listener->height() / 2)).toPoint();
    }

    // The window point where the view draws the joint.
    static QPoint OnJoint(const char* name)
    {
        maths::Matrix4x4 world;
        {
            // The scene lock covers only the reading of the joint's world transform. Its block
            // ends before the renderer is locked, so this function never holds both locks at once.
            std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
            scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
            graph->GetAttributeValue(graph->GetNodeUuidByName(scene::NodeTypes::Joint, name), "WorldTransform", world);
        }
        auto* renderer = dynamic_cast<renderer::OVRARenderer*>(command::CommandImpl::GetRenderer());
        EXPECT_NE(renderer, nullptr);
        maths::Vec2 pixel;
        {
            const auto lock = renderer->LockRenderer();
            // The joint's position is the translation of its world matrix, projected by the first
            // viewport while the renderer is locked. The result is taken as a point in the
            // listener's own coordinates, so it still has to be mapped to the window.
            pixel = renderer->GetViewports().front()->ProjectToPixels(world.GetTranslation());
        }
        const QQuickItem* listener = AppHarness::FindItem(QStringLiteral("userInputListener"));
        return listener->mapToScene(QPointF(std::round(pixel.x), std::round(pixel.y))).toPoint();
    }

    QQuickWindow* m_Window = nullptr;
};

// Each row opens the sample again, acts through real input events, waits for the title to settle,
// and then checks that the action took effect and left no star.
TEST_F(TitleStarTest, ViewingTheOpenedSampleLeavesItsFile)
{
    const auto frame = [] { return AppHarness::Qml(QStringLiteral("currentScene.getCurrentFrame()")).toDouble(); };
    const auto camera = [] {
        return AppHarness::Qml(QStringLiteral("currentScene.getDefaultCamera().getAttributeInfos('Orientation').value"))
            .toList();
    };
    // Declared before the table because the rows' lambdas reach it by reference through ran. The
    // loop sets it anew for each row, so only that row's commands are counted.
    qint64 rowMark = 0;
    const auto ran = [&rowMark](const char* command) {
        return AppHarness::CommandsSince(rowMark).filter(QLatin1String(command)).size();
    };
    const struct {
        const char* what;
        std::function<void()> view;
        // What the user sees the action did, from the camera's turn before it, so that a row that did nothing
        // cannot pass.
        std::function<bool(const QVariantList&)> seen;
    } rows[] = {
        { "Right Right Left Left",
            [&] {
                // From frame 0 the keys lead through 1, 2, 1 and back to 0.
                for (Qt::Key key : { Qt::Key_Right, Qt::Key_Right, Qt::Key_Left, Qt::Key_Left })
                    Key(key);
            },
            [&](const QVariantList&) { return frame() == 0.0; } },
        { "Right", [&] { Key(Qt::Key_Right); }, [&](const QVariantList&) { return frame() == 1.0; } },
        { "Space plays, Space pauses",
            [&] {
                Key(Qt::Key_Space);
                // Waiting for frame 2 gives playback time to advance before the second Space. The
                // frame it stops on depends on timing, so the row checks the playback state
                // instead of a frame number.
                AppHarness::WaitUntil([&] { return frame() >= 2.0; });
                Key(Qt::Key_Space);
            },
            [](const QVariantList&) {
                return !AppHarness::Qml(QStringLiteral("currentScene.getPlaybackState()")).toBool();
            } },
        { "an Alt+left drag orbits",
            [&] {
                const QPoint start = ViewCentre();
                QTest::mousePress(m_Window, Qt::LeftButton, Qt::AltModifier, start);
                for (int step = 1; step <= 4; ++step) {
                    const QPoint at = start + QPoint(15 * step, 6 * step);
                    // The moves are built by hand because QTest::mouseMove cannot carry the Alt
                    // modifier. Each names no button as its cause but the left one as held, which
                    // is what makes it a drag. The fourth step ends at an offset of (60, 24), the
                    // same point where the button is released.
                    QMouseEvent move(QEvent::MouseMove, at, m_Window->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                        Qt::AltModifier);
                    QCoreApplication::sendEvent(m_Window, &move);
                }
                QTest::mouseRelease(m_Window, Qt::LeftButton, Qt::AltModifier, start + QPoint(60, 24));
                AppHarness::Spin(20);
            },
            [&](const QVariantList& orientation) { return camera() != orientation; } },
        { "a wheel notch in, then out",
            [&] {
                // Qt gives wheel turns in eighths of a degree, so 120 is one common notch of 15
                // degrees. The second notch reverses the first, so the row counts two zoom
                // commands rather than looking for a changed camera.
                for (int notch : { 120, -120 }) {
                    QWheelEvent wheel(QPointF(ViewCentre()), QPointF(m_Window->mapToGlobal(ViewCentre())), QPoint(),
                        QPoint(0, notch), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                    QCoreApplication::sendEvent(m_Window, &wheel);
                    AppHarness::Spin(20);
                }
            },
            [&](const QVariantList&) { return ran("camera.zoom") == 2; } },
        { "F3, then F2",
            [&] {
                Key(Qt::Key_F3);
                // Checked halfway, because the mode is back at 0 after F2 and the end state alone
                // would not show that F3 worked.
                EXPECT_EQ(AppHarness::Qml(QStringLiteral("userInputListener.sceneMode")).toInt(), 1);
                Key(Qt::Key_F2);
            },
            [](const QVariantList&) {
                return AppHarness::Qml(QStringLiteral("userInputListener.sceneMode")).toInt() == 0;
            } },
        { "a click on the right knee",
            [&] {
                Key(Qt::Key_Q);
                // The frames are drawn before OnJoint projects the knee. A failed ASSERT leaves
                // only this lambda, and the loop still runs the row's checks.
                ASSERT_TRUE(AppHarness::WaitForFrames(2));
                QTest::mouseClick(m_Window, Qt::LeftButton, Qt::NoModifier, OnJoint("RightLeg"));
                AppHarness::Spin(20);
            },
            [](const QVariantList&) {
                // The names are joined with spaces, so the text equals "RightLeg" only when that
                // is the single selected node.
                return AppHarness::Qml(QStringLiteral("currentScene.getSelectedNodes().map(function (n) {"
                                                      " return n.getName() }).join(' ')"))
                           .toString()
                    == QStringLiteral("RightLeg");
            } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        OpenSample();
        const QVariantList orientation = camera();
        // Taken after the sample is opened, so the commands of opening it are not counted as the
        // row's.
        rowMark = LogMark();
        row.view();
        const QString title = SettledTitle();
        EXPECT_TRUE(row.seen(orientation)) << "the action did not do what the user does";
        EXPECT_FALSE(title.endsWith(QLatin1Char('*'))) << title.toStdString();
        EXPECT_FALSE(Modified()) << "Quit would ask \"Unsaved Modifications\"";
    }
    ASSERT_TRUE(AppHarness::WaitForFrames(2));
    AppHarness::SaveScreenshot(AppHarness::GrabInterface(), QStringLiteral("title-star-after-viewing"));
}

// An edit marks the scene and makes Quit ask; undoing it makes the scene its file again, and redoing it marks it.
TEST_F(TitleStarTest, AnEditMarksTheTitleAndItsUndoMakesTheSceneItsFileAgain)
{
    OpenSample();
    Key(Qt::Key_Q);
    ASSERT_TRUE(AppHarness::WaitForFrames(2));
    QTest::mouseClick(m_Window, Qt::LeftButton, Qt::NoModifier, OnJoint("RightLeg"));
    AppHarness::Spin(20);
    const QString knee = QStringLiteral("currentScene.getJointByName('RightLeg')");
    const auto influence
        = [&] { return AppHarness::Qml(knee + QStringLiteral(".getAttributeInfos('UpInfluence').value")).toInt(); };
    // The steps expect values relative to this one, so the test does not depend on the influence
    // stored in the sample.
    const int before = influence();
    // The steps build on each other, so their order matters. If the influence starts at 3, it
    // reads 4, 3, 4, 3, 3, 4, 4, 3. The last Ctrl+Z comes after a frame step and still undoes the
    // raise, which shows that stepping frames takes no place in the undo history.
    const struct {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int upInfluence;
        bool star;
    } steps[] = {
        { "C raises the knee's up influence", Qt::Key_C, Qt::NoModifier, before + 1, true },
        { "Ctrl+Z undoes it", Qt::Key_Z, Qt::ControlModifier, before, false },
        { "Ctrl+Y redoes it", Qt::Key_Y, Qt::ControlModifier, before + 1, true },
        { "Ctrl+Z undoes it again", Qt::Key_Z, Qt::ControlModifier, before, false },
        { "Right steps a frame on", Qt::Key_Right, Qt::NoModifier, before, false },
        { "C raises it at that frame", Qt::Key_C, Qt::NoModifier, before + 1, true },
        { "Left steps back", Qt::Key_Left, Qt::NoModifier, before + 1, true },
        { "Ctrl+Z undoes the raise", Qt::Key_Z, Qt::ControlModifier, before, false },
    };
    QObject* panel = AppHarness::Find(QStringLiteral("saveChangesPanel"));
    ASSERT_NE(panel, nullptr);
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        Key(step.key, step.modifiers);
        const QString title = SettledTitle();
        EXPECT_EQ(influence(), step.upInfluence);
        EXPECT_EQ(title.endsWith(QLatin1Char('*')), step.star) << title.toStdString();
        EXPECT_EQ(Modified(), step.star);
        // Ctrl+Q is sent only where a star is expected, since with nothing to save no question
        // would hold the quit back.
        if (step.star) {
            // Quit asks and goes no further; Cancel leaves everything as it was.
            Key(Qt::Key_Q, Qt::ControlModifier);
            AppHarness::WaitUntil([panel] { return panel->property("opened").toBool(); });
            AppHarness::Qml(QStringLiteral("saveChangesPanel.close()"));
            // The panel must be gone before the focus is handed back to the view, or the next
            // step's key might not reach the scene.
            AppHarness::WaitUntil([panel] { return !panel->property("visible").toBool(); });
            m_Window->requestActivate();
            AppHarness::Qml(QStringLiteral("glViewport.forceActiveFocus()"));
        }
    }
}

// Tabbing through the Properties panel's fields of a knee that its smart foot holds, typing nothing: no command,
// no star, no version, and the knee stays where it is.
TEST_F(TitleStarTest, PropertiesFieldsLeftWithoutTypingChangeNothing)
{
    OpenSample();
    // Selected before the mark is taken, because Setters would count a select command.
    AppHarness::Qml(QStringLiteral("currentScene.selectByUuid(currentScene.getJointByName('RightLeg').uuid, true,"
                                   " false)"));
    QQuickWindow* properties = AppHarness::FindWindow(QStringLiteral("propertiesWindow"));
    ASSERT_NE(properties, nullptr);
    properties->setProperty("expanded", true);
    ASSERT_TRUE(AppHarness::WaitForFrames(3));
    AppHarness::Spin(50);
    // The row is found first, because the field names repeat from one vector row to another.
    QQuickItem* first
        = AppHarness::FindIn(AppHarness::FindIn(properties->contentItem(), QStringLiteral("settingRow:Translate")),
            QStringLiteral("vectorFieldX"));
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->isVisible());
    const QString rotation = QStringLiteral("currentScene.getJointByName('RightLeg').getRotation()");
    const QVariantList before = AppHarness::Qml(rotation).toList();
    const int versions = AppHarness::Qml(QStringLiteral("currentScene.getNodes('Diff').length")).toInt();
    const qint64 mark = LogMark();

    properties->requestActivate();
    AppHarness::WaitUntil([properties] { return QGuiApplication::focusWindow() == properties; });
    // The click lands 10 pixels in from the field's top left corner and gives it the focus from
    // which the tabbing starts.
    QTest::mouseClick(properties, Qt::LeftButton, Qt::NoModifier, first->mapToScene(QPointF(10, 10)).toPoint());
    AppHarness::WaitUntil([first] { return first->hasActiveFocus(); });
    // Translate X, Y, Z, Rotate X, Y, Z, then the joint's number fields.
    QStringList left;
    for (int field = 0; field < 12; ++field) {
        QQuickItem* focused = properties->activeFocusItem();
        // Noted before Tab is pressed, so the list names the fields that were left, as
        // "row/field". An empty entry stands for a moment without a focused field.
        left.append(focused != nullptr && focused->parentItem() != nullptr
                ? focused->parentItem()->objectName() + QLatin1Char('/') + focused->objectName()
                : QString());
        QTest::keyClick(properties, Qt::Key_Tab);
        AppHarness::Spin(20);
    }
    // Proves that the tabbing really passed through the rotation fields. Without it, the checks
    // below would also pass if the focus had never moved.
    EXPECT_TRUE(left.join(QLatin1Char(' ')).contains(QStringLiteral("settingRow:Rotate/vectorFieldZ")))
        << "the tabbing went through " << left.join(QLatin1Char(' ')).toStdString();

    const QString title = SettledTitle();
    EXPECT_TRUE(Setters(mark).isEmpty()) << Setters(mark).join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(title.endsWith(QLatin1Char('*'))) << title.toStdString();
    EXPECT_FALSE(Modified());
    EXPECT_EQ(AppHarness::Qml(QStringLiteral("currentScene.getNodes('Diff').length")).toInt(), versions);
    const QVariantList after = AppHarness::Qml(rotation).toList();
    ASSERT_EQ(after.size(), before.size());
    // Compared exactly, with no tolerance, so that even a rounded value written back by a field
    // would show.
    for (int i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i].toDouble(), before[i].toDouble()) << "rotation component " << i;
    AppHarness::SaveScreenshot(AppHarness::GrabInterface(), QStringLiteral("title-star-properties-tabbed"));
    properties->setProperty("expanded", false);
}

} // namespace

} // namespace velk::test::title_star
