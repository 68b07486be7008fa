#pragma once

#include <functional>
#include <string>

namespace velk::importexport::LoaderQNVR {

// Version checks and upgrades that the scene document reader runs while it builds a scene; each answers 0 when
// reading may go on.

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

} // namespace velk::importexport::LoaderQNVR
