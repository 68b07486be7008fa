#pragma once

#include <QString>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace velk::scene {
class Transform;
} // namespace velk::scene

namespace velk::importexport {
class ModelImportSteps;
} // namespace velk::importexport

namespace velk::importexport::LoaderQNVR {

// Scene files and foreign files; the caller holds the scene mutex.

// Reads a scene file into the scene graph (replacing the scene's default nodes when `replaceScene`, adding to
// the scene otherwise) and returns the uuids of the nodes it created; empty when the file is unreadable or
// damaged. Reports nothing of its own: the caller tells the user.
std::vector<std::string> Load(const std::string& path, bool replaceScene);

// FBX, COLLADA or OBJ ("fbx", "dae", "zae" or "obj" anywhere in the suffix, any case) into a new scene-model tree
// that the caller owns; null otherwise, or when the importer fails (it reports its own problems and, when it
// refused the file, gives its reason in `refusal`). The importer reports to `steps`, asks it whether the user
// cancelled, and changes the scene only once `steps` accepted the file.
scene::Transform* ImportFile(const std::string& path, std::string& refusal, ModelImportSteps& steps);
// The animated skeleton of the scene into an FBX file; false when nothing was written (reported).
bool ExportFbx(const std::string& path);
// What a model file says of itself (format, version, date, unit, up axis, frame rate, counts) before it is
// imported; empty when it cannot be read (logged).
std::map<QString, QString> GetFileInformations(const QString& path);

// The model-file importer, the FBX exporter and the file-information reader that the three calls above run.
// The FBX layer installs them; without one an import reports and yields no tree, an export reports and fails,
// and the information is empty (a log line). Null restores that.
using ModelImporter
    = std::function<scene::Transform*(const std::string& path, std::string& refusal, ModelImportSteps& steps)>;
using FbxExporter = std::function<bool(const std::string& path)>;
using FileInformationReader = std::function<std::map<QString, QString>(const QString& path)>;
void SetModelImporter(ModelImporter importer);
void SetFbxExporter(FbxExporter exporter);
void SetFileInformationReader(FileInformationReader reader);

} // namespace velk::importexport::LoaderQNVR
