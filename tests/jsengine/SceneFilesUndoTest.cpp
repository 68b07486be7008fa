/*
 * Scene files are driven through the QML bridge: opened, loaded, merged, imported, exported and
 * saved, with the undo history and the stored window size alongside. The fixture builds one
 * character with exactly one smart foot in a temporary folder, so counting smart feet tells how
 * many saved scenes have been merged in. Whether the bridge published the scene again is read from
 * the defaultCamera context property, whose object is a new one after each publication. The
 * scene's working file and the settings store outlive a single test, so the fixture resets the
 * first and the tests that write the second clear it.
 */
#include "jsengine/BridgeFixture.h"

#include "command/AnimLayer.h"
#include "command/CheckedMutex.h"
#include "command/CommandImpl.h"
#include "command/Joint.h"
#include "command/Scene.h"
#include "importexport/LoaderQNVR.h"
#include "importexport/fbx/FbxLoaders.h"
#include "jsengine/GAnalytics.h"
#include "motionedit/MocapTestFiles.h"
#include "scene/NodeType.h"
#include "scenegraph/SceneGraph.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QSettings>
#include <QUrl>

#include <algorithm>
#include <string>

namespace velk::test {

namespace scene_files_test {

namespace T = scene::NodeTypes;

// The commands a file call sent, without the default-camera query that re-publishing the scene makes.
QStringList FileCommands(QStringList sent)
{
    // remove_if keeps the remaining lines in their order, so callers can still compare the result
    // with an ordered list.
    sent.erase(std::remove_if(sent.begin(), sent.end(),
                   [](const QString& line) { return line.startsWith(QLatin1String("scene.getDefaultCamera")); }),
        sent.end());
    return sent;
}

class SceneFilesTest : public BridgeFixture {
protected:
    // The base class comes first because the steps after it use the graph and the bus. The bus is
    // cleared last, so that signals and reports caused by building the character are not counted
    // by a test.
    void SetUp() override
    {
        BridgeFixture::SetUp();
        m_Dir = MakeTempDir("sceneobjectfiles");
        ForgetTheWorkingFile();
        BuildCharacter();
        m_Bus->Clear();
    }

    // The file is forgotten before the base class tears down, while the fixture's graph is still
    // in use.
    void TearDown() override
    {
        ForgetTheWorkingFile();
        BridgeFixture::TearDown();
    }

    // The harness resets the nodes only: a test's file would stay the working file of the next one.
    void ForgetTheWorkingFile()
    {
        // The graph is written directly here, without a command, so the scene mutex has to be
        // held. The lock ends with this function, before SetUp goes on to commands.
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        m_Graph->SetSceneFolder(std::string());
        m_Graph->SetSceneFileName(std::string());
        m_Graph->SetMergedFileFolder(std::string());
        m_Graph->SetModified(false);
    }

    // The harness's characters with a smart foot, a light, an annotation and keys in two layers.
    void BuildCharacter()
    {
        // AttachSmartFoot takes no arguments and works from the selection, so ankle and ball are
        // both selected first; the second call adds to the selection instead of replacing it.
        command::Scene::SelectByUuid(UuidOf("LeftAnkle"), true, false);
        command::Scene::SelectByUuid(UuidOf("LeftBall"), false, false);
        // ASSERT is possible because the function returns void. A failure leaves this helper only,
        // and SetUp goes on with its next line.
        ASSERT_FALSE(command::Joint::AttachSmartFoot().empty());
        command::Scene::CreateLight("Key light");
        ASSERT_FALSE(command::Scene::CreateNewAnnotation().empty());
        command::Scene::SelectByUuid(UuidOf("Hips"), true, false);
        // Keys the hips at frames 0 and 10 before the second layer exists. KeySelected acts on the
        // current selection, frame and layer, so all three have to be set beforehand.
        for (double frame : { 0.0, 10.0 }) {
            command::Scene::SetCurrentFrame(frame);
            command::AnimLayer::KeySelected();
        }
        const std::string upper = command::AnimLayer::CreateNew("Upper");
        // The new layer is selected before the spine is keyed at frame 5, which puts that key into
        // "Upper" and not beside those of the hips.
        command::AnimLayer::Select(upper);
        command::Scene::SelectByUuid(UuidOf("Spine"), true, false);
        command::Scene::SetCurrentFrame(5.0);
        command::AnimLayer::KeySelected();
        // Selection and current frame go back to a neutral state, so that tests do not start with
        // the spine selected at frame 5.
        command::Scene::DeselectAll();
        command::Scene::SetCurrentFrame(0.0);
    }

    std::string PathOf(const std::string& name) const { return m_Dir + "/" + name; }
    // The bridge is given file URLs, while the commands it sends carry plain paths. Tests
    // therefore call with UrlOf and expect PathOf.
    QString UrlOf(const std::string& name) const
    {
        return QUrl::fromLocalFile(QString::fromStdString(PathOf(name))).toString();
    }

    // The character saved to `name` by the command layer.
    std::string Saved(const std::string& name)
    {
        // Save returns the path it wrote, which is how a failure shows. EXPECT is used because
        // ASSERT cannot stand in a function that returns a value.
        const std::string path = command::Scene::Save(PathOf(name));
        EXPECT_EQ(path, PathOf(name));
        return path;
    }

    static size_t Count(int type) { return command::Scene::GetNodes(type).size(); }
    // Tests compare this pointer before and after a call and do not look into the object: the same
    // pointer means nothing was published, another one means the scene was published again.
    static QObject* PublishedCamera()
    {
        return sQml->rootContext()->contextProperty("defaultCamera").value<QObject*>();
    }

    // A JavaScript array of the files' URLs.
    QString Array(std::initializer_list<std::string> names) const
    {
        QStringList urls;
        for (const std::string& name : names)
            urls.append(QLatin1Char('\'') + UrlOf(name) + QLatin1Char('\''));
        return QLatin1Char('[') + urls.join(QLatin1Char(',')) + QLatin1Char(']');
    }

    std::string m_Dir;
};

TEST_F(SceneFilesTest, TheFileKindChoosesWhatLoadAndOpenDo)
{
    // The command layer writes lower-case suffixes only; the bridge reads any case.
    QFile::rename(QString::fromStdString(Saved("copy.qnvr")), QString::fromStdString(PathOf("copy.QNVR")));
    WriteTextFile(m_Dir, "walk.bvh", kStandardBVH);
    WriteTextFile(m_Dir, "notes.txt", "not a scene");
    // The suffix is right and the content is not, so this file gets as far as the import command
    // and fails there.
    WriteTextFile(m_Dir, "model.fbx", "not a model");
    // A motion becomes a skeleton of its own only in a scene without a character.
    command::Scene::CreateNew();
    m_Bus->Clear();

    // The rows build on each other and must stay in this order. The scene starts without joints,
    // walk.bvh brings 5, the merged copy adds the character's 34 for 39, and the two files that
    // fail leave it at 39. The motion row is the one that loads without sending a command.
    const struct {
        const char* file;
        bool loaded;
        const char* command; // "" when nothing is sent
        int joints; // how many joints the scene holds afterwards
        bool opened;
    } cases[] = {
        { "walk.bvh", true, "", 5, false },
        { "copy.QNVR", true, "scene.mergeFile URL:", 5 + 34, true },
        { "model.fbx", false, "scene.importFile URL:", 5 + 34, false },
        { "notes.txt", false, "", 5 + 34, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        QVariant loaded;
        const QStringList sent = FileCommands(SentBy("currentScene.loadFile('" + UrlOf(c.file) + "')", &loaded));
        EXPECT_EQ(loaded, QVariant(c.loaded));
        // A file that reaches a command is passed as a path under the key URL, with the usual
        // trailing space; the empty marker stands for an empty list.
        const QStringList expected = *c.command == '\0'
            ? QStringList()
            : QStringList { QLatin1String(c.command) + QString::fromStdString(PathOf(c.file)) + " " };
        EXPECT_EQ(sent, expected);
        EXPECT_EQ(static_cast<int>(Count(T::Joint)), c.joints);
    }
    // loadFile takes several kinds and turns down notes.txt without the warning that openFile
    // gives below.
    EXPECT_EQ(m_Bus->CountReports("non-QNVR"), 0);

    // openFile accepts the scene format alone, so walk.bvh, which loaded above, is refused here
    // with one report. The bus is cleared for each row, otherwise the reports would add up.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        m_Bus->Clear();
        EXPECT_EQ(Qml("currentScene.openFile('" + UrlOf(c.file) + "')"), QVariant(c.opened));
        EXPECT_EQ(m_Bus->CountReports("Trying to open a non-QNVR file."), c.opened ? 0 : 1);
    }
}

TEST_F(SceneFilesTest, OpeningPublishesAgainAndAFailedOpenKeepsSceneAndProperties)
{
    // The scene is saved before the extra light is made, so opening this file later has to lose
    // exactly that light.
    Saved("scene.qnvr");
    command::Scene::CreateLight("Extra");
    QObject* camera = PublishedCamera();
    const size_t lights = Count(T::Light);

    // The suffix is valid but the file does not exist, so the open fails after the check of the
    // kind. Camera object and light count show that the old scene was not emptied first.
    EXPECT_EQ(Qml("currentScene.openFile('" + UrlOf("missing.qnvr") + "')"), QVariant(false));
    EXPECT_EQ(PublishedCamera(), camera);
    EXPECT_EQ(Count(T::Light), lights);

    EXPECT_EQ(Qml("currentScene.openFile('" + UrlOf("scene.qnvr") + "')"), QVariant(true));
    EXPECT_NE(PublishedCamera(), camera);
    EXPECT_EQ(Count(T::Light), lights - 1);
    // One smart foot means the scene was replaced; a merge would have left two.
    EXPECT_EQ(Count(T::SmartFoot), 1U);
    EXPECT_EQ(Qml(QStringLiteral("currentScene.getWorkingFileFullPath()")).toString(),
        QString::fromStdString(PathOf("scene.qnvr")));
    EXPECT_EQ(Qml(QStringLiteral("currentScene.isModified()")), QVariant(false));
    // Shows that the unmodified state above was not simply fixed: one change after the open turns
    // it over.
    command::Scene::CreateLight("After");
    EXPECT_EQ(Qml(QStringLiteral("currentScene.isModified()")), QVariant(true));
}

TEST_F(SceneFilesTest, AMergeListStopsAtAnUnreadableFileAndKeepsThePropertiesAsTheyWere)
{
    Saved("a.qnvr");
    Saved("c.qnvr");
    WriteTextFile(m_Dir, "broken.qnvr", "this is no compressed scene");
    const size_t feet = Count(T::SmartFoot);

    for (const char* unreadable : { "broken.qnvr", "absent.qnvr" }) {
        SCOPED_TRACE(unreadable);
        // The second round starts from the scene the first one left, so the counts are taken anew
        // for each unreadable file.
        const size_t before = Count(T::SmartFoot);
        QObject* camera = PublishedCamera();
        QVariant merged;
        const QStringList sent
            = SentBy("currentScene.mergeFiles(" + Array({ "a.qnvr", unreadable, "c.qnvr" }) + ")", &merged);
        EXPECT_EQ(merged, QVariant(false));
        // Two commands for three names: a.qnvr and the unreadable file are tried, c.qnvr is not.
        // The list is not filtered through FileCommands here, so it also shows that no
        // default-camera query was sent.
        EXPECT_EQ(sent.size(), 2);
        // The merge of a.qnvr stays although the call returns false; nothing is rolled back.
        EXPECT_EQ(Count(T::SmartFoot), before + 1);
        EXPECT_EQ(PublishedCamera(), camera);
    }
    // With one foot at the start, the two rounds end at three, one for each merge of a.qnvr.
    EXPECT_EQ(Count(T::SmartFoot), feet + 2);
}

TEST_F(SceneFilesTest, OtherKindsInAMergeListAreSkippedWithAWarningAndTheRestPublished)
{
    Saved("a.qnvr");
    Saved("c.qnvr");
    const size_t feet = Count(T::SmartFoot);
    QObject* camera = PublishedCamera();
    QVariant merged;
    const QStringList sent
        = FileCommands(SentBy("currentScene.mergeFiles(" + Array({ "a.qnvr", "b.fbx", "c.qnvr" }) + ")", &merged));
    // One skipped entry makes the result false even though both scene files were merged. False
    // therefore does not mean that the scene is unchanged.
    EXPECT_EQ(merged, QVariant(false));
    EXPECT_EQ(sent.size(), 2);
    EXPECT_EQ(Count(T::SmartFoot), feet + 2);
    // No b.fbx was written to the folder, so the warning comes from the suffix and not from a
    // failed read.
    EXPECT_EQ(m_Bus->CountReports("Trying to merge a non-QNVR file."), 1);
    // Unlike an unreadable file, a skipped one does not hold back the publication at the end.
    EXPECT_NE(PublishedCamera(), camera);

    // The camera is fetched again because the first merge replaced it; compared with the old
    // pointer, the last check would prove nothing.
    camera = PublishedCamera();
    EXPECT_EQ(Qml("currentScene.mergeFiles(" + Array({ "a.qnvr" }) + ")"), QVariant(true));
    EXPECT_NE(PublishedCamera(), camera);
}

TEST_F(SceneFilesTest, ListsThatAreEmptyOrNoListsAreRefused)
{
    Saved("a.qnvr");
    WriteTextFile(m_Dir, "walk.bvh", kStandardBVH);
    const QString single = "'" + UrlOf("a.qnvr") + "'";
    // A bare string in place of an array counts as an empty list and gets the same warning.
    // importAnimation refuses two files, a scene file and an empty list alike, and does so without
    // a report.
    const struct {
        QString call;
        const char* warning; // nullptr: refused silently
    } cases[] = {
        { "currentScene.mergeFiles([])", "Trying to merge a list of files which is empty." },
        { "currentScene.mergeFiles(" + single + ")", "Trying to merge a list of files which is empty." },
        { "currentScene.importFiles([])", "Trying to import a list of files which is empty." },
        { "currentScene.importFiles(" + single + ")", "Trying to import a list of files which is empty." },
        { "currentScene.importAnimation(" + Array({ "walk.bvh", "walk.bvh" }) + ")", nullptr },
        { "currentScene.importAnimation(" + Array({ "a.qnvr" }) + ")", nullptr },
        { "currentScene.importAnimation([])", nullptr },
    };
    const size_t joints = Count(T::Joint);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call.toStdString());
        m_Bus->Clear();
        QVariant result;
        EXPECT_TRUE(SentBy(c.call, &result).isEmpty());
        EXPECT_EQ(result, QVariant(false));
        // The total is checked as well as the text, so a refusal with a second, unrelated report
        // fails too.
        EXPECT_EQ(m_Bus->Reports().size(), c.warning ? 1U : 0U);
        if (c.warning) {
            EXPECT_EQ(m_Bus->CountReports(c.warning), 1);
        }
    }
    EXPECT_EQ(Count(T::Joint), joints);
}

TEST_F(SceneFilesTest, AFailedImportInAListPublishesNothing)
{
    WriteTextFile(m_Dir, "model.fbx", "not a model");
    QObject* camera = PublishedCamera();
    QVariant imported;
    const QStringList sent = SentBy("currentScene.importFiles(" + Array({ "model.fbx", "model.fbx" }) + ")", &imported);
    EXPECT_EQ(imported, QVariant(false));
    // One command for a list of two: the first failure ends the import. The list is unfiltered, so
    // a default-camera query would show up here as well.
    EXPECT_EQ(sent, QStringList { "scene.importFile URL:" + QString::fromStdString(PathOf("model.fbx")) + " " });
    EXPECT_EQ(PublishedCamera(), camera);
}

TEST_F(SceneFilesTest, SaveIsTrueOnlyForAWrittenFile)
{
    m_Bus->Clear();
    // An empty name stands for the working file, and the fixture has made sure there is none, so
    // the save is refused with a report.
    EXPECT_EQ(Qml(QStringLiteral("currentScene.save('')")), QVariant(false));
    EXPECT_EQ(m_Bus->CountReports("No current file to save to."), 1);
    EXPECT_EQ(Qml("currentScene.save('" + UrlOf("missing-folder/scene.qnvr") + "')"), QVariant(false));

    EXPECT_EQ(Qml("currentScene.save('" + UrlOf("scene.qnvr") + "')"), QVariant(true));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(PathOf("scene.qnvr"))));
    // The new light marks the scene as modified again. Without it, the last check would pass on
    // the state left by the first save.
    command::Scene::CreateLight("Later");
    EXPECT_EQ(Qml(QStringLiteral("currentScene.save('')")), QVariant(true));
    EXPECT_EQ(Qml(QStringLiteral("currentScene.isModified()")), QVariant(false));
}

// The animation exported through the scene object, then its file's information as QML receives it; a file that
// only starts like one gives nothing, and the user is told why.
TEST_F(SceneFilesTest, ExportedAnimationAndModelFileInformationReachQml)
{
    // Installs the functions that LoaderQNVR calls for FBX work. They are static hooks, so the
    // test sets them back to nullptr at its end and later tests run without them.
    importexport::InstallFbxLoaders();
    Qml("currentScene.exportAnimation('" + UrlOf("take.fbx") + "')");
    ASSERT_TRUE(QFile::exists(QString::fromStdString(PathOf("take.fbx"))));
    const QVariantMap informations = Qml("currentScene.getFBXFileInformations('" + UrlOf("take.fbx") + "')").toMap();
    EXPECT_EQ(informations.value(QStringLiteral("FileFormat")), QVariant(QStringLiteral("ASCII")));
    EXPECT_EQ(informations.value(QStringLiteral("FBXVersion")), QVariant(QStringLiteral("7.5.0")));
    EXPECT_EQ(informations.value(QStringLiteral("CoordinateSystem")), QVariant(QStringLiteral("Y-Up")));
    EXPECT_EQ(informations.size(), 8);

    // The text is only the beginning of a binary header, enough to be taken for such a file but
    // not enough to be read as one.
    WriteTextFile(m_Dir, "model.fbx", "Kaydara FBX Binary");
    m_Bus->Clear();
    EXPECT_TRUE(Qml("currentScene.getFBXFileInformations('" + UrlOf("model.fbx") + "')").toMap().isEmpty());
    EXPECT_EQ(m_Bus->Reports().size(), 1U);
    // The text ends with the colon because the reason that follows it is left open.
    EXPECT_EQ(m_Bus->CountReports("model.fbx cannot be read: "), 1);
    // 40 bytes whose one element ends inside its own header and states four billion properties.
    WriteTextFile(m_Dir, "cut.fbx",
        std::string("Kaydara FBX Binary  \0\x1a\0\xe8\x1c\0\0", 27)
            + std::string("\x1c\0\0\0\xff\xff\xff\xff\xff\xff\xff\xff\0", 13));
    // The explicit lengths, 27 and 13, keep the zero bytes in the content; built from the literals
    // alone, the strings would end at the first zero.
    EXPECT_TRUE(Qml("currentScene.getFBXFileInformations('" + UrlOf("cut.fbx") + "')").toMap().isEmpty());
    EXPECT_TRUE(Qml("currentScene.getFBXFileInformations('" + UrlOf("walk.bvh") + "')").toMap().isEmpty());
    // The count runs from the last clearing of the bus, so it covers cut.fbx and walk.bvh together
    // and only the file of another kind may give this message.
    EXPECT_EQ(m_Bus->CountReports("This is not a supported file format."), 1);
    importexport::LoaderQNVR::SetModelImporter(nullptr);
    importexport::LoaderQNVR::SetFbxExporter(nullptr);
    importexport::LoaderQNVR::SetFileInformationReader(nullptr);
}

TEST_F(SceneFilesTest, TheWindowSizeIsKeptWithTheSketchState)
{
    {
        // The inner scope destroys the object, which writes the cleared store out before the
        // bridge opens it.
        QSettings store(QStringLiteral("VelkStudio"), QStringLiteral("Quenvar"));
        store.clear();
    }
    EXPECT_EQ(
        Qml(QStringLiteral("currentScene.loadState()")).toMap(), (QVariantMap { { "width", 0 }, { "height", 0 } }));
    // The command text carries no size: width and height travel beside the command, and a height
    // that was not given reads back as 0.
    EXPECT_EQ(SentBy(QStringLiteral("currentScene.saveState({width: 1280})")),
        QStringList { QStringLiteral("scene.saveState ") });
    EXPECT_EQ(
        Qml(QStringLiteral("currentScene.loadState()")).toMap(), (QVariantMap { { "width", 1280 }, { "height", 0 } }));
    Qml(QStringLiteral("currentScene.saveState({width: 1024, height: 768})"));
    EXPECT_EQ(
        SentBy(QStringLiteral("currentScene.loadState().height")), QStringList { QStringLiteral("scene.loadState ") });

    // The store is the sketch state's, in the test's own configuration folder.
    QSettings store(QStringLiteral("VelkStudio"), QStringLiteral("Quenvar"));
    EXPECT_EQ(store.value(QStringLiteral("width")).toInt(), 1024);
    EXPECT_EQ(store.value(QStringLiteral("height")).toInt(), 768);
    EXPECT_TRUE(store.fileName().startsWith(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"))));
    // Needed beside the line before it, because startsWith is true for an empty prefix and would
    // pass with the variable unset.
    EXPECT_FALSE(qgetenv("XDG_CONFIG_HOME").isEmpty());
    store.clear();
    // sync writes the cleared state out now, so that no pending change of this object lands on the
    // file written by hand below.
    store.sync();

    // A store file that claims a list of 2^31-1 values is not handed to QSettings: no size, and the file kept.
    const QString path = store.fileName();
    const QByteArray hostile = "[General]\nwidth=1024\nstroke=@Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)\n";
    {
        // The scope closes the file, and so flushes it, before the bridge reads it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(hostile);
    }
    // The file does hold width=1024, yet the result is 0 for both: the whole file is turned down,
    // not just the bad value.
    EXPECT_EQ(
        Qml(QStringLiteral("currentScene.loadState()")).toMap(), (QVariantMap { { "width", 0 }, { "height", 0 } }));
    Qml(QStringLiteral("currentScene.saveState({width: 640, height: 480})"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A save must not write over a refused file either, so the bytes have to be the same as those
    // written.
    EXPECT_EQ(file.readAll(), hostile);
    file.close();
    EXPECT_TRUE(QFile::remove(path));
}

// Asked while a save lets events run, the state's commands stand back: the window's size is neither stored nor
// handed back to resize the window.
TEST_F(SceneFilesTest, AStateSaveOrLoadThatStoodBackLeavesTheWindowsSizeAlone)
{
    Qml(QStringLiteral("currentScene.saveState({width: 1024, height: 768})"));
    QVariantMap loaded;
    // The queued call runs only when the event loop is served, which happens inside Save below. It
    // takes loaded by reference, so it has to run before this function ends.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&loaded] {
            Qml(QStringLiteral("currentScene.saveState({width: 640, height: 480})"));
            loaded = Qml(QStringLiteral("currentScene.loadState()")).toMap();
        },
        Qt::QueuedConnection);
    const std::string path = MakeTempDir("state-during-a-save") + "/saved.qnvr";
    ASSERT_EQ(command::Scene::Save(path), path);
    // loaded starts as an empty map, so the two zeros also prove that the queued call did run
    // during the save.
    EXPECT_EQ(loaded, (QVariantMap { { "width", 0 }, { "height", 0 } }));
    QSettings store(QStringLiteral("VelkStudio"), QStringLiteral("Quenvar"));
    // The size stored before the save is still there; 640 by 480 from the queued call was not
    // taken.
    EXPECT_EQ(store.value(QStringLiteral("width")).toInt(), 1024);
    EXPECT_EQ(store.value(QStringLiteral("height")).toInt(), 768);
    store.clear();
}

TEST_F(SceneFilesTest, ChangesWhileTheHistoryIsPausedBecomeOneVersion)
{
    const size_t lights = Count(T::Light);
    Qml(QStringLiteral("currentScene.pauseUndoSystem()"));
    command::Scene::CreateLight("First");
    command::Scene::CreateLight("Second");
    // An explicit version is refused during the pause; the changes wait until the history is
    // restarted.
    EXPECT_EQ(
        Qml(QStringLiteral("currentScene.createVersion()")).toString(), QStringLiteral("Unable to create new version"));
    Qml(QStringLiteral("currentScene.restartUndoSystem()"));
    EXPECT_EQ(Count(T::Light), lights + 2);

    // A single undo removes both lights and a single redo brings both back, so the restart put
    // them into one version. The second redo finds nothing left to do.
    EXPECT_EQ(Qml(QStringLiteral("currentScene.undo()")).toString(), QStringLiteral("Undone"));
    EXPECT_EQ(Count(T::Light), lights);
    EXPECT_EQ(Qml(QStringLiteral("currentScene.redo()")).toString(), QStringLiteral("Redone"));
    EXPECT_EQ(Count(T::Light), lights + 2);
    EXPECT_EQ(Qml(QStringLiteral("currentScene.redo()")).toString(), QStringLiteral("Unable to redo"));
}

TEST_F(SceneFilesTest, OptionsAndExportsForwardTheirKeys)
{
    const QString path = QString::fromStdString(PathOf("take.fbx"));
    const struct {
        QString call;
        QString sent;
    } cases[] = {
        { "currentScene.setFbxImportScaling(2.54)", "scene.setFbxImportScaling importScaling:2.54 " },
        { "currentScene.setFbxImportLights(false)", "scene.setFbxImportLights importLights:false " },
        { "currentScene.setFbxImportCameras(true)", "scene.setFbxImportCameras importCameras:true " },
        { "currentScene.setFbxExportFramesRangeMode(1)", "scene.setFbxExportFramesRangeMode framesRangeMode:1 " },
        { "currentScene.setFbxExportBakeMode(0)", "scene.setFbxExportBakeMode bakeMode:0 " },
        { "currentScene.setFbxExportFileFormat(1)", "scene.setFbxExportFileFormat fileFormat:1 " },
        { "currentScene.setFbxFileVersion(3)", "scene.setFbxFileVersion fileVersion:3 " },
        { "currentScene.exportAnimation('" + UrlOf("take.fbx") + "')", "scene.exportAnimation URL:" + path + " " },
        { "currentScene.checkSGNodesStatus()", "scene.checkSGNodesStatus " },
    };
    for (const auto& c : cases) {
        QVariant result;
        EXPECT_EQ(SentBy(c.call, &result), QStringList { c.sent }) << c.call.toStdString();
        // An invalid QVariant is what undefined becomes, so these calls give QML no result.
        EXPECT_FALSE(result.isValid()) << c.call.toStdString();
    }
}

TEST_F(SceneFilesTest, SampleScenesOpenFromTheDataFolder)
{
    const QString characters = command::CommandImpl::GetDataPath() + QStringLiteral("/Characters");
    // Must be read before mkpath, which creates the data folder along with the one inside it. It
    // decides at the end whether the folder is the test's to remove.
    const bool madeData = !QDir(command::CommandImpl::GetDataPath()).exists();
    ASSERT_TRUE(QDir().mkpath(characters));
    const std::string sample = (characters + QStringLiteral("/003_Qnvro.qnvr")).toStdString();
    ASSERT_EQ(command::Scene::Save(sample), sample);
    // The recorder is a singleton, so calls noted by earlier tests have to go before the exact
    // comparison below.
    jsengine::GAnalytics::GetInstance()->ClearCalls();

    EXPECT_EQ(Qml(QStringLiteral("currentScene.openQnvroScene()")), QVariant(true));
    EXPECT_EQ(Count(T::SmartFoot), 1U);
    // A sample is no working file: a plain save must not write into the application's folder.
    EXPECT_EQ(Qml(QStringLiteral("currentScene.getWorkingFileFullPath()")).toString(), QString());
    // No sample was written for this call, so it fails, but its event is recorded all the same:
    // the event tells of the request and not of its success.
    EXPECT_EQ(Qml(QStringLiteral("currentScene.openVizaScene()")), QVariant(false));
    EXPECT_EQ(jsengine::GAnalytics::GetInstance()->GetCalls(),
        (QStringList { "SendEvent:Features/OpenQnvroScene/0/0", "SendEvent:Features/OpenVizaScene/0/0" }));

    QFile::remove(QString::fromStdString(sample));
    // rmdir removes empty folders only, so a folder that holds other samples stays.
    QDir().rmdir(characters);
    if (madeData)
        QDir().rmdir(command::CommandImpl::GetDataPath());
}

} // namespace scene_files_test

} // namespace velk::test
