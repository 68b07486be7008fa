// Text that comes from outside (a node's name from a file, a reader's reason, a file's name, a script's report)
// shows on the real window as the text it is, never as markup; and keys typed into a text field, a text pane or a
// tool window stay there, never reaching the scene's shortcuts.

#include "support/AppHarness.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeySequence>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <vector>

namespace velk::test {

namespace {

const char* const kWalk = "HIERARCHY\nROOT Hips\n{\n  OFFSET 0 0 0\n  CHANNELS 6 Xposition Yposition Zposition "
                          "Zrotation Xrotation Yrotation\n  JOINT Spine\n  {\n    OFFSET 0 10 0\n    CHANNELS 3 "
                          "Zrotation Xrotation Yrotation\n    JOINT Neck\n    {\n      OFFSET 0 10 0\n      CHANNELS 3 "
                          "Zrotation Xrotation Yrotation\n      End Site\n      {\n        OFFSET 0 5 0\n      }\n    "
                          "}\n  }\n}\nMOTION\nFrames: 2\nFrame Time: 0.04\n0 0 0 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 "
                          "0 0 0 0 0 0\n";

// Counts what rich text would load: an image named in markup that reached the screen as markup.
std::atomic<int> gProbedImages { 0 };
class ProbeImages : public QQuickImageProvider {
public:
    ProbeImages()
        : QQuickImageProvider(QQuickImageProvider::Image)
    {
    }
    QImage requestImage(const QString&, QSize* size, const QSize&) override
    {
        ++gProbedImages;
        QImage image(400, 400, QImage::Format_RGB32);
        image.fill(Qt::red);
        if (size != nullptr)
            *size = image.size();
        return image;
    }
};

// A JavaScript string literal of any text.
QString JsString(const QString& text)
{
    const QByteArray array = QJsonDocument(QJsonArray { text }).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// Lets events run until `condition` holds or the ceiling passes; false then.
bool WaitFor(const std::function<bool()>& condition, int ceilingMs = 60000)
{
    QElapsedTimer waited;
    waited.start();
    while (!condition()) {
        if (waited.elapsed() > ceilingMs)
            return false;
        AppHarness::Spin(20);
    }
    return true;
}

void ForEachItem(QQuickItem* item, const std::function<void(QQuickItem*)>& visit)
{
    if (item == nullptr)
        return;
    visit(item);
    for (QQuickItem* child : item->childItems())
        ForEachItem(child, visit);
}

bool TakesText(const QObject* item)
{
    return item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
}

class TypedTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(AppHarness::Start(&error)) << error.toStdString();
        m_Window = AppHarness::MainWindow();
        ASSERT_TRUE(m_Folder.isValid());
        AppHarness::Qml(QStringLiteral("quenvar.createNewScene()"));
        const QString path = m_Folder.filePath(QStringLiteral("walk.bvh"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kWalk);
        file.close();
        ASSERT_TRUE(AppHarness::Qml(
            QStringLiteral("currentScene.importAnimation([%1])").arg(JsString(QUrl::fromLocalFile(path).toString())))
                        .toBool());
        m_Spine = AppHarness::Qml(QStringLiteral("currentScene.getJointByName('Spine').uuid")).toString();
        ASSERT_FALSE(m_Spine.isEmpty());
        AppHarness::Spin(50);
    }

    void TearDown() override
    {
        AppHarness::Qml(QStringLiteral("importPanel.close(); exportPanel.close(); informationPanels.closeAll();"
                                       " scriptWindow.close()"));
        m_Window->requestActivate();
        AppHarness::Spin(50);
    }

    static QQuickWindow* ToolWindow(const char* name)
    {
        QQuickWindow* window = AppHarness::FindWindow(QLatin1String(name));
        if (window != nullptr) {
            window->setProperty("expanded", true);
            AppHarness::Spin(50);
        }
        return window;
    }

    QQuickWindow* m_Window = nullptr;
    QTemporaryDir m_Folder;
    QString m_Spine;
};

// Each place that shows outside text is given markup of each kind: every item that then holds the markup as it
// is spelt draws it as plain text, an item drawing rich text holds it escaped, and no image of the markup loads.
TEST_F(TypedTextTest, MarkupFromOutsideIsShownAsTheTextItIs)
{
    QQmlEngine* engine = qmlEngine(m_Window);
    ASSERT_NE(engine, nullptr);
    if (engine->imageProvider(QStringLiteral("outsideprobe")) == nullptr)
        engine->addImageProvider(QStringLiteral("outsideprobe"), new ProbeImages());
    gProbedImages = 0;
    ASSERT_NE(ToolWindow("propertiesWindow"), nullptr);
    ASSERT_NE(ToolWindow("sceneViewerWindow"), nullptr);
    AppHarness::Qml(QStringLiteral("showDialog('scriptingWindow')"));

    const char* const rows[] = {
        R"(<img src="image://outsideprobe/a" width=400 height=400>)",
        "<font size=7 color=red>LOUD</font>",
        R"(<a href="https://example.com/">here</a>)",
        "<table border=1><tr><td>cell</td><td>cell</td></tr></table>",
    };
    for (const char* row : rows) {
        SCOPED_TRACE(row);
        const QString markup = QString::fromUtf8(row);
        const QString js = JsString(markup);
        // A node named by its file, selected: the information line, the properties and the outliner name it.
        AppHarness::Qml(QStringLiteral("currentScene.getNodeByUUID('%1').setName(%2)").arg(m_Spine, js));
        AppHarness::Qml(QStringLiteral("currentScene.selectByUuid('%1', true, false)").arg(m_Spine));
        // A reader's reason, a file's summary, a script's report and the log.
        AppHarness::Qml(
            QStringLiteral("quenvar.reportToUser('Cannot import ' + %1, 'The reader said: ' + %1, 3)").arg(js));
        AppHarness::Qml(QStringLiteral("importPanel.open(); importPanel.informations = { 'FBXVersion': %1,"
                                       " 'NbJoints': %1 }; importPanel.informedSuffix = 'fbx'")
                            .arg(js));
        AppHarness::Qml(QStringLiteral("scriptWindow.appendLogText(%1, %1)").arg(js));
        AppHarness::Qml(QStringLiteral("informationPanels.showTestResults(%1)").arg(js));
        ASSERT_TRUE(AppHarness::WaitForFrames(2));

        int holders = 0;
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            auto* quick = qobject_cast<QQuickWindow*>(window);
            if (quick == nullptr || !quick->isVisible())
                continue;
            ForEachItem(quick->contentItem(), [&](QQuickItem* item) {
                if (!item->isVisible() || !(TakesText(item) || item->inherits("QQuickText"))
                    || !item->property("text").toString().contains(markup))
                    return;
                ++holders;
                const QVariant format = item->property("textFormat");
                EXPECT_TRUE(item->inherits("QQuickTextInput") || (format.isValid() && format.toInt() == 0))
                    << "drawn as markup by " << item->metaObject()->className() << " '"
                    << item->objectName().toStdString() << "' in " << window->objectName().toStdString();
            });
        }
        EXPECT_GE(holders, 4) << "the information line, the properties, the outliner and the script window";

        const QString message = AppHarness::Find(QStringLiteral("messageLine"))->property("text").toString();
        EXPECT_FALSE(message.contains(markup)) << message.toStdString();
        EXPECT_TRUE(message.contains(markup.toHtmlEscaped())) << message.toStdString();
        const QString summary = AppHarness::Find(QStringLiteral("importPanel"))->property("informationText").toString();
        EXPECT_FALSE(summary.contains(markup)) << summary.toStdString();
        EXPECT_TRUE(summary.contains(QStringLiteral("FBX Version: ") + markup.toHtmlEscaped()))
            << summary.toStdString();
        // One line of error and one of advice: no table, no large font, no picture.
        QQuickItem* line = AppHarness::FindItem(QStringLiteral("messageLine"));
        ASSERT_NE(line, nullptr);
        EXPECT_LT(line->property("contentHeight").toDouble(), 60.0);
        AppHarness::Qml(QStringLiteral("importPanel.close(); informationPanels.closeAll()"));
    }
    EXPECT_EQ(gProbedImages.load(), 0) << "an image named in outside text was loaded";
    AppHarness::SaveScreenshot(AppHarness::GrabInterface(), QStringLiteral("typed-text-outside-markup"));
}

// A file's name with markup in it, refused by the import, is named on the user's line as it is spelt.
TEST_F(TypedTextTest, AFileNameWithMarkupIsNamedAsItIsSpelt)
{
    for (const char* name : { "<font size=7 color=red>LOUD.fbx", "<table><tr><td>cell.dae", "<a href=x>here.obj" }) {
        SCOPED_TRACE(name);
        const QString path = m_Folder.filePath(QString::fromUtf8(name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        AppHarness::Qml(
            QStringLiteral("currentScene.loadFile(%1)").arg(JsString(QUrl::fromLocalFile(path).toString())));
        AppHarness::Spin(50);
        const QString message = AppHarness::Find(QStringLiteral("messageLine"))->property("text").toString();
        const QString spelt = QString::fromUtf8(name).toHtmlEscaped();
        EXPECT_TRUE(message.contains(spelt)) << message.toStdString();
        EXPECT_FALSE(message.contains(QString::fromUtf8(name))) << message.toStdString();
    }
}

// Every shortcut of the interface typed into each text field and pane of the scripting window, the tool windows
// and the main window's panels, and into a tool window without a text field: no action runs and the scene stays
// as it was. The same key typed over the view still runs its action.
TEST_F(TypedTextTest, KeysTypedIntoTextOrAToolWindowNeverRunAShortcut)
{
    // Every action reports its runs to one counter; a change would also make Quit ask rather than quit.
    QObject* counter = AppHarness::Qml(
        QStringLiteral("(function() {"
                       "  var counter = Qt.createQmlObject('import QtQml 2.15; QtObject { property int runs: 0 }',"
                       "                                   mainWindow, 'actionRuns');"
                       "  for (var name in actions) {"
                       "    var action = actions[name];"
                       "    if (action && action !== actions && action.internalAction !== undefined"
                       "        && action.shortcut !== undefined)"
                       "      action.triggered.connect(function() { counter.runs += 1 });"
                       "  }"
                       "  return counter })()"))
                           .value<QObject*>();
    ASSERT_NE(counter, nullptr);
    QStringList sequences = AppHarness::Qml(
        QStringLiteral(
            "(function() { var all = [];"
            "  for (var name in actions) { var action = actions[name];"
            "    if (action && action !== actions && action.internalAction !== undefined"
            "        && action.shortcut && String(action.shortcut) !== '') all.push(String(action.shortcut)) }"
            "  return all })()"))
                                .toStringList();
    ASSERT_GT(sequences.size(), 30);
    // F1 opens the support page in the user's browser, which a test never starts.
    sequences.removeAll(QStringLiteral("F1"));

    AppHarness::Qml(QStringLiteral("currentScene.selectByUuid('%1', true, false)").arg(m_Spine));
    // A modified scene: Quit and New would ask before they went on.
    AppHarness::Qml(QStringLiteral("currentScene.getNodeByUUID('%1').setName('Spine2')").arg(m_Spine));
    AppHarness::Qml(QStringLiteral("currentScene.getNodeByUUID('%1').setName('Spine')").arg(m_Spine));
    ASSERT_TRUE(AppHarness::Qml(QStringLiteral("currentScene.isModified()")).toBool());
    const QString state = QStringLiteral(
        "JSON.stringify([currentScene.getSelectedNodeUUIDs(), readBrush(), readSceneMode(), "
        "animationPanel.currentFrame,"
        " currentScene.getJointByName('Spine').uuid, currentScene.getNodes('Joint').length, mainWindow.title,"
        " saveChangesPanel.visible, informationPanels.anyOpen,"
        " currentScene.getNodeByUUID('%1').getAttributeInfos('DownInfluence').value,"
        " currentScene.getNodeByUUID('%1').getAttributeInfos('UpInfluence').value])")
                              .arg(m_Spine);

    struct Target {
        const char* window;
        const char* item; // empty: no text input in focus, the window's or the panel's own
        const char* open;
    };
    const Target targets[] = {
        { "scriptWindow", "jsScriptText", "showDialog('scriptingWindow')" },
        { "scriptWindow", "jsOutputText", "showDialog('scriptingWindow')" },
        { "scriptWindow", "jsonScriptText", "showDialog('scriptingWindow')" },
        { "scriptWindow", "jsonOutputText", "showDialog('scriptingWindow')" },
        { "propertiesWindow", "textField", "" },
        { "animLayersWindow", "layerNameField", "animLayersLoader.shown = true" },
        { "brushesWindow", "", "" },
        { "mainWindow", "importFileField", "importPanel.open()" },
        { "mainWindow", "exportFileField", "exportPanel.open()" },
        { "mainWindow", "startField", "" },
        // A panel that asks something, with the focus on the panel rather than on its field.
        { "mainWindow", "", "importPanel.open(); importPanel.contentItem.forceActiveFocus()" },
    };
    for (const Target& target : targets) {
        SCOPED_TRACE(std::string(target.window) + " " + target.item);
        AppHarness::Qml(QLatin1String(target.open));
        QQuickWindow* window
            = QLatin1String(target.window) == QLatin1String("mainWindow") ? m_Window : ToolWindow(target.window);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(WaitFor([window] { return window->isVisible(); })) << "waited for the window to show";
        QQuickItem* field = nullptr;
        if (*target.item != '\0') {
            ForEachItem(window->contentItem(), [&field, &target](QQuickItem* item) {
                if (field == nullptr && item->isVisible() && item->objectName() == QLatin1String(target.item))
                    field = item;
            });
        }
        if (*target.item != '\0') {
            ASSERT_NE(field, nullptr);
        }
        const QString original = field != nullptr ? field->property("text").toString() : QString();
        const QString before = AppHarness::Qml(state).toString();
        for (const QString& sequence : sequences) {
            SCOPED_TRACE(sequence.toStdString());
            if (field != nullptr ? !field->isVisible() : !window->isVisible())
                AppHarness::Qml(QLatin1String(target.open));
            if (QGuiApplication::focusWindow() != window)
                window->requestActivate();
            ASSERT_TRUE(WaitFor([window] { return QGuiApplication::focusWindow() == window; }))
                << "waited for the window to have the keyboard";
            if (field != nullptr) {
                field->setProperty("text", original);
                field->forceActiveFocus();
                ASSERT_TRUE(WaitFor([field] { return field->hasActiveFocus(); })) << "waited for the field's focus";
            } else if (*target.open != '\0') {
                AppHarness::Qml(QLatin1String(target.open));
            } else {
                window->contentItem()->forceActiveFocus();
            }
            const int runs = counter->property("runs").toInt();
            const QKeySequence keys(sequence);
            for (int k = 0; k < keys.count(); ++k) {
                const int combined = keys[static_cast<uint>(k)];
                QTest::keyClick(window, static_cast<Qt::Key>(combined & ~Qt::KeyboardModifierMask),
                    Qt::KeyboardModifiers(combined & Qt::KeyboardModifierMask));
            }
            AppHarness::Spin(20);
            EXPECT_EQ(counter->property("runs").toInt(), runs) << "an action ran";
        }
        if (field != nullptr)
            field->setProperty("text", original);
        EXPECT_EQ(AppHarness::Qml(state).toString().toStdString(), before.toStdString());
        AppHarness::Qml(QStringLiteral("importPanel.close(); exportPanel.close(); scriptWindow.close()"));
    }

    // The view keeps its keys.
    AppHarness::Qml(QStringLiteral("setBrush(0)"));
    m_Window->requestActivate();
    ASSERT_TRUE(WaitFor([this] { return QGuiApplication::focusWindow() == m_Window; }))
        << "waited for the main window to have the keyboard";
    AppHarness::Qml(QStringLiteral("glViewport.forceActiveFocus()"));
    const int runs = counter->property("runs").toInt();
    QTest::keyClick(m_Window, Qt::Key_W);
    AppHarness::Spin(20);
    EXPECT_EQ(counter->property("runs").toInt(), runs + 1);
    EXPECT_EQ(AppHarness::Qml(QStringLiteral("readBrush()")).toInt(), 1);
}

// The scripting window stays over the main window, and Ctrl+Return runs the column it is typed in: the JavaScript
// in either JavaScript pane, the JSON command in either JSON pane, each answering in its own output.
TEST_F(TypedTextTest, TheScriptingWindowRunsItsScriptWithItsOwnKeys)
{
    AppHarness::Qml(QStringLiteral("showDialog('scriptingWindow')"));
    QQuickWindow* window = AppHarness::FindWindow(QStringLiteral("scriptWindow"));
    ASSERT_NE(window, nullptr);
    // The window manager keeps a dialog over the window it belongs to; a plain window it would let drop behind.
    EXPECT_EQ(window->transientParent(), m_Window);
    EXPECT_EQ(window->type(), Qt::Dialog);
    window->setProperty("jsScript", QStringLiteral("6 * 7"));
    window->setProperty("jsonScript", QStringLiteral(R"({"object":"scene","command":"getNodes","parameters":{}})"));
    const struct {
        const char* pane;
        const char* answers; // the output that answers
        const char* answer;
        const char* quiet; // the other output, where the other column's answer never shows
        const char* other;
    } rows[] = {
        { "jsScriptText", "jsOutput", "// Script Result: 42", "jsonOutput", "// Json Reply: " },
        { "jsOutputText", "jsOutput", "// Script Result: 42", "jsonOutput", "// Json Reply: " },
        { "jsonScriptText", "jsonOutput", "// Json Reply: ", "jsOutput", "// Script Result: " },
        { "jsonOutputText", "jsonOutput", "// Json Reply: ", "jsOutput", "// Script Result: " },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.pane);
        window->setProperty("jsOutput", QString());
        window->setProperty("jsonOutput", QString());
        window->requestActivate();
        ASSERT_TRUE(WaitFor([window] { return QGuiApplication::focusWindow() == window; }))
            << "waited for the scripting window to have the keyboard";
        QQuickItem* pane = AppHarness::FindIn(window->contentItem(), QLatin1String(row.pane));
        ASSERT_NE(pane, nullptr);
        pane->forceActiveFocus();
        ASSERT_TRUE(WaitFor([pane] { return pane->hasActiveFocus(); })) << "waited for the pane's focus";
        QTest::keyClick(window, Qt::Key_Return, Qt::ControlModifier);
        AppHarness::Spin(20);
        const QString answered = window->property(row.answers).toString();
        EXPECT_TRUE(answered.contains(QLatin1String(row.answer))) << answered.toStdString();
        EXPECT_FALSE(window->property(row.quiet).toString().contains(QLatin1String(row.other)))
            << window->property(row.quiet).toString().toStdString();
    }
}

} // namespace

} // namespace velk::test
