#pragma once

// The model import as the fuzz targets run it: in one process, so that the sanitizers and the fuzzer see our
// reader code, but over the same road as the reader process's reply. The file is read by the reader library,
// encoded as the reader program encodes it, decoded by the program's bounded decoder, then built by the scene
// builder; and the scene the import runs on holds a character whose nodes a refused import must leave as they
// were. What the reader process contains (a stop inside Assimp's reader, a runaway in memory or time) the probe
// contains too: such a file is refused, as the user's import refuses it.

#include "ReaderProbe.h"

#include "command/CheckedMutex.h"
#include "platform/fbx/FbxImporter.h"
#include "platform/fbx/FbxScene.h"
#include "platform/fbx/ModelFrames.h"
#include "platform/fbx/ModelWire.h"
#include "scenegraph/SGAttribute.h"
#include "scenegraph/SGBaseNode.h"
#include "scenegraph/SceneGraph.h"
#include "support/CommandHarness.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace velk::fuzz {

inline void Fail(const char* target, const char* what)
{
    std::fprintf(stderr, "%s: %s\n", target, what);
    std::abort();
}

// The reader program's work alone, as the probe runs it (StartProbeServer).
inline void ReadAsTheReaderProgram(const std::string& path)
{
    platform::fbx::FbxScene read;
    std::string ignored;
    if (platform::fbx::FbxImporter::Import(path, read, ignored)) {
        platform::fbx::ModelWire::EncodeScene(read);
    }
}

// The probe's verdict on the file at `path`. The file summary and the import read the same bytes one after the
// other: the verdict on them is kept for the second, which would otherwise be read once more in a copy.
inline ProbeResult ProbeOnce(const std::string& path)
{
    // Well under the fuzzer's own memory limit, which the read in this process must then stay under too.
    constexpr std::uint64_t kProbeMemory = 1536ull << 20;
    constexpr double kProbeSeconds = 60;
    static std::optional<std::pair<std::string, std::string>> probed;
    static ProbeResult verdict;
    std::ifstream file(path, std::ios::binary);
    std::pair<std::string, std::string> key(path, std::string(std::istreambuf_iterator<char>(file), {}));
    if (!file.bad() && probed == key) {
        return verdict;
    }
    verdict = Probe(path, kProbeMemory, kProbeSeconds);
    probed = std::move(key);
    return verdict;
}

// The reader program's work and the program's decoding of its reply, for LoaderFBX::SetSceneReader.
inline bool ReadThroughWire(const std::string& path, platform::fbx::FbxScene& scene, std::string& reason)
{
    const ProbeResult probe = ProbeOnce(path);
    if (probe.contained) {
        reason = probe.reason;
        return false;
    }
    platform::fbx::FbxScene read;
    if (!platform::fbx::FbxImporter::Import(path, read, reason)) {
        // A refusal always says why.
        if (reason.empty()) {
            Fail("model reader", "a refused file has no reason");
        }
        return false;
    }
    const std::string bytes = platform::fbx::ModelWire::EncodeScene(read);
    if (bytes.size() > platform::fbx::model_frames::kMaxReply) {
        reason = std::string("its scene is larger than ") + platform::fbx::model_frames::kMaxReplyText;
        return false;
    }
    // The decoder may refuse what its bounds do not take (a deeper tree), never silently.
    if (!platform::fbx::ModelWire::DecodeScene(bytes.data(), bytes.size(), scene, reason)) {
        if (reason.empty()) {
            Fail("model reader", "a refused reply has no reason");
        }
        return false;
    }
    if (platform::fbx::ModelWire::EncodeScene(scene) != bytes) {
        Fail("model reader", "the decoded scene does not encode as the read one");
    }
    return true;
}

// Every node and attribute of the scene, each checked to be registered under its own identity once.
inline std::set<std::string> NodesAndAttributes(const char* target)
{
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    scenegraph::SceneGraph& graph = *scenegraph::SceneGraph::GetInstance();
    std::set<std::string> all;
    std::vector<std::string> attributes;
    for (const std::string& uuid : graph.GetAllNodeUuids()) {
        const scenegraph::SGBaseNode* node = graph.GetNode(uuid);
        if (node == nullptr || node->GetUuid() != uuid) {
            Fail(target, "a node is not registered under its own uuid");
        }
        all.insert(uuid);
        for (const auto& entry : node->GetAttributes()) {
            if (graph.GetAttribute(entry.second->GetUuid()) != entry.second) {
                Fail(target, "an attribute is not registered under its own uuid");
            }
            attributes.push_back(entry.second->GetUuid());
            all.insert(uuid + "." + entry.first);
        }
    }
    std::sort(attributes.begin(), attributes.end());
    if (std::adjacent_find(attributes.begin(), attributes.end()) != attributes.end()) {
        Fail(target, "an attribute is registered twice");
    }
    return all;
}

// The command layer's scene with a character, fresh for each input.
class FuzzedScene : public test::CommandHarness {
public:
    void TestBody() override { }
    void Start()
    {
        SetUp();
        ImportCharacter();
    }
    void Stop() { TearDown(); }
};

} // namespace velk::fuzz
