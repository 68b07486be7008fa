#pragma once

#include <istream>
#include <string>

namespace velk::platform::fbx {

// What a COLLADA file's node tree would cost Assimp's reader, which walks nested and instanced nodes (and nested
// animations) by recursion and copies every instance: measured from the XML as it streams past, without building a
// tree, so that a file that would exhaust the stack or the machine is refused before Assimp reads it. The limits are
// the FBX model tree's (FbxObjectList::kMaxModelDepth and kMaxModelPaths).
class ColladaNodeCheck {
public:
    // False, with the reason, when the nodes nest deeper than the limit (instanced nodes counted where they are
    // instanced), when a node is instanced below itself, when the nodes, counted once per instance, exceed the
    // limit, or when any elements nest deeper than a chain of nodes at the limit would. Bytes that are no well-formed
    // XML are measured as far as they go: Assimp refuses them itself.
    static bool CheckFile(const std::string& path, std::string& reason);
    static bool Check(std::istream& stream, std::string& reason);
};

} // namespace velk::platform::fbx
