/*
 * Upgrades a scene document from an older file system while it is being read, and warns about one
 * that is newer. CheckFileVersion compares the document's version with the current one and passes
 * older documents to FixFrom1To2, which rewrites material attributes through the installed
 * DocumentNodes. FixAnatomicalTypes searches the same nodes for joints and hands the matching ones
 * to the installed hook. Nodes and hook are process-wide and must be installed beforehand, or the
 * upgrades leave the document unchanged.
 */
#include "importexport/versions/LoaderQNVRVersions.h"

#include "command/logger/Logger.h"
#include "common/PrintMessage.h"
#include "scene/NodeType.h"
#include "skeleton/AnatomicalJoint.h"

#include <QString>

#include <limits>
#include <utility>
#include <vector>

namespace velk::importexport::LoaderQNVR {

namespace {

constexpr int kCurrentFileSystemVersion = 2;

// The hook is built on first use, so a handler installed during another source file's static
// initialisation already finds it constructed.
SetAnimatedMeshesHook& AnimatedMeshesHook()
{
    static SetAnimatedMeshesHook gHook;
    return gHook;
}

// Not owned: nothing here deletes it, so whoever installs the nodes must replace or reset the
// pointer before destroying them.
DocumentNodes* gDocumentNodes = nullptr;

} // namespace

int CheckSoftwareVersion(double /*fileVersion*/, double /*currentVersion*/)
{
    return 0;
}

int CheckFileVersion(int version, int minor, int stage)
{
    if (version == kCurrentFileSystemVersion) {
        return 0;
    }
    if (version > kCurrentFileSystemVersion) {
        command::gLogger.Report(QString("File version %1.%2").arg(version).arg(minor),
            "Software version is too old, please update.", command::Logger::Warning);
        return 0;
    }
    FixFrom1To2(stage);
    return 0;
}

int FixFrom1To2(int stage)
{
    // The nodes do not exist yet at stage 0, so the warning and the rewrite both wait for the
    // later stage.
    if (stage == 0) {
        return 0;
    }
    common::PrintMessage(3, "%s in stage %d.\n", "velk::importexport::LoaderQNVR::FixFrom1To2", stage);
    command::gLogger.Report(
        QString("File version 1 is out of date with current file versioning (%1).").arg(kCurrentFileSystemVersion),
        "Please save your file again.", command::Logger::Warning);
    if (gDocumentNodes == nullptr) {
        return 0;
    }
    for (const std::string& uuid : gDocumentNodes->NodesOfType(scene::NodeTypes::Material)) {
        std::vector<int> codes;
        if (!gDocumentNodes->ReadInts(uuid, "TexturesUsage", codes) || codes.empty()) {
            continue;
        }
        // Codes {0, 3} become {1, 4}. Nothing here marks a material as upgraded, so each further
        // run would move its codes again.
        for (int& code : codes) {
            if (code == std::numeric_limits<int>::max()) {
                // Only a damaged or hostile file holds this code; moving it up would overflow.
                command::gLogger.Report(QString("Texture usage code %1 of material %2 cannot be upgraded.")
                                            .arg(code)
                                            .arg(QString::fromStdString(gDocumentNodes->NodeName(uuid))),
                    "The code is kept as it is; check the material's textures.", command::Logger::Warning);
                continue;
            }
            ++code;
        }
        gDocumentNodes->WriteInts(uuid, "TexturesUsage", codes);
    }
    return 0;
}

void FixAnatomicalTypes()
{
    if (gDocumentNodes == nullptr) {
        return;
    }
    for (const std::string& uuid : gDocumentNodes->NodesOfType(scene::NodeTypes::Joint)) {
        int type = 0;
        if (gDocumentNodes->ReadInt(uuid, "AnatomicalType", type) && type == skeleton::AnatomicalJoint::SixDoFs
            && AnimatedMeshesHook()) {
            AnimatedMeshesHook()(uuid);
        }
    }
}

void SetAnimatedMeshesHandler(SetAnimatedMeshesHook hook)
{
    // An empty function switches the step off again, because FixAnatomicalTypes tests the hook
    // before calling it.
    AnimatedMeshesHook() = std::move(hook);
}

void SetDocumentNodes(DocumentNodes* nodes)
{
    gDocumentNodes = nodes;
}

} // namespace velk::importexport::LoaderQNVR
