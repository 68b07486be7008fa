#include "platform/fbx/FbxWriterScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using velk::platform::fbx::FbxWriterScene;

std::uint64_t Fingerprint(const std::string& bytes)
{
    std::uint64_t hash = 1469598103934665603ULL;
    for (const unsigned char c : bytes) {
        hash = (hash ^ c) * 1099511628211ULL;
    }
    return hash;
}

// Three joints in a chain with a quote in their names; the last has no rotation curves, every joint has a
// translation curve without keys, and the others seven keys each.
std::string SerializeChain(FbxWriterScene::Format format, int version)
{
    FbxWriterScene::Settings settings;
    settings.format = format;
    settings.version = version;
    settings.timeMode = 6;
    settings.stopTicks = 461861580000LL;
    settings.title = "T";
    settings.creation = { 2024, 5, 6, 7, 8, 9, 10 };
    FbxWriterScene scene(settings);
    int parent = -1;
    for (int j = 0; j < 3; ++j) {
        parent = scene.AddSkeletonNode(
            "J\"oint" + std::to_string(j), parent, 270.424, { 0.0, 5.0 + j, 0.25 }, { 10.0 * j, 0.0, -3.5 });
        for (int channel = 0; channel < 6; ++channel) {
            if (j == 2 && channel >= 3) {
                continue;
            }
            std::vector<FbxWriterScene::Key> keys;
            for (int k = 0; k < (channel == 1 ? 0 : 7); ++k) {
                keys.push_back({ 46186158000LL * k / 30, static_cast<float>(std::sin(0.3 * k + j + channel)) });
            }
            scene.AddKeys(parent, static_cast<FbxWriterScene::Channel>(channel), keys);
        }
    }
    return scene.Serialize();
}

// Readers and the files users keep rely on every byte: a change of the writer's output shows here first.
TEST(FbxWriterSceneTest, EachFormKeepsItsBytes)
{
    const struct {
        FbxWriterScene::Format format;
        int version;
        std::size_t size;
        std::uint64_t fingerprint;
    } kForms[] = {
        { FbxWriterScene::Format::Ascii, 7400, 12656, 0x16c80d97d865cde1ULL },
        { FbxWriterScene::Format::Binary, 7400, 15980, 0x71859609e5d9114aULL },
        { FbxWriterScene::Format::Binary, 7500, 20556, 0xa11f980165e765e4ULL },
    };
    for (const auto& form : kForms) {
        SCOPED_TRACE(form.version);
        const std::string bytes = SerializeChain(form.format, form.version);
        EXPECT_EQ(bytes.size(), form.size);
        EXPECT_EQ(Fingerprint(bytes), form.fingerprint);
    }
}

} // namespace
