#pragma once

#include <functional>
#include <string>
#include <vector>

namespace velk::importexport::LoaderQNVR {

// Version checks and upgrades that the scene document reader runs while it builds a scene; each answers 0 when
// reading may go on. They stand below the scene graph, which calls them: what they change in the document they
// reach through the DocumentNodes the graph installs.

// A legacy document (file version below 5.0): every one is accepted.
int CheckSoftwareVersion(double fileVersion, double currentVersion);
// Stage 0 runs before the nodes are built, stage 1 after. A newer file system warns at each stage and reads
// the document unchanged; an older one is upgraded.
int CheckFileVersion(int version, int minor, int stage);
// From file system 1 to 2: texture-usage codes moved up by one.
int FixFrom1To2(int stage);
// Legacy documents: the meshes deformed from each six-degrees-of-freedom joint down are marked animated.
void FixAnatomicalTypes();

// How FixAnatomicalTypes reaches the command layer's mesh fix-up for one joint uuid; the command layer installs
// it. Without it the legacy step finds the joints and changes nothing.
using SetAnimatedMeshesHook = std::function<void(const std::string& jointUuid)>;
void SetAnimatedMeshesHandler(SetAnimatedMeshesHook hook);

// The nodes of the scene being read, as the upgrades see them. The scene graph installs its own when it is
// created; without one the upgrades report as usual and change nothing.
class DocumentNodes {
public:
    virtual ~DocumentNodes() = default;
    virtual std::vector<std::string> NodesOfType(int nodeType) = 0;
    virtual std::string NodeName(const std::string& uuid) = 0;
    // False when the node or an attribute of that name and type is missing.
    virtual bool ReadInt(const std::string& uuid, const std::string& attribute, int& value) = 0;
    virtual bool ReadInts(const std::string& uuid, const std::string& attribute, std::vector<int>& values) = 0;
    // Writes an attribute that ReadInts found, recorded for undo like any other change of the document.
    virtual void WriteInts(const std::string& uuid, const std::string& attribute, const std::vector<int>& values) = 0;
};
void SetDocumentNodes(DocumentNodes* nodes);

} // namespace velk::importexport::LoaderQNVR
