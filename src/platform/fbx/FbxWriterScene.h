#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace velk::platform::fbx {

// A skeleton with its animation curves, as an FBX file holds it: skeleton nodes (a root or limb node each,
// with its rest transform), one animation stack with one layer, and per node up to two curve nodes ("Lcl
// Translation", "Lcl Rotation") of three curves each. Serialize writes the whole file in either form.
class FbxWriterScene {
public:
    enum class Format { Ascii, Binary };
    enum Channel : int { TranslationX, TranslationY, TranslationZ, RotationX, RotationY, RotationZ };

    struct Settings {
        Format format = Format::Ascii;
        int version = 7500; // 7400 or 7500
        int timeMode = 11;
        double customFrameRate = -1.0;
        double unitScaleFactor = 1.0; // centimetres per unit of the file's numbers
        std::int64_t startTicks = 0;
        std::int64_t stopTicks = 0;
        // Year, month, day, hour, minute, second, millisecond of the creation stamp.
        std::array<int, 7> creation { 1970, 1, 1, 0, 0, 0, 0 };
        std::string creator = "Quenvar";
        std::string sceneName = "AnimScene";
        std::string stackName = "Stack0";
        std::string layerName = "Layer0";
        std::string title;
        std::string subject;
        std::string author;
        std::string keywords;
        std::string revision;
        std::string comment;
    };

    struct Key {
        std::int64_t ticks;
        float value;
    };

    explicit FbxWriterScene(Settings settings);

    // Returns the node's index; `parent` is an earlier index, or -1 for a node under the scene's root. A node
    // with a parent is a limb node, one without a root. Rotations are degrees about X, then Y, then Z.
    int AddSkeletonNode(const std::string& name, int parent, double size, const std::array<double, 3>& translation,
        const std::array<double, 3>& rotation);
    // The first node of that name, or -1.
    int FindNode(const std::string& name) const;
    int NodeCount() const { return static_cast<int>(m_Nodes.size()); }

    // Gives the node the curve of that channel (and its curve node) when it has none yet; keys are appended in
    // time order. A curve left without keys is written with one key of the rest value at the start time. An
    // unknown node or channel is ignored.
    void AddCurve(int node, Channel channel);
    void AddKeys(int node, Channel channel, const std::vector<Key>& keys);

    // The whole file; empty only when the binary form outgrows its record offsets.
    std::string Serialize() const;

private:
    struct Curve {
        bool present = false;
        std::vector<Key> keys;
    };
    struct Node {
        std::string name;
        int parent = -1;
        double size = 0.0;
        std::array<double, 3> translation {};
        std::array<double, 3> rotation {};
        std::array<Curve, 6> curves;
    };

    Settings m_Settings;
    std::vector<Node> m_Nodes;
};

} // namespace velk::platform::fbx
