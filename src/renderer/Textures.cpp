#include "renderer/Textures.h"

#include "command/logger/Logger.h"
#include "common/PrintMessage.h"
#include "common/RegularFile.h"
#include "ovra/ovra.h"
#include "renderer/RendererState.h"
#include "scenegraph/SceneGraph.h"

#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <string>
#include <vector>

namespace velk::renderer {

namespace {

constexpr const char* kTextureFormat = "PF_U8_RGBA";

} // namespace

int LoadTextureFile(const std::string& path, const char* pixelFormat)
{
    const common::FileCheck file = common::CheckRegularFile(path);
    if (!file.IsRegular()) {
        if (file.NamesNoFile()) {
            common::PrintMessage(2, "Texture %s not loaded: %s.\n", path.c_str(), file.reason.c_str());
            command::gLogger.WriteLogLine(QStringLiteral("Texture %1 not loaded: %2.")
                                              .arg(QString::fromStdString(path), QString::fromStdString(file.reason)),
                1);
        }
        return 0;
    }
    return ovra::texture_create_from_file(path.c_str(), pixelFormat);
}

int GetTexture(RendererState& state, bool sceneRelative, const std::string& path)
{
    const auto cached = state.textureCache.find(path);
    if (cached != state.textureCache.end())
        return cached->second;
    const int id = sceneRelative ? LoadSceneTexture(path) : LoadTextureFile(state.AssetsPath() + path, kTextureFormat);
    if (id <= 0)
        common::PrintMessage(2, "Box Couldn't load %s\n", path.c_str());
    else
        state.textureCache[path] = id;
    return id;
}

int LoadSceneTexture(const std::string& path)
{
    scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
    // The scene's own folder, then the folder of the file merged or the model imported last, whose textures lie
    // beside it: in each, at the path's place under it, then by the file name alone.
    std::vector<std::string> folders;
    for (std::string folder : { graph->GetSceneFolder(), graph->GetMergedFileFolder() }) {
        if (!folder.empty() && folder.back() != '/')
            folder += '/';
        if (!folder.empty() && std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    }
    // With no folder known there is no other place to look: the path is tried as it stands only.
    if (folders.empty())
        folders.emplace_back();
    const std::string name = QFileInfo(QString::fromStdString(path)).fileName().toStdString();
    QStringList tried;
    for (const std::string& folder : folders) {
        const std::string full = folder + path;
        const std::string byName = folder.empty() ? full : folder + name;
        for (const std::string& candidate : { full, byName }) {
            if (tried.contains(QString::fromStdString(candidate)))
                continue;
            tried.push_back(QString::fromStdString(candidate));
            const int id = LoadTextureFile(candidate, kTextureFormat);
            if (id > 0)
                return id;
        }
        common::PrintMessage(2, "Unable to load texture from either %s or %s.\n", full.c_str(), byName.c_str());
    }
    const QString last = tried.takeLast();
    const QString lookedFor
        = tried.isEmpty() ? last : tried.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
    // Without its texture a model is drawn black: the user hears which file is missing.
    command::gLogger.Report(QStringLiteral("The texture %1 cannot be read (looked for as %2).")
                                .arg(QString::fromStdString(path), lookedFor),
        QStringLiteral("The model is drawn without it: put the texture file beside the model, then import it again."),
        command::Logger::Warning);
    return 0;
}

void ReleaseCapturedFrames(RendererState& state)
{
    for (int id : state.capturedFrames)
        ovra::texture_kill(id);
    state.capturedFrames.clear();
}

} // namespace velk::renderer
