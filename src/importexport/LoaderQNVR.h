#pragma once

#include <functional>
#include <string>
#include <vector>

namespace velk::scene {
class Transform;
} // namespace velk::scene

namespace velk::importexport::LoaderQNVR {

// Scene files and foreign files; the caller holds the scene mutex.

// Reads a scene file into the scene graph (replacing the scene's default nodes when `replaceScene`, adding to
// the scene otherwise) and returns the uuids of the nodes it created; empty when the file is unreadable or
// damaged. Reports nothing of its own: the caller tells the user.
std::vector<std::string> Load(const std::string& path, bool replaceScene);

// FBX, COLLADA or OBJ ("fbx", "dae" or "obj" anywhere in the suffix, any case) into a new scene-model tree
// that the caller owns; null otherwise, or when the importer fails (it reports its own problems).
scene::Transform* ImportFile(const std::string& path);
// The animated skeleton of the scene into an FBX file; false when nothing was written (reported).
bool ExportFbx(const std::string& path);

// The model-file importer and the FBX exporter that the two calls above run. The FBX layer installs them;
// without one an import reports and yields no tree, an export reports and fails. Null restores that.
using ModelImporter = std::function<scene::Transform*(const std::string& path)>;
using FbxExporter = std::function<bool(const std::string& path)>;
void SetModelImporter(ModelImporter importer);
void SetFbxExporter(FbxExporter exporter);

} // namespace velk::importexport::LoaderQNVR
