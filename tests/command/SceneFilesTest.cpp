#include "command/AnimLayerImpl.h"
#include "command/CheckedMutex.h"
#include "command/CommandImpl.h"
#include "command/MotionImport.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "importexport/LoaderQNVR.h"
#include "importexport/ModelImportSteps.h"
#include "jsengine/bus/GlobalSignals.h"
#include "maths/QuatExpMap.h"
#include "maths/Real3.h"
#include "motionedit/Animation.h"
#include "motionedit/MocapTestFiles.h"
#include "scene/Mesh.h"
#include "scene/NodeType.h"
#include "scene/Transform.h"
#include "scenegraph/SGBaseNode.h"
#include "scenegraph/SGJsonTextWriter.h"
#include "scenegraph/SceneGraph.h"
#include "skeleton/AnatomicalJoint.h"
#include "skeleton/Joint.h"
#include "support/CommandHarness.h"
#include "support/DocumentSnapshot.h"
#include "support/TestEnvironment.h"
#include "support/UnreadablePaths.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>

#include <csignal>
#include <cstdio>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace velk::test {
namespace {

namespace T = scene::NodeTypes;
namespace LoaderQNVR = importexport::LoaderQNVR;

QByteArray ReadBytes(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteBytes(const std::string& path, const QByteArray& bytes)
{
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A model file's tree as an importer hands it over: a transform, a top joint with a child joint, and a mesh
// hung under the child joint.
scene::Transform* BuildModelTree()
{
    auto* root = new scene::Transform("Model", T::Transform);
    auto* hips = new skeleton::Joint("ModelHips");
    auto* spine = new skeleton::Joint("ModelSpine");
    spine->SetCenter(maths::Real3(0.0, 0.2, 0.0));
    auto* body = new scene::Mesh("ModelBody");
    root->AddChild(hips);
    hips->AddChild(spine);
    spine->AddChild(body);
    return root;
}

// A tree the scene graph did not take over; a node does not own its children.
void DeleteTree(scene::BaseNode* node)
{
    if (node == nullptr) {
        return;
    }
    for (scene::BaseNode* child : std::vector<scene::BaseNode*>(node->GetChildren())) {
        DeleteTree(child);
    }
    delete node;
}

class SceneFilesTest : public CommandHarness {
protected:
    void SetUp() override
    {
        CommandHarness::SetUp();
        m_Dir = MakeTempDir("scenefiles");
        // The harness resets the nodes only: the file state of an earlier test would leak into this one.
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        m_Graph->SetSceneFolder(std::string());
        m_Graph->SetSceneFileName(std::string());
        m_Graph->SetMergedFileFolder(std::string());
        m_Graph->SetModified(false);
    }

    void TearDown() override
    {
        LoaderQNVR::SetModelImporter(nullptr);
        LoaderQNVR::SetFbxExporter(nullptr);
        CommandHarness::TearDown();
    }

    std::string PathOf(const std::string& name) const { return m_Dir + "/" + name; }

    // The scene's nodes without the undo history's own, which a restored scene starts afresh.
    std::set<std::string> AllNodes() const
    {
        std::set<std::string> nodes;
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        for (const std::string& uuid : m_Graph->GetAllNodeUuids()) {
            const scenegraph::SGBaseNode* node = m_Graph->GetNode(uuid);
            if (node != nullptr && node->GetType() != T::Diff && node->GetType() != T::Branch) {
                nodes.insert(uuid);
            }
        }
        return nodes;
    }

    // Each node's document text by identity, the undo history's nodes aside. An output lists its destinations in
    // no set order: sorted here.
    std::map<std::string, std::string> NodeTexts() const
    {
        std::map<std::string, std::string> texts;
        for (const std::string& uuid : AllNodes()) {
            std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
            QJsonObject node = m_Graph->NodeToJson(uuid);
            QJsonArray attributes;
            for (const QJsonValue& entry : node.value("attributes").toArray()) {
                QJsonObject attribute = entry.toObject();
                QStringList destinations;
                for (const QJsonValue& destination : attribute.value("outboundAttributes").toArray()) {
                    destinations.append(destination.toString());
                }
                destinations.sort();
                attribute.insert("outboundAttributes", QJsonArray::fromStringList(destinations));
                attributes.append(attribute);
            }
            node.insert("attributes", attributes);
            texts.emplace(uuid, QJsonDocument(node).toJson(QJsonDocument::Compact).toStdString());
        }
        return texts;
    }

    static std::set<std::string> ToSet(const std::vector<std::string>& list)
    {
        return std::set<std::string>(list.begin(), list.end());
    }

    // A character saved to `name`; returns the full path.
    std::string SavedCharacter(const std::string& name)
    {
        ImportCharacter();
        const std::string path = command::Scene::Save(PathOf(name));
        EXPECT_EQ(path, PathOf(name));
        return path;
    }

    // The saved file's document, changed by `edit`, written back as a scene file.
    void EditSavedDocument(const std::string& path, const std::function<void(QJsonObject&)>& edit)
    {
        QJsonObject document = QJsonDocument::fromJson(qUncompress(ReadBytes(path))).object();
        edit(document);
        WriteBytes(path, qCompress(QJsonDocument(document).toJson(QJsonDocument::Compact)));
    }

    std::string m_Dir;
};

TEST_F(SceneFilesTest, NewSaveReopenAndMergeAsANewUser)
{
    EXPECT_EQ(command::Scene::CreateNew(), "true");
    EXPECT_EQ(m_Bus->Count("sceneNewCreated"), 1);
    EXPECT_FALSE(command::Scene::IsModified());
    EXPECT_EQ(command::Scene::GetWorkingFileFullPath(), "");

    ImportCharacter();
    const std::vector<std::string> joints = command::Scene::GetJoints();
    ASSERT_FALSE(joints.empty());
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        m_Graph->SetModified(true);
    }
    m_Bus->Clear();
    const std::string path = command::Scene::Save(PathOf("first.qnvr"));
    EXPECT_EQ(path, PathOf("first.qnvr"));
    EXPECT_EQ(m_Bus->Count("sceneFileSaved"), 1);
    EXPECT_FALSE(command::Scene::IsModified());
    EXPECT_EQ(command::Scene::GetWorkingFileFullPath(), path);

    // The container: the compact text's length, big-endian, then the zlib stream.
    const QByteArray block = ReadBytes(path);
    const QByteArray text = qUncompress(block);
    ASSERT_FALSE(text.isEmpty());
    const quint32 stated = (quint32(quint8(block[0])) << 24) | (quint32(quint8(block[1])) << 16)
        | (quint32(quint8(block[2])) << 8) | quint32(quint8(block[3]));
    EXPECT_EQ(stated, quint32(text.size()));
    EXPECT_TRUE(QJsonDocument::fromJson(text).isObject());
    EXPECT_EQ(text.indexOf('\n'), -1);

    EXPECT_EQ(command::Scene::CreateNew(), "true");
    EXPECT_TRUE(command::Scene::GetJoints().empty());
    m_Bus->Clear();
    EXPECT_EQ(command::Scene::OpenFile(path), "true");
    EXPECT_EQ(m_Bus->Count("sceneFileOpened"), 1);
    EXPECT_EQ(ToSet(command::Scene::GetJoints()), ToSet(joints));
    EXPECT_EQ(command::Scene::GetWorkingFileFullPath(), path);
    EXPECT_FALSE(command::Scene::IsModified());
    EXPECT_EQ(m_Bus->CountReports("cannot be loaded"), 0);

    // An empty path saves to the working file.
    EXPECT_EQ(command::Scene::Save(std::string()), path);

    m_Bus->Clear();
    EXPECT_EQ(command::Scene::MergeFile(path), "true");
    EXPECT_EQ(m_Bus->Count("sceneFileMerged"), 1);
    EXPECT_EQ(command::Scene::GetJoints().size(), 2 * joints.size());
    EXPECT_EQ(command::Scene::GetWorkingFileFullPath(), path);
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        EXPECT_EQ(m_Graph->GetMergedFileFolder(), m_Dir);
    }
}

// Each open replaces the whole scene the one before opened, keys and curves included; the undo history goes with
// it, so there is nothing to undo after an open.
TEST_F(SceneFilesTest, OpeningAKeyedSceneOverItselfGivesTheSameNodesWithNothingToUndo)
{
    ImportCharacter();
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        for (const std::string& joint : command::SceneImpl::GetJoints()) {
            for (const double frame : { 2.0, 6.0 }) {
                ASSERT_TRUE(
                    command::AnimLayerImpl::AddTKey(joint, "LocalTranslation", frame, maths::Real3(0.0, frame, 0.0)));
            }
        }
    }
    const std::string path = command::Scene::Save(PathOf("twice.qnvr"));
    ASSERT_EQ(path, PathOf("twice.qnvr"));
    std::map<std::string, std::string> opened[2];
    for (auto& nodes : opened) {
        ASSERT_EQ(command::Scene::OpenFile(path), "true");
        nodes = NodeTexts();
    }
    ASSERT_EQ(opened[0].size(), opened[1].size());
    for (const auto& [uuid, text] : opened[0]) {
        EXPECT_EQ(text, opened[1][uuid]);
    }
    EXPECT_GT(opened[1].size(), 2 * command::Scene::GetJoints().size());

    EXPECT_FALSE(command::Scene::Undo());
    std::set<std::string> kept;
    for (const auto& entry : opened[1]) {
        kept.insert(entry.first);
    }
    EXPECT_EQ(AllNodes(), kept);
}

TEST_F(SceneFilesTest, OpenKeepsTheViewSizeAndReportsItsProgressInOrder)
{
    const std::string path = SavedCharacter("view.qnvr");
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        m_Graph->SetAttributeValue(command::SceneImpl::GetDefaultCamera(), "Width", 1234U);
        m_Graph->SetAttributeValue(command::SceneImpl::GetDefaultCamera(), "Height", 567U);
    }
    std::vector<std::string> steps;
    QObject receiver;
    QObject::connect(jsengine::GlobalSignals::GetInstance(), &jsengine::GlobalSignals::progressChanged, &receiver,
        [&steps](double percent, const QString& text) {
            steps.push_back(std::to_string(static_cast<int>(percent)) + " " + text.toStdString());
        });
    ASSERT_EQ(command::Scene::OpenFile(path), "true");
    const std::vector<std::string> expected
        = { "5 Creating new scene", "10 Importing nodes in SG", "55 Initializing default settings",
              "70 Inserting nodes in renderer", "95 Looking for mirror mapping", "100 Done" };
    EXPECT_EQ(steps, expected);
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    unsigned width = 0;
    unsigned height = 0;
    m_Graph->GetAttributeValue(command::SceneImpl::GetDefaultCamera(), "Width", width);
    m_Graph->GetAttributeValue(command::SceneImpl::GetDefaultCamera(), "Height", height);
    EXPECT_EQ(width, 1234U);
    EXPECT_EQ(height, 567U);
}

TEST_F(SceneFilesTest, RefusedSavesWriteNothingAndAnnounceNothing)
{
    struct Case {
        std::string path;
        const char* message;
    };
    const Case cases[] = {
        { std::string(), "No current file to save to." },
        { PathOf("other.json"), "Wrong file extension." },
        { m_Dir + "/missing-folder/scene.qnvr", "File cannot be saved." },
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.path);
        m_Bus->Clear();
        EXPECT_EQ(command::Scene::Save(entry.path), "");
        EXPECT_EQ(m_Bus->CountReports(entry.message), 1);
        EXPECT_EQ(m_Bus->Count("sceneFileSaved"), 0);
        EXPECT_FALSE(QFile::exists(QString::fromStdString(entry.path)));
    }
    EXPECT_EQ(command::Scene::GetWorkingFileFullPath(), "");
}

// Whether this process writes files whatever their permissions say (root, or a process with that capability).
bool WritesWhateverThePermissions(const std::string& folder)
{
    const std::string probe = folder + "/probe-read-only";
    WriteBytes(probe, "x");
    ::chmod(probe.c_str(), 0444);
    const bool writes = ::access(probe.c_str(), W_OK) == 0;
    ::unlink(probe.c_str());
    return writes;
}

// A save that cannot be written says what keeps it, whatever the route that asked (all reach this one save): the
// path is a folder, a FIFO or a device, its folder is missing or is a file, the file is read-only, or the folder
// does not let the user write in it. Nothing is written, no pipe or device is replaced by a file, and nothing is
// announced. Before, each said "Please, check file permissions.", and a FIFO was replaced by the scene's file.
TEST_F(SceneFilesTest, ASaveThatCannotBeWrittenNamesItsCause)
{
    const std::vector<UnreadablePath> special = MakeUnreadablePaths(m_Dir, ".qnvr");
    WriteBytes(PathOf("plain"), "not a folder");
    const std::string readOnly = PathOf("read-only.qnvr");
    WriteBytes(readOnly, "kept");
    ::chmod(readOnly.c_str(), 0444);
    const std::string locked = PathOf("locked");
    ASSERT_EQ(::mkdir(locked.c_str(), 0555), 0);
    const bool writesAnything = WritesWhateverThePermissions(m_Dir);
    struct Row {
        const char* what;
        std::string path;
        // The words after "File cannot be saved."; none when this process may write there after all.
        std::string solution;
    };
    const std::vector<Row> rows = {
        { "a folder", special[1].path, special[1].path + " is a folder: please choose a file name inside it" },
        { "a FIFO", special[0].path, special[0].path + " is not a regular file (a pipe, a device or a socket)" },
        { "a device", special[2].path, special[2].path + " is not a regular file (a pipe, a device or a socket)" },
        { "a link to a folder", special[4].path, special[4].path + " is a folder" },
        { "a missing folder", m_Dir + "/gone/deeper/scene.qnvr",
            "The folder " + m_Dir + "/gone/deeper does not exist: please choose an existing folder" },
        { "a file for a folder", PathOf("plain") + "/scene.qnvr",
            PathOf("plain") + " is a file, not a folder: please choose an existing folder" },
        { "a read-only file", readOnly,
            writesAnything ? std::string() : readOnly + " is read-only: please make it writable" },
        { "a folder closed to the user", locked + "/scene.qnvr",
            writesAnything
                ? std::string()
                : "Please, check file permissions: the folder " + locked + " does not let you write in it." },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        struct stat before { };
        const bool existed = ::lstat(row.path.c_str(), &before) == 0;
        const std::string working = command::Scene::GetWorkingFileFullPath();
        m_Bus->Clear();
        const std::string saved = command::Scene::Save(row.path);
        if (row.solution.empty()) {
            EXPECT_EQ(saved, row.path) << "this process writes whatever the permissions say";
            continue;
        }
        EXPECT_EQ(saved, "");
        const std::vector<std::string> reports = m_Bus->Reports();
        ASSERT_EQ(reports.size(), 1U);
        EXPECT_NE(reports[0].find("File cannot be saved.<br>-> " + row.solution), std::string::npos) << reports[0];
        EXPECT_EQ(m_Bus->Count("sceneFileSaved"), 0);
        EXPECT_EQ(command::Scene::GetWorkingFileFullPath(), working);
        struct stat after { };
        EXPECT_EQ(::lstat(row.path.c_str(), &after) == 0, existed);
        if (existed) {
            EXPECT_EQ(after.st_mode, before.st_mode) << "what the path names is as it was";
            EXPECT_EQ(after.st_ino, before.st_ino);
        }
    }
    ::chmod(locked.c_str(), 0755);
}

// A disk that fills up while the scene is written, and a disk mounted read-only, each named as the cause: on small
// file systems of a child process's own (a mount namespace of its own, which an unprivileged user may make where the
// system allows user namespaces; elsewhere the test is skipped).
TEST_F(SceneFilesTest, AFullDiskAndAReadOnlyDiskAreNamedAsTheCause)
{
    const std::string full = PathOf("full");
    const std::string readOnly = PathOf("read-only");
    ASSERT_EQ(::mkdir(full.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(readOnly.c_str(), 0755), 0);
    ImportCharacter();
    m_Bus->Clear();
    constexpr int kNoNamespace = 77;
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        const auto write = [](const char* path, const std::string& text) {
            QFile file(QString::fromLatin1(path));
            return file.open(QIODevice::WriteOnly) && file.write(text.c_str()) == static_cast<qint64>(text.size());
        };
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !write("/proc/self/setgroups", "deny")
            || !write("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1")
            || !write("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")
            || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("tmpfs", full.c_str(), "tmpfs", 0, "size=16k") != 0
            || ::mount("tmpfs", readOnly.c_str(), "tmpfs", MS_RDONLY, "size=16k") != 0) {
            _exit(kNoNamespace);
        }
        const struct {
            std::string path;
            std::string solution;
        } rows[] = {
            { full + "/scene.qnvr", "The disk that holds " + full + " is full. The previous file was left as it was" },
            { readOnly + "/scene.qnvr", readOnly + " is on a read-only disk: please save on another disk." },
        };
        int failures = 0;
        for (const auto& row : rows) {
            m_Bus->Clear();
            const std::string saved = command::Scene::Save(row.path);
            const int said = m_Bus->CountReports("File cannot be saved.<br>-> " + row.solution);
            if (!saved.empty() || said != 1 || QFile::exists(QString::fromStdString(row.path))) {
                ++failures;
                for (const std::string& report : m_Bus->Reports()) {
                    std::fprintf(stderr, "child: %s\n", report.c_str());
                }
            }
        }
        _exit(failures == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kNoNamespace) {
        GTEST_SKIP() << "this system lets no process make a mount namespace of its own";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A take longer than the playback range says how to play it whole, in its closing line: the import leaves the
// scene's range as it is. A take that fits says nothing of it. Before, a 2,752-frame take played to frame 25 only,
// and nothing told why.
TEST_F(SceneFilesTest, AMotionLongerThanThePlaybackRangeSaysHowToPlayItWhole)
{
    const auto take = [this](int frames) {
        std::string text = "HIERARCHY\nROOT Hips\n{\n  OFFSET 0 0 0\n  CHANNELS 6 Xposition Yposition Zposition "
                           "Zrotation Xrotation Yrotation\n  JOINT Chest\n  {\n    OFFSET 0 10 0\n    CHANNELS 3 "
                           "Zrotation Xrotation Yrotation\n    End Site\n    {\n      OFFSET 0 5 0\n    }\n  }\n}\n"
                           "MOTION\nFrames: "
            + std::to_string(frames) + "\nFrame Time: 0.0333333\n";
        for (int i = 0; i < frames; ++i) {
            text += "0 0 0 0 " + std::to_string(i % 90) + " 0 0 0 0\n";
        }
        const std::string path = PathOf("take-" + std::to_string(frames) + ".bvh");
        WriteBytes(path, QByteArray::fromStdString(text));
        return path;
    };
    const struct {
        int frames;
        // The scene's frame of the last sample, at 30 samples a second in a scene of 24 frames a second.
        const char* told;
    } rows[] = {
        { 61,
            "The take runs to frame 48, past the playback end at 25: type 48 in the End and the Playback end fields "
            "under the timeline to play it whole." },
        { 20, nullptr },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.frames);
        command::Scene::CreateNew();
        m_Bus->Clear();
        ASSERT_TRUE(command::Scene::ImportAnimation(take(row.frames)));
        const std::vector<std::string> reports = m_Bus->Reports();
        ASSERT_FALSE(reports.empty());
        EXPECT_NE(reports.back().find("Imported "), std::string::npos) << reports.back();
        EXPECT_EQ(reports.back().find("The take runs to frame") != std::string::npos, row.told != nullptr)
            << reports.back();
        if (row.told != nullptr) {
            EXPECT_NE(reports.back().find(row.told), std::string::npos) << reports.back();
        }
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        double end = 0.0;
        m_Graph->GetAttributeValue(command::SceneImpl::GetDefaultTime(), "PlaybackEndFrame", end);
        EXPECT_EQ(end, 25.0) << "the import leaves the scene's range";
    }
}

TEST_F(SceneFilesTest, TheSceneSuffixIsTakenInAnyLetterCase)
{
    const std::string path = command::Scene::Save(PathOf("Scene.QNVR"));
    EXPECT_EQ(path, PathOf("Scene.QNVR"));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(path)));
    EXPECT_EQ(m_Bus->Count("sceneFileSaved"), 1);
    EXPECT_EQ(command::Scene::OpenFile(path), "true");
}

TEST_F(SceneFilesTest, SavingIntoAFolderEndingWithASlashDoesNotDoubleIt)
{
    const std::string saved = command::Scene::Save(m_Dir + "//twice.qnvr");
    ASSERT_FALSE(saved.empty());
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        m_Graph->SetSceneFolder(m_Dir + "/");
    }
    EXPECT_EQ(command::Scene::GetWorkingFileFullPath(), m_Dir + "/twice.qnvr");
    EXPECT_EQ(command::Scene::Save(std::string()), m_Dir + "/twice.qnvr");
}

TEST_F(SceneFilesTest, ASampleSceneOfTheDataFolderIsNoWorkingFile)
{
    const std::string data = command::CommandImpl::GetDataPath().toStdString();
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        m_Graph->SetSceneFolder(data + "/Samples");
        m_Graph->SetSceneFileName("sample.qnvr");
    }
    EXPECT_EQ(command::Scene::GetWorkingFileFullPath(), "");
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        m_Graph->SetSceneFolder(m_Dir);
    }
    EXPECT_EQ(command::Scene::GetWorkingFileFullPath(), m_Dir + "/sample.qnvr");
}

// Each way a file can fail to be a scene, opened and merged over an unsaved scene with a character.
TEST_F(SceneFilesTest, DamagedFilesLeaveTheOpenSceneAsItWas)
{
    const std::string good = SavedCharacter("good.qnvr");
    const QByteArray block = ReadBytes(good);
    const QByteArray text = qUncompress(block);
    QJsonObject versionless = QJsonDocument::fromJson(text).object();
    versionless.remove("Quenvar version");
    QJsonObject nodeless = QJsonDocument::fromJson(text).object();
    nodeless.remove("Nodes");
    QByteArray impossibleLength = block;
    impossibleLength[0] = char(0x7f);
    QByteArray garbled = block;
    for (int i = 12; i < garbled.size(); i += 7) {
        garbled[i] = char(garbled[i] ^ 0x5a);
    }
    struct Case {
        const char* name;
        QByteArray content;
        const char* problem;
    };
    const Case cases[] = {
        { "empty.qnvr", QByteArray(), "the file is empty" },
        { "short.qnvr", block.left(3), "too short" },
        { "truncated.qnvr", block.left(block.size() / 2), "damaged" },
        { "garbled.qnvr", garbled, "damaged" },
        { "length.qnvr", impossibleLength, "impossible" },
        { "plain.qnvr", text, "damaged" },
        { "notjson.qnvr", qCompress("{\"Nodes\": [1, 2"), "not valid JSON" },
        { "array.qnvr", qCompress("[1, 2, 3]"), "not a JSON object" },
        { "versionless.qnvr", qCompress(QJsonDocument(versionless).toJson()), "File version is way too old." },
        { "nodeless.qnvr", qCompress(QJsonDocument(nodeless).toJson()), "no Nodes list" },
    };

    // The scene is changed after its save: a refused file must not cost that change either.
    command::Scene::SetCurrentFrame(3.0);
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        m_Graph->SetModified(true);
    }
    const std::set<std::string> before = AllNodes();
    const std::string working = command::Scene::GetWorkingFileFullPath();
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        const std::string path = PathOf(entry.name);
        WriteBytes(path, entry.content);
        for (bool open : { true, false }) {
            m_Bus->Clear();
            EXPECT_EQ(open ? command::Scene::OpenFile(path) : command::Scene::MergeFile(path), "false");
            EXPECT_EQ(m_Bus->Count("sceneFileOpened") + m_Bus->Count("sceneFileMerged"), 0);
            EXPECT_EQ(m_Bus->CountReports(entry.name), 1);
            EXPECT_EQ(m_Bus->CountReports(entry.problem), 1) << testing::PrintToString(m_Bus->Reports());
            EXPECT_EQ(AllNodes(), before);
            EXPECT_EQ(command::Scene::GetWorkingFileFullPath(), working);
            EXPECT_TRUE(command::Scene::IsModified());
            EXPECT_DOUBLE_EQ(command::Scene::GetCurrentFrame(), 3.0);
        }
    }
    m_Bus->Clear();
    EXPECT_EQ(command::Scene::OpenFile(PathOf("absent.qnvr")), "false");
    EXPECT_EQ(m_Bus->CountReports("cannot be read"), 1);
    EXPECT_EQ(AllNodes(), before);
}

TEST_F(SceneFilesTest, AFileWhoseNodesCannotBeBuiltRestoresTheSceneItReplaced)
{
    const std::string path = SavedCharacter("strange.qnvr");
    EditSavedDocument(path, [](QJsonObject& document) {
        QJsonArray nodes;
        nodes.append(QJsonObject { { "type", "NoSuchType" }, { "name", "x" }, { "uuid", "not-a-node" } });
        document.insert("Nodes", nodes);
        document.insert("Connections", QJsonArray());
    });
    command::Scene::SetCurrentFrame(2.0);
    const std::set<std::string> before = AllNodes();
    const std::string working = command::Scene::GetWorkingFileFullPath();
    m_Bus->Clear();
    EXPECT_EQ(command::Scene::OpenFile(path), "false");
    EXPECT_EQ(m_Bus->Count("sceneFileOpened"), 0);
    EXPECT_EQ(m_Bus->CountReports("could not build any of its nodes"), 1);
    EXPECT_EQ(AllNodes(), before);
    EXPECT_EQ(command::Scene::GetWorkingFileFullPath(), working);
    EXPECT_DOUBLE_EQ(command::Scene::GetCurrentFrame(), 2.0);
    // The renderer was cleared with the scene: it is handed every restored node again.
    const std::vector<std::string> added = m_Renderer->CallsTo("AddPendings");
    ASSERT_FALSE(added.empty());
}

TEST_F(SceneFilesTest, ANewerFileSystemWarnsAtBothStagesAndStillOpens)
{
    const std::string path = SavedCharacter("newer.qnvr");
    EditSavedDocument(path, [](QJsonObject& document) { document.insert("Qnvr file system", QJsonArray { 3, 0 }); });
    m_Bus->Clear();
    EXPECT_EQ(command::Scene::OpenFile(path), "true");
    EXPECT_EQ(m_Bus->CountReports("File version 3.0"), 2);
    EXPECT_FALSE(command::Scene::GetJoints().empty());
}

// A rotation in a file that is no finite rotation is refused with a Warning naming its joint: the file opens, the
// joint keeps what a new joint has, and the other joints what the file gave them.
TEST_F(SceneFilesTest, ARotationInAFileThatIsNoFiniteRotationIsRefusedAndItsJointNamed)
{
    const struct {
        const char* attribute;
        QJsonValue value;
        const char* shown;
        const char* reason;
    } cases[] = {
        { "PreferredRotation", QJsonArray { "abc", 0, 0 }, "[\"abc\",0,0]", "it is not numbers" },
        { "PreferredRotation", "nan", "\"nan\"", "it is not numbers" },
        { "PreferredRotation", QJsonArray { 1e300, 0, 0 }, "[1e+300,0,0]", "it turns more than 1000000 radians" },
        { "LocalRotation", QJsonArray { 0, QJsonValue::Null, 0 }, "[0,null,0]", "it is not numbers" },
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.shown);
        command::Scene::CreateNew();
        ImportCharacter();
        const maths::QuatExpMap bent(0.3, 0.0, 0.0);
        {
            std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
            for (const char* knee : { "LeftKnee", "RightKnee" }) {
                const std::string joint = m_Graph->GetNodeUuidByName(T::Joint, knee);
                ASSERT_TRUE(m_Graph->SetAttributeValue(joint, k.attribute, bent));
            }
        }
        const std::string path = command::Scene::Save(PathOf("rotations.qnvr"));
        ASSERT_FALSE(path.empty());
        EditSavedDocument(path, [&k](QJsonObject& document) {
            QJsonArray nodes = document.value("Nodes").toArray();
            for (int i = 0; i < nodes.size(); ++i) {
                QJsonObject node = nodes.at(i).toObject();
                if (node.value("name").toString() != QLatin1String("LeftKnee")) {
                    continue;
                }
                QJsonArray attributes = node.value("attributes").toArray();
                for (int a = 0; a < attributes.size(); ++a) {
                    QJsonObject attribute = attributes.at(a).toObject();
                    if (attribute.value("name").toString() == QLatin1String(k.attribute)) {
                        attribute.insert("value", k.value);
                        attributes.replace(a, attribute);
                    }
                }
                node.insert("attributes", attributes);
                nodes.replace(i, node);
            }
            document.insert("Nodes", nodes);
        });
        m_Bus->Clear();
        ASSERT_EQ(command::Scene::OpenFile(path), "true");
        EXPECT_EQ(m_Bus->CountReports(std::string("LeftKnee: the file's ") + k.attribute + " " + k.shown
                      + " is no finite rotation (" + k.reason + "), so it was refused."),
            1);
        EXPECT_EQ(m_Bus->CountReports(std::string("LeftKnee keeps the ") + k.attribute
                      + " a new node has; please set it again if it mattered."),
            1);
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        maths::QuatExpMap left;
        maths::QuatExpMap right;
        ASSERT_TRUE(m_Graph->GetAttributeValue(m_Graph->GetNodeUuidByName(T::Joint, "LeftKnee"), k.attribute, left));
        ASSERT_TRUE(m_Graph->GetAttributeValue(m_Graph->GetNodeUuidByName(T::Joint, "RightKnee"), k.attribute, right));
        EXPECT_EQ(left.GetExpMap(), maths::Real3());
        EXPECT_TRUE(right.GetExpMap().Equals(bent.GetExpMap(), 1e-12));
    }
}

// A pose in a file whose quaternions are not all of length 1 is refused with a Warning naming it: the file opens, and
// the pose puts no scaling into the joints for a rotation.
TEST_F(SceneFilesTest, APoseInAFileWhoseQuaternionIsNoRotationIsRefused)
{
    ImportCharacter();
    const std::string path = command::Scene::Save(PathOf("poses.qnvr"));
    ASSERT_FALSE(path.empty());
    EditSavedDocument(path, [](QJsonObject& document) {
        QJsonArray nodes = document.value("Nodes").toArray();
        for (int i = 0; i < nodes.size(); ++i) {
            QJsonObject node = nodes.at(i).toObject();
            if (node.value("name").toString() != QLatin1String("defaultPose")) {
                continue;
            }
            QJsonArray attributes = node.value("attributes").toArray();
            for (int a = 0; a < attributes.size(); ++a) {
                QJsonObject attribute = attributes.at(a).toObject();
                if (attribute.value("name").toString() == QLatin1String("LocalRotations")) {
                    QJsonArray rotations = attribute.value("value").toArray();
                    ASSERT_FALSE(rotations.isEmpty());
                    rotations.replace(rotations.size() - 1, QJsonArray { 0, 0, 0, 2 });
                    attribute.insert("value", rotations);
                    attributes.replace(a, attribute);
                }
            }
            node.insert("attributes", attributes);
            nodes.replace(i, node);
        }
        document.insert("Nodes", nodes);
    });
    m_Bus->Clear();
    ASSERT_EQ(command::Scene::OpenFile(path), "true");
    EXPECT_EQ(m_Bus->CountReports("defaultPose: the file's LocalRotations ["), 1);
    EXPECT_EQ(m_Bus->CountReports("is no rotation (its quaternion is not of length 1), so it was refused."), 1);
    EXPECT_EQ(command::Scene::ResetSelectedJoints(), "true");
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    for (const std::string& joint : m_Graph->GetNodesOfType(T::Joint)) {
        maths::QuatExpMap rotation;
        ASSERT_TRUE(m_Graph->GetAttributeValue(joint, "LocalRotation", rotation));
        EXPECT_NEAR(rotation.GetQuaternion().Norm(), 1.0, 1e-12);
    }
}

TEST_F(SceneFilesTest, ALegacyFileMarksTheMeshesOfItsSixDegreesOfFreedomJointsAnimated)
{
    LoaderQNVR::SetModelImporter(
        [](const std::string&, std::string&, importexport::ModelImportSteps&) { return BuildModelTree(); });
    ASSERT_EQ(command::Scene::ImportFile(PathOf("model.fbx")), "true");
    const std::string mesh = command::Scene::GetNodeByName("Mesh", "ModelBody");
    ASSERT_FALSE(mesh.empty());
    bool animated = false;
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        ASSERT_TRUE(m_Graph->GetAttributeValue(mesh, "IsAnimated", animated));
        EXPECT_TRUE(animated);
        m_Graph->SetAttributeValue(mesh, "IsAnimated", false);
    }
    const std::string path = command::Scene::Save(PathOf("legacy.qnvr"));
    ASSERT_FALSE(path.empty());
    EditSavedDocument(path, [](QJsonObject& document) {
        document.insert("Qnvr file version", 4.5);
        document.remove("Qnvr file system");
    });
    ASSERT_EQ(command::Scene::OpenFile(path), "true");
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    ASSERT_TRUE(m_Graph->GetAttributeValue(mesh, "IsAnimated", animated));
    EXPECT_TRUE(animated);
}

TEST_F(SceneFilesTest, ImportRoutesByTypeAndKeepsNoWorkingFile)
{
    struct Case {
        const char* name;
        const char* reply;
        const char* message; // nullptr: no report expected
    };
    const Case refused[] = {
        { "notes.txt", "false", "Unsupported file type." },
        { "take.objx", "false", "Unsupported file type." },
        { "Character.FBX", "false", "no FBX importer" },
    };
    for (const Case& entry : refused) {
        SCOPED_TRACE(entry.name);
        m_Bus->Clear();
        EXPECT_EQ(command::Scene::ImportFile(PathOf(entry.name)), entry.reply);
        EXPECT_EQ(m_Bus->CountReports(entry.message), 1);
        EXPECT_EQ(m_Bus->Count("sceneFileImported"), 0);
    }

    std::vector<std::string> asked;
    LoaderQNVR::SetModelImporter([&asked](const std::string& path, std::string&, importexport::ModelImportSteps&) {
        asked.push_back(path);
        return BuildModelTree();
    });
    // The loader's own routing is a substring test, so "take.objx" reaches the importer there.
    std::string refusal;
    EXPECT_EQ(LoaderQNVR::ImportFile("scene.txt", refusal, importexport::QuietImportSteps::Shared()), nullptr);
    EXPECT_TRUE(asked.empty());
    DeleteTree(LoaderQNVR::ImportFile(PathOf("take.objx"), refusal, importexport::QuietImportSteps::Shared()));
    EXPECT_EQ(asked.size(), 1U);

    const std::string path = PathOf("Character.Dae");
    m_Bus->Clear();
    EXPECT_EQ(command::Scene::ImportFile(path), "true");
    const std::vector<std::string> expectedSignals
        = { "sceneDisplaySettingsChanged", "sceneFileImported", "glViewportChanged" };
    std::vector<std::string> fileSignals;
    for (const std::string& signal : m_Bus->Signals()) {
        if (std::find(expectedSignals.begin(), expectedSignals.end(), signal) != expectedSignals.end()) {
            fileSignals.push_back(signal);
        }
    }
    EXPECT_EQ(fileSignals, expectedSignals);
    EXPECT_FALSE(command::Scene::GetJointByName("ModelSpine").empty());
    EXPECT_EQ(m_Renderer->CallsTo("FitDisplaySizesToScene").size(), 1U);
    EXPECT_EQ(command::Scene::GetWorkingFileFullPath(), "");
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        EXPECT_EQ(m_Graph->GetSceneFolder(), m_Dir);
    }
    m_Bus->Clear();
    EXPECT_EQ(command::Scene::Save(std::string()), "");
    EXPECT_EQ(m_Bus->CountReports("No current file to save to."), 1);

    // A zipped COLLADA file goes to the importer as a COLLADA file does.
    m_Bus->Clear();
    EXPECT_EQ(command::Scene::ImportFile(PathOf("Character.Zae")), "true");
    EXPECT_EQ(m_Bus->CountReports("Unsupported file type."), 0);
    EXPECT_EQ(asked.back(), PathOf("Character.Zae"));
}

TEST_F(SceneFilesTest, ExportNeedsAnFbxPathAndReportsAFailedExport)
{
    EXPECT_EQ(command::Scene::ExportAnimation(PathOf("take.bvh")), "");
    EXPECT_EQ(m_Bus->CountReports("This is not an FBX file."), 1);

    m_Bus->Clear();
    EXPECT_EQ(command::Scene::ExportAnimation(PathOf("take.Fbx")), "");
    EXPECT_EQ(m_Bus->CountReports("no FBX exporter"), 1);

    bool succeed = false;
    LoaderQNVR::SetFbxExporter([&succeed](const std::string&) { return succeed; });
    EXPECT_EQ(command::Scene::ExportAnimation(PathOf("take.Fbx")), "");
    succeed = true;
    EXPECT_EQ(command::Scene::ExportAnimation(PathOf("take.Fbx")), "Animation exported in " + PathOf("take.Fbx"));
}

TEST_F(SceneFilesTest, AMotionBecomesASkeletonInItsOwnLayer)
{
    const std::string path = WriteTextFile(m_Dir, "Walk.BVH", kStandardBVH);
    EXPECT_TRUE(command::Scene::ImportAnimation(path));
    EXPECT_EQ(m_Bus->Count("sceneAnimationImported"), 1);
    EXPECT_GE(m_Bus->Count("glViewportChanged"), 1);
    const std::string hips = command::Scene::GetJointByName("Hips");
    ASSERT_FALSE(hips.empty());
    EXPECT_FALSE(command::Scene::GetJointByName("Chest").empty());
    EXPECT_FALSE(command::Scene::GetJointByName("Leg").empty());
    EXPECT_EQ(command::Scene::GetNodes(T::NumIKManager).size(), 1U);
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    const std::string layer = m_Graph->GetNodeUuidByName(T::AnimLayer, "Imported Animation");
    EXPECT_FALSE(layer.empty());
    EXPECT_EQ(m_Graph->GetCurrentAnimLayer(), layer);
    int anatomical = 0;
    m_Graph->GetAttributeValue(hips, "AnatomicalType", anatomical);
    EXPECT_EQ(anatomical, skeleton::AnatomicalJoint::SixDoFs);
    std::vector<std::string> roots;
    m_Graph->GetAttributeValue(command::SceneImpl::GetDefaultNodesSelectionGroup(), "IkRoots", roots);
    EXPECT_EQ(roots, std::vector<std::string> { hips });
    const std::string chest = m_Graph->GetNodeUuidByName(T::Joint, "Chest");
    std::string parent;
    m_Graph->GetAttributeValue(chest, "Parent", parent);
    EXPECT_EQ(parent, hips);
}

TEST_F(SceneFilesTest, MotionKeysFollowTheScenesFrameRate)
{
    SetTimeValue("FPS", 30.0);
    const std::string path
        = WriteTextFile(m_Dir, "fast.bvh", Replace(kStandardBVH, "Frame Time: 0.0333333", "Frame Time: 0.00833333"));
    ASSERT_TRUE(command::Scene::ImportAnimation(path));
    std::vector<double> times;
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        for (const std::string& key : m_Graph->GetNodesOfType(T::TKey)) {
            double time = -1.0;
            m_Graph->GetAttributeValue(key, "KnotValue", time);
            times.push_back(time);
        }
    }
    std::sort(times.begin(), times.end());
    ASSERT_EQ(times.size(), 2U);
    EXPECT_DOUBLE_EQ(times[0], 0.0);
    EXPECT_DOUBLE_EQ(times[1], 0.25);
}

// A take of three turning joints, the first also moving, with values that are no short decimals.
std::string TakeOfFrames(int frames)
{
    std::string take = "HIERARCHY\nROOT Hips\n{\n OFFSET 0 0 0\n"
                       " CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n"
                       " JOINT Chest\n {\n  OFFSET 0 10 0\n  CHANNELS 3 Zrotation Xrotation Yrotation\n"
                       "  JOINT Head\n  {\n   OFFSET 0 4 0.5\n   CHANNELS 3 Zrotation Xrotation Yrotation\n"
                       "   End Site\n   {\n    OFFSET 0 2 0\n   }\n  }\n }\n}\n"
                       "MOTION\nFrames: "
        + std::to_string(frames) + "\nFrame Time: 0.0333333\n";
    char value[32];
    for (int frame = 0; frame < frames; ++frame) {
        for (int channel = 0; channel < 12; ++channel) {
            std::snprintf(value, sizeof(value), channel == 0 ? "%.4f" : " %.4f",
                (channel < 3 ? 7.0 : 80.0) * std::sin(0.37 * frame + 1.3 * channel) + 0.1 * channel);
            take += value;
        }
        take += "\n";
    }
    return take;
}

// A take long enough that most of its keys are made in bulk.
std::string TwelveFrameTake()
{
    return TakeOfFrames(12);
}

// Every uuid in a document replaced by a name two imports share: the node's place in the order the import made
// the nodes (or its uuid, for a node that was there before), and an attribute's node and name.
QJsonValue Relabelled(const QJsonValue& value, const std::map<QString, QString>& labels)
{
    if (value.isString()) {
        const auto label = labels.find(value.toString());
        return label != labels.end() ? QJsonValue(label->second) : value;
    }
    if (value.isArray()) {
        QJsonArray array = value.toArray();
        for (int i = 0; i < array.size(); ++i) {
            array[i] = Relabelled(array[i], labels);
        }
        return array;
    }
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            it.value() = Relabelled(it.value(), labels);
        }
        return object;
    }
    return value;
}

// What an import made, as two document passes in a row read it, uuids relabelled.
struct Imported {
    std::size_t count = 0;
    QJsonObject firstPass;
    QJsonObject settled;
};

// Keys made in bulk are the keys made one at a time: the same nodes, values, tangents and connections in the
// same document, with the scene's current frame before, inside and after the take.
TEST_F(SceneFilesTest, BulkKeyingMakesTheDocumentOfKeyByKeyKeying)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string take = WriteTextFile(folder.path().toStdString(), "twelve.bvh", TwelveFrameTake());
    const std::string empty = command::Scene::Save(folder.filePath(QStringLiteral("empty.qnvr")).toStdString());
    ASSERT_FALSE(empty.empty());
    // Each import in a harness of its own, opened from the same file: the same nodes with the same uuids.
    const auto imported = [&](double frame, command::MotionImport::Keying keying) {
        CommandHarness::TearDown();
        CommandHarness::SetUp();
        EXPECT_EQ(command::Scene::OpenFile(empty), "true");
        command::Scene::SetCurrentFrame(frame);
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        motionedit::Animation animation;
        EXPECT_TRUE(animation.Load(take));
        std::vector<std::string> created;
        command::MotionImport::CreateSkeletonFromAnimation(created, &animation, true, keying);
        std::map<QString, QString> labels;
        std::vector<std::string> made = m_Graph->GetPendingCreatedNodes();
        for (const std::string& node : created) {
            if (std::find(made.begin(), made.end(), node) == made.end()) {
                made.push_back(node);
            }
        }
        for (std::size_t i = 0; i < made.size(); ++i) {
            labels[QString::fromStdString(made[i])] = QStringLiteral("made-%1").arg(i);
        }
        for (const std::string& node : m_Graph->GetAllNodeUuids()) {
            const auto label = labels.find(QString::fromStdString(node));
            const QString name = label != labels.end() ? label->second : QString::fromStdString(node);
            for (const std::string& attribute : m_Graph->GetAttributeUuids(node)) {
                labels[QString::fromStdString(attribute)]
                    = name + "/" + QString::fromStdString(m_Graph->GetAttribute(attribute)->GetName());
            }
        }
        // A key made one at a time publishes its tangents while it is the newest and keeps them until the graph
        // evaluates it again, which the first document pass does. Both passes must agree: the first is what the
        // first save after an import writes, the second has every output up to date.
        const auto pass = [&] {
            const QJsonDocument document = QJsonDocument::fromJson(m_Graph->ToJsonText());
            return NormalisedDocument(QJsonDocument(Relabelled(document.object(), labels).toObject()));
        };
        Imported result;
        result.count = made.size();
        result.firstPass = pass();
        result.settled = pass();
        return result;
    };
    for (const double frame : { 0.0, 5.5, 40.0 }) {
        SCOPED_TRACE(frame);
        const Imported oneByOne = imported(frame, command::MotionImport::Keying::OneByOne);
        const Imported bulk = imported(frame, command::MotionImport::Keying::Bulk);
        // The layer, the four joints (the end site is one) and their manager, a rotation curve per moving joint
        // and a translation curve for the root, and twelve keys on each curve, each key with its transform.
        EXPECT_EQ(oneByOne.count, 6U + 4U + 2U * 12U * 4U);
        EXPECT_EQ(bulk.count, oneByOne.count);
        ExpectSameDocument(oneByOne.firstPass, bulk.firstPass);
        ExpectSameDocument(oneByOne.settled, bulk.settled);
    }
}

// The import is no step of the history: it ends with a fresh undo baseline, as an open does, so an undo right
// after it finds nothing to take back and the take stays whole.
TEST_F(SceneFilesTest, UndoAfterAMotionImportLeavesTheTakeWhole)
{
    const std::string take = WriteTextFile(m_Dir, "twelve.bvh", TwelveFrameTake());
    ASSERT_TRUE(command::Scene::ImportAnimation(take));
    command::Scene::CreateVersion();
    const std::set<std::string> imported = AllNodes();
    m_Bus->Clear();
    command::Scene::Undo();
    EXPECT_EQ(m_Bus->CountReports("There is nothing to undo."), 1);
    EXPECT_EQ(AllNodes(), imported);
}

TEST_F(SceneFilesTest, RefusedMotionsChangeNothing)
{
    const std::string bvh = WriteTextFile(m_Dir, "walk.bvh", kStandardBVH);
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::string path;
        const char* message; // nullptr: no shown message required
    };
    const Case cases[] = {
        { "character", [this] { ImportCharacter(); }, bvh, "Cannot create skeleton and import animation" },
        { "htr", [] {}, WriteTextFile(m_Dir, "take.htr", kStandardHTR), "HTR motion has no skeleton to import" },
        { "broken", [] {}, WriteTextFile(m_Dir, "broken.bvh", "HIERARCHY\nROOT"),
            "the file is no BVH text that can be read" },
        { "other suffix", [] {}, WriteTextFile(m_Dir, "walk.txt", kStandardBVH),
            "its name does not end in .bvh or .htr" },
        { "fps", [this] { SetTimeValue("FPS", 0.0); }, bvh, "frame rate" },
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.what);
        CommandHarness::TearDown();
        CommandHarness::SetUp();
        entry.prepare();
        const std::set<std::string> before = AllNodes();
        m_Bus->Clear();
        EXPECT_FALSE(command::Scene::ImportAnimation(entry.path));
        EXPECT_EQ(m_Bus->Count("sceneAnimationImported"), 0);
        EXPECT_EQ(AllNodes(), before);
        if (entry.message != nullptr) {
            EXPECT_EQ(m_Bus->CountReports(entry.message), 1);
        }
    }
}

// A motion that cannot be imported tells the user why, not only the standard output: read but refused, not read
// at all, not found.
TEST_F(SceneFilesTest, AnUnimportableMotionTellsTheUserWhy)
{
    const struct {
        const char* name;
        std::string text;
        const char* reason;
    } cases[] = {
        { "take.htr", kStandardHTR, "cannot be imported: HTR motion has no skeleton to import." },
        { "still.bvh", Replace(kStandardBVH, "Frame Time: 0.0333333", "Frame Time: 0"),
            "cannot be imported: BVH frame time 0 is not a positive number of seconds." },
        { "short.bvh", Replace(kStandardBVH, "81 91\n", "81\n"),
            "cannot be imported: Inconsistency between nb joints, nb channels and nb animation data read." },
        { "broken.bvh", "HIERARCHY\nROOT", "cannot be imported: the file is no BVH text that can be read." },
        { "walk.txt", kStandardBVH, "cannot be imported: its name does not end in .bvh or .htr." },
        { "missing.bvh", "", "cannot be imported: the file cannot be opened." },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        m_Bus->Clear();
        const std::string path
            = entry.text.empty() ? m_Dir + "/" + entry.name : WriteTextFile(m_Dir, entry.name, entry.text);
        EXPECT_FALSE(command::Scene::ImportAnimation(path));
        const std::vector<std::string> reports = m_Bus->Reports();
        ASSERT_EQ(reports.size(), 1U);
        EXPECT_NE(reports[0].find(entry.reason), std::string::npos) << reports[0];
    }
}

// A take whose scene no save could write is announced before anything of it is built, and still comes in: a
// lowered limit stands for a long take.
TEST_F(SceneFilesTest, ATakeTooLongToSaveWarnsBeforeItIsBuiltAndStillComesIn)
{
    const std::string take = WriteTextFile(m_Dir, "twelve.bvh", TwelveFrameTake());
    // Hips moves and turns, Chest and Head turn.
    const std::uint64_t estimate = command::MotionImport::EstimatedSceneText(3, 1, 12);
    const struct {
        const char* what;
        std::uint64_t limit;
        bool warned;
    } cases[] = {
        { "limit below the estimate", estimate - 1, true },
        { "limit at the estimate", estimate, false },
        { "a save's own limit", scenegraph::SGJsonTextWriter::kMaxDrainedText, false },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.what);
        CommandHarness::TearDown();
        CommandHarness::SetUp();
        const command::MotionImport::SaveableTextLimit limit(entry.limit);
        ASSERT_TRUE(command::Scene::ImportAnimation(take));
        EXPECT_FALSE(command::Scene::GetJointByName("Head").empty());
        const std::vector<std::string> events = m_Bus->Events();
        const auto warning = std::find_if(events.begin(), events.end(),
            [](const std::string& event) { return event.find("the scene cannot be saved") != std::string::npos; });
        ASSERT_EQ(warning != events.end(), entry.warned);
        if (!entry.warned) {
            continue;
        }
        EXPECT_NE(warning->find("at most 11 frames"), std::string::npos) << *warning;
        // Only the parse has reported its progress: no joint has been keyed yet.
        EXPECT_EQ(std::count(events.begin(), warning, std::string("progressChanged")), 1);
        EXPECT_GT(std::count(warning, events.end(), std::string("progressChanged")), 1);
    }
}

// The estimate stays above the text a save writes of a whole take, and puts the longest 31-joint take a save can
// write (about 13,300 frames, measured) on the side of the warning.
TEST_F(SceneFilesTest, TheSaveSizeEstimateStaysAboveTheSavedText)
{
    const std::string take = WriteTextFile(m_Dir, "twelve.bvh", TwelveFrameTake());
    ASSERT_TRUE(command::Scene::ImportAnimation(take));
    std::uint64_t text = 0;
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        ASSERT_TRUE(
            m_Graph->WriteJsonText(std::size_t(1) << 16, [&text](const char*, std::size_t size) { text += size; }));
    }
    EXPECT_GE(command::MotionImport::EstimatedSceneText(3, 1, 12), text);
    const std::uint64_t limit = scenegraph::SGJsonTextWriter::kMaxDrainedText;
    EXPECT_GT(command::MotionImport::EstimatedSceneText(31, 1, 13300), limit);
    EXPECT_LT(command::MotionImport::EstimatedSceneText(31, 1, 11000), limit);
    // Counts past any real take neither wrap nor fall under the limit.
    EXPECT_GT(command::MotionImport::EstimatedSceneText(31, 31, std::uint64_t(1) << 62), limit);
}

// A save's progress moves as the text is written: on a scene of many pieces of text, reports between the steps
// rise a whole percent at a time, each with the text of the step it follows; every step comes in order, the
// last is "100 Done". A scene of one piece gives the steps alone.
TEST_F(SceneFilesTest, SaveProgressMovesWithTheTextWritten)
{
    const std::vector<std::pair<double, std::string>> steps = { { 1.0, "Saving scene" }, { 35.0, "Converting scene" },
        { 45.0, "Compressing scene" }, { 96.0, "Writing final file" }, { 100.0, "Done" } };
    for (const int frames : { 1, 300 }) {
        SCOPED_TRACE(frames);
        CommandHarness::TearDown();
        CommandHarness::SetUp();
        const std::string take = WriteTextFile(m_Dir, "take.bvh", TakeOfFrames(frames));
        ASSERT_TRUE(command::Scene::ImportAnimation(take));
        std::vector<std::pair<double, std::string>> reports;
        QObject receiver;
        QObject::connect(jsengine::GlobalSignals::GetInstance(), &jsengine::GlobalSignals::progressChanged, &receiver,
            [&reports](double percent, const QString& text) { reports.emplace_back(percent, text.toStdString()); });
        const std::string path = PathOf("progress.qnvr");
        ASSERT_EQ(command::Scene::Save(path), path);
        const QByteArray file = ReadBytes(path);
        ASSERT_GE(file.size(), 4);
        const auto text = qFromBigEndian<quint32>(reinterpret_cast<const uchar*>(file.constData()));
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.back(), steps.back());
        std::size_t step = 0;
        for (std::size_t i = 0; i < reports.size(); ++i) {
            if (i > 0) {
                EXPECT_GT(reports[i].first, reports[i - 1].first) << "report " << i;
            }
            if (step < steps.size() && reports[i] == steps[step]) {
                ++step;
                continue;
            }
            ASSERT_GT(step, 0U);
            EXPECT_EQ(reports[i].second, steps[step - 1].second) << reports[i].first;
            EXPECT_EQ(reports[i].first, std::floor(reports[i].first));
            EXPECT_LT(reports[i].first, 96.0);
        }
        EXPECT_EQ(step, steps.size()) << "every step, in order";
        if (text < 4U << 20) {
            EXPECT_EQ(reports, steps) << "a text of " << text << " bytes";
        } else {
            // One report at most for each piece of text handed on, and many more than the steps alone.
            EXPECT_GT(reports.size(), steps.size() + 3);
            EXPECT_LE(reports.size(), steps.size() + text / (1U << 20) + 1);
        }
    }
    EXPECT_GT(qFromBigEndian<quint32>(reinterpret_cast<const uchar*>(ReadBytes(PathOf("progress.qnvr")).constData())),
        8U << 20)
        << "the long take's scene is many pieces of text";
}

// While the open waits in a progress step, the event loop runs: a command arriving then stands back.
TEST_F(SceneFilesTest, CommandsArrivingDuringAnOpenStandBack)
{
    const std::string path = SavedCharacter("busy.qnvr");
    std::vector<double> frames;
    std::vector<std::string> replies;
    QObject receiver;
    QObject::connect(jsengine::GlobalSignals::GetInstance(), &jsengine::GlobalSignals::progressChanged, &receiver,
        [&](double percent, const QString&) {
            if (percent == 55.0) {
                QTimer::singleShot(0, [&] {
                    frames.push_back(command::Scene::SetCurrentFrame(7.0));
                    replies.push_back(command::Scene::CreateNew());
                });
            }
        });
    m_Bus->Clear();
    EXPECT_EQ(command::Scene::OpenFile(path), "true");
    ASSERT_EQ(frames.size(), 1U);
    EXPECT_EQ(replies, std::vector<std::string> { "false" });
    EXPECT_DOUBLE_EQ(command::Scene::GetCurrentFrame(), 0.0);
    EXPECT_EQ(m_Bus->CountReports("a file is being read or written"), 1);
    EXPECT_EQ(m_Bus->Count("sceneNewCreated"), 0);
    EXPECT_FALSE(command::Scene::GetJoints().empty());
}

// The write runs in a child process whose file-size limit is below the scene's size.
TEST_F(SceneFilesTest, AFailedWriteLeavesThePreviousFileWhole)
{
    const std::string path = SavedCharacter("kept.qnvr");
    const QByteArray before = ReadBytes(path);
    ASSERT_GT(before.size(), 4096);
    ImportCharacter("B_");
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        m_Graph->SetModified(true);
    }
    m_Bus->Clear();
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlim_t limit = 2048;
        const rlimit size { limit, limit };
        setrlimit(RLIMIT_FSIZE, &size);
        const std::string reply = command::Scene::Save(std::string());
        const bool reported = m_Bus->CountReports("could not be written") == 1;
        const bool announced = m_Bus->Count("sceneFileSaved") != 0;
        if (!reply.empty() || !reported || announced || !command::Scene::IsModified()) {
            std::fprintf(stderr, "child: reply '%s' reported %d announced %d\n", reply.c_str(), reported, announced);
            for (const std::string& report : m_Bus->Reports()) {
                std::fprintf(stderr, "child: %s\n", report.c_str());
            }
        }
        _exit(reply.empty() && reported && !announced && command::Scene::IsModified() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(command::Scene::OpenFile(path), "true");
    EXPECT_TRUE(command::Scene::GetJointByName("B_Hips").empty());
    // Nothing but the kept file is left in the folder.
    EXPECT_EQ(QDir(QString::fromStdString(m_Dir)).entryList(QDir::Files).size(), 1);
}

} // namespace
} // namespace velk::test
