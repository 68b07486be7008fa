// The sample scenes the build writes: the same bytes at every run, and keys whose tangents are their curves' own.

#include "command/CheckedMutex.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "importexport/SceneFile.h"
#include "maths/QuatExpMap.h"
#include "maths/Real3.h"
#include "scene/NodeType.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"
#include "support/DocumentSnapshot.h"
#include "support/TestEnvironment.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace velk::humanoid {

namespace {

QByteArray SceneText(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
    std::string problem;
    const QByteArray text = importexport::SceneFile::Uncompress(file.readAll(), problem);
    EXPECT_FALSE(text.isEmpty()) << path << ": " << problem;
    return text;
}

// Two runs of the build's writer into folders of their own.
TEST(SampleWriterTest, TwoRunsWriteTheSameFilesApartFromTheDate)
{
    std::vector<std::string> folders;
    for (int run = 0; run < 2; ++run) {
        folders.push_back(test::MakeTempDir("sample-writer"));
        QProcess writer;
        writer.start(QStringLiteral(VELK_SAMPLE_SCENE_WRITER), { QString::fromStdString(folders.back()) });
        ASSERT_TRUE(writer.waitForFinished(240000)) << "the writer did not end within 240 s";
        ASSERT_EQ(writer.exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
    }
    for (const char* file : { "/003_Qnvro.qnvr", "/004_Viza.qnvr" }) {
        const QByteArray first = SceneText(folders[0] + file);
        const QByteArray second = SceneText(folders[1] + file);
        ASSERT_GT(first.size(), 100000) << file;
        EXPECT_TRUE(test::WithoutDate(first) == test::WithoutDate(second)) << file;
    }
}

maths::Real3 Vector(const QJsonValue& value)
{
    const QJsonArray array = value.toArray();
    return maths::Real3(array.at(0).toDouble(), array.at(1).toDouble(), array.at(2).toDouble());
}

struct WrittenKey {
    double time = 0.0;
    maths::Real3 value;
    maths::Real3 in;
    maths::Real3 out;
};

// The rotation keys of a document by name (one curve per joint in the samples), in time order.
std::map<std::string, std::vector<WrittenKey>> RotationKeys(const QByteArray& text)
{
    std::map<std::string, std::vector<WrittenKey>> curves;
    for (const QJsonValue& node : QJsonDocument::fromJson(text).object().value("Nodes").toArray()) {
        if (node.toObject().value("type").toString() != QLatin1String("ExpMapKey")) {
            continue;
        }
        std::map<QString, QJsonValue> attributes;
        for (const QJsonValue& attribute : node.toObject().value("attributes").toArray()) {
            attributes[attribute.toObject().value("name").toString()] = attribute.toObject().value("value");
        }
        curves[attributes["Name"].toString().toStdString()].push_back({ attributes["KnotValue"].toDouble(),
            Vector(attributes["ParentRotation"]), Vector(attributes["InTangent"]), Vector(attributes["OutTangent"]) });
    }
    for (auto& entry : curves) {
        std::sort(entry.second.begin(), entry.second.end(),
            [](const WrittenKey& a, const WrittenKey& b) { return a.time < b.time; });
    }
    return curves;
}

// Every interior key's tangents are the spline's from its neighbours' values, whatever keys changed last.
void ExpectCurvesOwnTangents(const QByteArray& text, const std::string& what)
{
    const auto curves = RotationKeys(text);
    ASSERT_FALSE(curves.empty()) << what;
    for (const auto& [name, keys] : curves) {
        ASSERT_GE(keys.size(), 3U) << what << ": " << name;
        for (std::size_t k = 1; k + 1 < keys.size(); ++k) {
            const double before = keys[k].time - keys[k - 1].time;
            const double after = keys[k + 1].time - keys[k].time;
            const maths::Real3 across = keys[k + 1].value - keys[k - 1].value;
            const maths::Real3 in = across * (before / (before + after));
            const maths::Real3 out = across * (after / (before + after));
            EXPECT_LE((keys[k].in - in).Length(), 1e-9) << what << ": " << name << " at " << keys[k].time;
            EXPECT_LE((keys[k].out - out).Length(), 1e-9) << what << ": " << name << " at " << keys[k].time;
        }
    }
}

class SampleKeysTest : public test::CommandHarness { };

// The shipped file as the build wrote it, and the document after one key of a curve moved: a key publishes its
// tangents when it is evaluated, before or after its neighbours, and a document keeps the curve's.
TEST_F(SampleKeysTest, ADocumentKeepsEachKeysTangentsFromItsCurve)
{
    const std::string sample = std::string(VELK_SAMPLE_SCENE_DIR) + "/003_Qnvro.qnvr";
    ExpectCurvesOwnTangents(SceneText(sample), "the shipped file");

    command::Scene::CreateNew();
    ASSERT_EQ(command::Scene::OpenFile(sample), "true");
    m_Renderer->RenderUpdate();
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    // The head's last key moves a frame earlier, as a drag in the curve editor moves it, and the frame is drawn.
    std::string last;
    for (const std::string& key : m_Graph->GetNodesOfType(scene::NodeTypes::ExpMapKey)) {
        std::string name;
        double time = 0.0;
        if (m_Graph->GetAttributeValue(key, "Name", name) && name == "Head_RKey"
            && m_Graph->GetAttributeValue(key, "KnotValue", time) && time == 99.0) {
            last = key;
        }
    }
    ASSERT_FALSE(last.empty());
    ASSERT_TRUE(m_Graph->SetAttributeValue(last, "KnotValue", 98.0));
    maths::QuatExpMap rotation;
    EXPECT_TRUE(m_Graph->GetAttributeValue(command::SceneImpl::GetJointByName("Head"), "LocalRotationOut", rotation));
    ExpectCurvesOwnTangents(m_Graph->ToJsonText(), "after the last key moved");
}

} // namespace

} // namespace velk::humanoid
