// FBX export of a keyed 60-joint chain over 1,000 frames (1,001 keys per curve, six curves per joint), from the
// curves and sampled (one evaluation and IK solve per frame), beside Assimp's FBX exporter writing the same
// skeleton and keys from an aiScene; and the file information of a 10 MB binary FBX (the chain with 2,400 keys
// per curve) beside Assimp's full import of that file. The sampled export runs at three take lengths (250, 1,000
// and 4,000 frames, a key per frame) side by side: a sample evaluates one frame, which costs what the frame
// changes, so its time (ours_ms_per_sample) stays flat as the take grows.
//
// Each iteration runs both sides; the counters give both times and the ratio (peer time over ours: above 1
// means we are faster). A failed export or import fails the benchmark; it is never reported as a time.

#include "command/CheckedMutex.h"
#include "command/CommandImpl.h"
#include "command/Scene.h"
#include "command/SceneImpl.h"
#include "importexport/fbx/FbxLoaders.h"
#include "importexport/fbx/LoaderFBX.h"
#include "platform/fbx/FbxTimeModes.h"
#include "platform/fbx/FbxWriterScene.h"
#include "scene/NodeType.h"
#include "scene/Transform.h"
#include "scenegraph/SceneGraph.h"
#include "skeleton/Joint.h"

#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <array>
#include <chrono>
#include <cmath>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace velk;
namespace T = scene::NodeTypes;

constexpr int kJoints = 60;
// The take of the export from the curves and of the default sampled one.
constexpr int kLastFrame = 1000;

scenegraph::SceneGraph& Graph()
{
    return *scenegraph::SceneGraph::GetInstance();
}

// A chain of joints, as a model file's import makes it, each with a translation and a rotation curve keyed at
// every frame from 0 to lastFrame, the curves following the scene's time.
void BuildKeyedChain(int lastFrame)
{
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    scenegraph::SceneGraph& graph = Graph();
    graph.Reset();
    graph.InitAnimLayers();
    auto* root = new scene::Transform("Character", T::Transform);
    scene::BaseNode* parent = root;
    for (int j = 0; j < kJoints; ++j) {
        auto* joint = new skeleton::Joint("Joint" + std::to_string(j));
        joint->SetCenter(maths::Real3(0.0, j == 0 ? 1.0 : 0.05, 0.0));
        joint->SetAnatomicalType(j == 0 ? 7 : 5);
        parent->AddChild(joint);
        parent = joint;
    }
    std::vector<scenegraph::SGBaseNode*> created;
    graph.ImportNodeTree(root, created, nullptr);
    const std::string time = graph.GetDefaultTimeUuid();
    for (const std::string& joint : graph.GetNodesOfType(T::Joint)) {
        const std::pair<int, int> kinds[] = { { T::TAnimCurve, T::TKey }, { T::ExpMapAnimCurve, T::ExpMapKey } };
        for (const auto& [curveType, keyType] : kinds) {
            const std::string curve = graph.CreateNode(curveType, "Curve");
            for (int k = 0; k <= lastFrame; ++k) {
                const std::string key = graph.CreateNode(keyType, "Key");
                graph.SetAttributeValue<double>(key, "KnotValue", static_cast<double>(k));
                graph.Connect(key, "Self", curve, "ControlPoints");
            }
            graph.Connect(curve, curveType == T::TAnimCurve ? "CurrentT" : "CurrentR", joint,
                curveType == T::TAnimCurve ? "LocalTranslation" : "LocalRotation");
            graph.Connect(time, "CurrentFrameOut", curve, "Frame");
        }
    }
    graph.SetAttributeValue<double>(time, "EndFrame", lastFrame);
    graph.SetAttributeValue<double>(time, "PlaybackEndFrame", lastFrame);
    graph.ResetUndoBaseline();
}

void SetBakeMode(int mode)
{
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    Graph().SetAttributeValue<int>(command::SceneImpl::GetDefaultFbxOptionsSettings(), "BakeMode", mode);
    Graph().SetAttributeValue<int>(command::SceneImpl::GetDefaultFbxOptionsSettings(), "FileFormat", 1);
}

// The same skeleton and keys as an aiScene: a chain of nodes and one animation of kJoints channels.
aiScene* PeerScene(int lastFrame)
{
    auto* scene = new aiScene();
    scene->mRootNode = new aiNode("RootNode");
    aiNode* parent = scene->mRootNode;
    for (int j = 0; j < kJoints; ++j) {
        auto* node = new aiNode("Joint" + std::to_string(j));
        node->mTransformation
            = aiMatrix4x4::Translation(aiVector3D(0.0f, j == 0 ? 1.0f : 0.05f, 0.0f), node->mTransformation);
        node->mParent = parent;
        parent->mChildren = new aiNode* [1] { node };
        parent->mNumChildren = 1;
        parent = node;
    }
    auto* animation = new aiAnimation();
    animation->mName = "Stack0";
    animation->mTicksPerSecond = 24.0;
    animation->mDuration = lastFrame;
    animation->mNumChannels = kJoints;
    animation->mChannels = new aiNodeAnim*[kJoints];
    for (int j = 0; j < kJoints; ++j) {
        auto* channel = new aiNodeAnim();
        channel->mNodeName = "Joint" + std::to_string(j);
        const unsigned keys = static_cast<unsigned>(lastFrame) + 1;
        channel->mNumPositionKeys = keys;
        channel->mPositionKeys = new aiVectorKey[keys];
        channel->mNumRotationKeys = keys;
        channel->mRotationKeys = new aiQuatKey[keys];
        for (int k = 0; k <= lastFrame; ++k) {
            channel->mPositionKeys[k] = aiVectorKey(k, aiVector3D(0.0f, 0.05f, 0.0f));
            channel->mRotationKeys[k] = aiQuatKey(k, aiQuaternion(aiVector3D(0.0f, 0.0f, 1.0f), 0.001f * k));
        }
        animation->mChannels[j] = channel;
    }
    scene->mNumAnimations = 1;
    scene->mAnimations = new aiAnimation* [1] { animation };
    return scene;
}

double Milliseconds(std::chrono::steady_clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

double ProcessCpuMilliseconds()
{
    return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

// Both sides' mean times and their ratio; a run that never completed an iteration reports nothing.
bool ReportBesidePeer(benchmark::State& state, double oursMs, double peerMs)
{
    const double iterations = static_cast<double>(state.iterations());
    if (iterations <= 0 || oursMs <= 0.0)
        return false;
    state.counters["ours_ms"] = oursMs / iterations;
    state.counters["assimp_ms"] = peerMs / iterations;
    state.counters["assimp_over_ours"] = peerMs / oursMs;
    return true;
}

void RunExport(benchmark::State& state, int bakeMode, int lastFrame)
{
    command::CommandImpl::InstallServices();
    importexport::InstallFbxLoaders();
    BuildKeyedChain(lastFrame);
    SetBakeMode(bakeMode);
    QTemporaryDir folder;
    const std::string ours = folder.filePath(QStringLiteral("ours.fbx")).toStdString();
    const std::string theirs = folder.filePath(QStringLiteral("assimp.fbx")).toStdString();
    aiScene* peer = PeerScene(lastFrame);
    Assimp::Exporter exporter;
    double oursMs = 0.0;
    double oursCpuMs = 0.0;
    double peerMs = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = ProcessCpuMilliseconds();
        const bool written = !command::Scene::ExportAnimation(ours).empty();
        oursCpuMs += ProcessCpuMilliseconds() - cpuStart;
        const auto middle = std::chrono::steady_clock::now();
        const bool peerWritten = exporter.Export(peer, "fbx", theirs) == aiReturn_SUCCESS;
        const auto end = std::chrono::steady_clock::now();
        if (!written || !peerWritten) {
            state.SkipWithError(written ? "Assimp's export failed" : "our export failed");
            break;
        }
        oursMs += Milliseconds(middle - start);
        peerMs += Milliseconds(end - middle);
    }
    if (ReportBesidePeer(state, oursMs, peerMs)) {
        if (bakeMode == 1) {
            const double samples = static_cast<double>(state.iterations()) * (lastFrame + 1);
            state.counters["ours_ms_per_sample"] = oursMs / samples;
            // The processor's time too, which a loaded machine inflates far less than the clock's.
            state.counters["ours_cpu_ms_per_sample"] = oursCpuMs / samples;
        }
    }
    delete peer;
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    Graph().Clear();
}

void BM_ExportFromCurves(benchmark::State& state)
{
    RunExport(state, 0, kLastFrame);
}
BENCHMARK(BM_ExportFromCurves)->Unit(benchmark::kMillisecond)->UseRealTime();

// Argument: the take's last frame, so that every curve holds one key more.
void BM_ExportSampled(benchmark::State& state)
{
    RunExport(state, 1, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_ExportSampled)
    ->ArgName("last_frame")
    ->Arg(250)
    ->Arg(kLastFrame)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

// About 10 MB of binary FBX written by our writer: the 60-joint chain with six curves of 2,400 keys per joint.
// Assimp's binary FBX exporter writes larger scenes that Assimp 5.2's own reader refuses ("block offset is out
// of range"), so the file comes from our writer, which both readers read.
std::string WriteTenMegabyteFile(const QTemporaryDir& folder)
{
    constexpr int kKeys = 2400;
    platform::fbx::FbxWriterScene::Settings settings;
    settings.format = platform::fbx::FbxWriterScene::Format::Binary;
    settings.version = 7400;
    settings.timeMode = 6;
    settings.stopTicks = platform::fbx::FrameToTicks(kKeys - 1, 30.0);
    platform::fbx::FbxWriterScene scene(settings);
    int parent = -1;
    for (int j = 0; j < kJoints; ++j) {
        parent
            = scene.AddSkeletonNode("Joint" + std::to_string(j), parent, 270.424, { 0.0, 5.0, 0.0 }, { 0.0, 0.0, 0.0 });
        for (int channel = 0; channel < 6; ++channel) {
            std::vector<platform::fbx::FbxWriterScene::Key> keys;
            for (int k = 0; k < kKeys; ++k) {
                keys.push_back(
                    { platform::fbx::FrameToTicks(k, 30.0), static_cast<float>(std::sin(0.01 * k + j + channel)) });
            }
            scene.AddKeys(parent, static_cast<platform::fbx::FbxWriterScene::Channel>(channel), keys);
        }
    }
    const std::string bytes = scene.Serialize();
    const std::string path = folder.filePath(QStringLiteral("humanoid.fbx")).toStdString();
    QFile file(QString::fromStdString(path));
    if (bytes.empty() || !file.open(QIODevice::WriteOnly)
        || file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
        return std::string();
    }
    return path;
}

void BM_FileInformationBesideAssimpImport(benchmark::State& state)
{
    QTemporaryDir folder;
    const std::string path = WriteTenMegabyteFile(folder);
    if (path.empty()) {
        state.SkipWithError("Assimp could not write the 10 MB file");
        return;
    }
    const QString qPath = QString::fromStdString(path);
    double oursMs = 0.0;
    double peerMs = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const bool read = importexport::LoaderFBX::GetFBXFileInformations(qPath).size() == 8;
        const auto middle = std::chrono::steady_clock::now();
        Assimp::Importer importer;
        const bool imported = importer.ReadFile(path,
                                  aiProcess_Triangulate | aiProcess_JoinIdenticalVertices | aiProcess_SortByPType
                                      | aiProcess_LimitBoneWeights)
            != nullptr;
        const auto end = std::chrono::steady_clock::now();
        if (!read || !imported) {
            const std::string reason = read ? "Assimp's import failed: " + std::string(importer.GetErrorString())
                                            : "our file information failed";
            state.SkipWithError(reason.c_str());
            break;
        }
        oursMs += Milliseconds(middle - start);
        peerMs += Milliseconds(end - middle);
    }
    if (ReportBesidePeer(state, oursMs, peerMs)) {
        state.counters["file_mb"] = static_cast<double>(QFileInfo(qPath).size()) / 1e6;
    }
}
BENCHMARK(BM_FileInformationBesideAssimpImport)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
