/*
 * Routes file requests to the code that can serve them. Scene files go through SceneFile, while
 * model import, FBX export and file information go to three functions that another layer installs
 * through the setters. Each call looks up its function when it runs, so installing must come
 * first; with an empty slot the call reports or logs the lack and returns an empty result.
 */
#include "importexport/LoaderQNVR.h"

#include "command/logger/Logger.h"
#include "importexport/SceneFile.h"

#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <cctype>
#include <utility>

namespace velk::importexport::LoaderQNVR {

namespace {

// Returned by reference, so that the setter assigns the very object ImportFile reads. As a local
// static it is built on first use, which lets a setter run even during another file's static
// initialisation.
ModelImporter& InstalledImporter()
{
    static ModelImporter gImporter;
    return gImporter;
}

FbxExporter& InstalledExporter()
{
    static FbxExporter gExporter;
    return gExporter;
}

FileInformationReader& InstalledInformationReader()
{
    static FileInformationReader gReader;
    return gReader;
}

// The text after the last ".", or the whole path when it has none, in lower case.
std::string LowerSuffix(const std::string& path)
{
    // "Hero.FBX" gives "fbx", and "Hero.v2.Obj" gives "obj".
    const std::string::size_type dot = path.find_last_of('.');
    std::string suffix = dot == std::string::npos ? path : path.substr(dot + 1);
    // The lambda takes an unsigned char because std::tolower is undefined for negative values,
    // which a plain char of a non-ASCII path can have.
    std::transform(suffix.begin(), suffix.end(), suffix.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return suffix;
}

QString FileName(const std::string& path)
{
    return QFileInfo(QString::fromStdString(path)).fileName();
}

} // namespace

std::vector<std::string> Load(const std::string& path, bool replaceScene)
{
    SceneFile file;
    // A file that fails here leaves the scene graph untouched, even when `replaceScene` is set.
    if (!file.Read(path)) {
        return std::vector<std::string>();
    }
    return file.Load(replaceScene);
}

scene::Transform* ImportFile(const std::string& path, std::string& refusal, ModelImportSteps& steps)
{
    const std::string suffix = LowerSuffix(path);
    // A substring is enough, so a suffix such as "fbx_old" also counts as a model.
    const bool model = suffix.find("fbx") != std::string::npos || suffix.find("dae") != std::string::npos
        || suffix.find("zae") != std::string::npos || suffix.find("obj") != std::string::npos;
    if (!model) {
        return nullptr;
    }
    // A copy, so the function being run stays alive even if the slot is assigned anew during the
    // call.
    const ModelImporter importer = InstalledImporter();
    if (!importer) {
        command::gLogger.Report(
            QStringLiteral("%1 cannot be imported: this build has no FBX importer.").arg(FileName(path)),
            QStringLiteral("Please open a Quenvar scene or import a BVH motion instead."), command::Logger::Error);
        return nullptr;
    }
    return importer(path, refusal, steps);
}

bool ExportFbx(const std::string& path)
{
    const FbxExporter exporter = InstalledExporter();
    if (!exporter) {
        command::gLogger.Report(
            QStringLiteral("%1 cannot be written: this build has no FBX exporter.").arg(FileName(path)),
            QStringLiteral("Please save the scene as a Quenvar scene instead."), command::Logger::Error);
        return false;
    }
    return exporter(path);
}

std::map<QString, QString> GetFileInformations(const QString& path)
{
    const FileInformationReader reader = InstalledInformationReader();
    if (!reader) {
        // Only logged, unlike the import and the export, which report to the user.
        command::gLogger.WriteLogLine(
            QStringLiteral("%1 cannot be read: this build has no FBX reader.").arg(QFileInfo(path).fileName()),
            command::Logger::Log);
        return {};
    }
    return reader(path);
}

void SetModelImporter(ModelImporter importer)
{
    // A null importer becomes an empty function here, which is what ImportFile tests for.
    InstalledImporter() = std::move(importer);
}

void SetFbxExporter(FbxExporter exporter)
{
    InstalledExporter() = std::move(exporter);
}

void SetFileInformationReader(FileInformationReader reader)
{
    InstalledInformationReader() = std::move(reader);
}

} // namespace velk::importexport::LoaderQNVR
