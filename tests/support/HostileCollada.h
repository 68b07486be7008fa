#pragma once

// COLLADA files whose node tree ended the process inside Assimp's reader, which walks nested and instanced nodes
// (and nested animations) by recursion: nodes nested thousands deep, a chain of instances as deep, a node
// instanced below itself, instances that double at each level, and animations nested thousands deep. Each comes with
// the words of its refusal. They are generated, not committed: the deep ones are megabytes of the same few bytes.
//
// Header only.

#include <string>
#include <vector>

namespace velk::test::hostile_collada {

// The file around a visual scene's text, and, when given, a node library's.
inline std::string Document(const std::string& sceneNodes, const std::string& libraryNodes = std::string())
{
    std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                      "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
                      "<asset><unit name=\"meter\" meter=\"1\"/><up_axis>Y_UP</up_axis></asset>\n";
    if (!libraryNodes.empty()) {
        out += "<library_nodes>" + libraryNodes + "</library_nodes>\n";
    }
    out += "<library_visual_scenes><visual_scene id=\"Scene\" name=\"Scene\">\n" + sceneNodes
        + "</visual_scene></library_visual_scenes>\n<scene><instance_visual_scene url=\"#Scene\"/></scene>\n"
          "</COLLADA>\n";
    return out;
}

// `depth` joints, each inside the one before: "J0" at the top, one unit above its parent.
inline std::string NestedJoints(int depth)
{
    std::string nodes;
    for (int i = 0; i < depth; ++i) {
        const std::string name = "J" + std::to_string(i);
        nodes += "<node id=\"" + name + "\" name=\"" + name + "\" sid=\"" + name
            + "\" type=\"JOINT\"><translate>0 1 0</translate>\n";
    }
    for (int i = 0; i < depth; ++i) {
        nodes += "</node>";
    }
    return Document(nodes + "\n");
}

// A top node instancing library node "L0", which instances "L1", and so on: as deep as nesting, unnested.
inline std::string InstanceChain(int depth)
{
    std::string library;
    for (int i = 0; i < depth; ++i) {
        const std::string name = "L" + std::to_string(i);
        library += "<node id=\"" + name + "\" name=\"" + name + "\">";
        if (i + 1 < depth) {
            library += "<instance_node url=\"#L" + std::to_string(i + 1) + "\"/>";
        }
        library += "</node>\n";
    }
    return Document("<node id=\"Top\" name=\"Top\"><instance_node url=\"#L0\"/></node>\n", library);
}

// Library node "Loop" instances a node that instances it back, written the way a reader decodes it.
inline std::string InstanceCycle()
{
    return Document("<node id=\"Top\" name=\"Top\"><instance_node url=\"#Loop\"/></node>\n",
        "<node id=\"Loop\" name=\"Loop\"><node id=\"Inner\" name=\"Inner\">"
        "<instance_node url=\"&#35;Lo&#x6f;p\"/></node></node>\n");
}

// Each of `levels` library nodes instances the next one twice: 2^levels nodes from a few hundred bytes.
inline std::string DoublingInstances(int levels)
{
    std::string library;
    for (int i = 0; i < levels; ++i) {
        const std::string next = "#D" + std::to_string(i + 1);
        library += "<node id=\"D" + std::to_string(i) + "\">";
        if (i + 1 < levels) {
            library += "<instance_node url=\"" + next + "\"/><instance_node url=\"" + next + "\"/>";
        }
        library += "</node>\n";
    }
    return Document("<node id=\"Top\" name=\"Top\"><instance_node url=\"#D0\"/></node>\n", library);
}

// Animations inside one another, `depth` deep, in the animation library.
inline std::string NestedAnimations(int depth)
{
    std::string animations;
    for (int i = 0; i < depth; ++i) {
        animations += "<animation id=\"A" + std::to_string(i) + "\">";
    }
    for (int i = 0; i < depth; ++i) {
        animations += "</animation>";
    }
    const std::string document = Document("<node id=\"Top\" name=\"Top\"/>\n");
    std::string out = document;
    out.insert(out.find("<library_visual_scenes>"), "<library_animations>" + animations + "</library_animations>\n");
    return out;
}

struct HostileFile {
    std::string name;
    std::string bytes;
    // A part of the reason the file is refused with.
    const char* reason;
};

inline std::vector<HostileFile> HostileFiles()
{
    return {
        { "nested-10000.dae", NestedJoints(10000), "it nests nodes deeper than 1000" },
        { "nested-30000.dae", NestedJoints(30000), "it nests nodes deeper than 1000" },
        { "instanced-10000.dae", InstanceChain(10000), "it nests nodes deeper than 1000" },
        { "instance-cycle.dae", InstanceCycle(), "node \"Loop\" is instanced below itself" },
        { "doubling-24.dae", DoublingInstances(24), "its nodes, counted once per instance, exceed 250000" },
        { "animations-20000.dae", NestedAnimations(20000), "it nests XML elements deeper than 1100" },
    };
}

} // namespace velk::test::hostile_collada
