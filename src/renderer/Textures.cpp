#include "renderer/Textures.h"

#include "command/logger/Logger.h"
#include "common/PrintMessage.h"
#include "common/RegularFile.h"
#include "ovra/ovra.h"
#include "platform/image/client/ImageReaderProcess.h"
#include "renderer/RendererState.h"
#include "scenegraph/SceneGraph.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace velk::renderer {

namespace {

constexpr const char* kTextureFormat = "PF_U8_RGBA";

// A drive ("C:/…"), as Windows exporters write absolute paths: it names no file here.
bool NamesADrive(const std::string& path)
{
    return path.size() > 1 && path[1] == ':'
        && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// Where a texture the scene names is looked for, in order and each once: an absolute path as it is, a relative one
// from `folder` (the folder of the model or scene file, or "" when none is known: then from where the program runs),
// then its bare name in `folder`. The importer already made a model's relative names absolute from the file that
// named them; the bare name finds a texture the user put beside the model.
std::vector<std::string> SceneTexturePlaces(const std::string& path, std::string folder)
{
    if (!folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    std::vector<std::string> places;
    const auto add = [&places](const std::string& place) {
        if (!place.empty() && std::find(places.begin(), places.end(), place) == places.end()) {
            places.push_back(place);
        }
    };
    if (!NamesADrive(path)) {
        add(!path.empty() && path[0] == '/' ? path : folder + path);
    }
    const std::size_t slash = path.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (!folder.empty() && !name.empty()) {
        add(folder + name);
    }
    return places;
}

// "A", "A and B", "A, B and C" (or "or").
QString JoinedPlaces(const std::vector<std::string>& places, const char* last = "and")
{
    QString text;
    for (std::size_t i = 0; i < places.size(); ++i) {
        if (i > 0) {
            text += i + 1 == places.size() ? QStringLiteral(" %1 ").arg(QLatin1String(last)) : QStringLiteral(", ");
        }
        text += QString::fromStdString(places[i]);
    }
    return text;
}

// Whether `path` names a regular file; a folder, FIFO, device or socket is refused with its reason, in `reason` and
// the log, before anything opens it.
bool IsRegularFile(const std::string& path, std::string& reason)
{
    const common::FileCheck file = common::CheckRegularFile(path);
    if (file.NamesNoFile()) {
        reason = path + " cannot be read: " + file.reason;
        common::PrintMessage(2, "Texture %s not loaded: %s.\n", path.c_str(), file.reason.c_str());
        command::gLogger.WriteLogLine(QStringLiteral("Texture %1 not loaded: %2.")
                                          .arg(QString::fromStdString(path), QString::fromStdString(file.reason)),
            1);
    }
    return file.IsRegular();
}

// A texture a scene names, decoded by the image reader outside the program; 0 when it is refused, with the reason,
// which names the file, in `reason` and the log.
int LoadOutsideTexture(const std::string& path, std::string& reason)
{
    if (!IsRegularFile(path, reason)) {
        return 0;
    }
    int maxSide = 0;
    unsigned long long maxBytes = 0;
    ovra::texture_get_image_limits(&maxSide, &maxBytes);
    platform::image::ImageReaderProcess::Limits limits;
    limits.maxSide = static_cast<std::uint32_t>(std::max(maxSide, 0));
    limits.maxBytes = maxBytes;
    int id = 0;
    const platform::image::ImageReaderProcess::Result read = platform::image::ImageReaderProcess::Read(
        path, limits, [&path, &id](std::uint32_t width, std::uint32_t height, const unsigned char* pixels) {
            id = ovra::texture_create_from_pixels(path.c_str(), static_cast<int>(width), static_cast<int>(height),
                kTextureFormat, pixels, static_cast<unsigned long long>(width) * height * 4);
        });
    reason = read.Read() ? path + " could not be made a texture" : read.reason;
    if (id <= 0) {
        common::PrintMessage(2, "%s.\n", reason.c_str());
        command::gLogger.WriteLogLine(QString::fromStdString(reason) + QLatin1Char('.'), 1);
        return 0;
    }
    return id;
}

} // namespace

int LoadTextureFile(const std::string& path, const char* pixelFormat)
{
    std::string reason;
    if (!IsRegularFile(path, reason)) {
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
    // beside it (a model imported into a scene that has a file keeps that file's folder as the scene's).
    const std::string sceneFolder = graph->GetSceneFolder();
    const std::string mergedFolder = graph->GetMergedFileFolder();
    // A scene opened or merged from its file, rather than a model imported into nothing, is loaded again by
    // opening it.
    const bool fromSceneFile = !graph->GetSceneFileName().empty() || (sceneFolder.empty() && !mergedFolder.empty());
    std::vector<std::string> folders;
    for (const std::string& folder : { sceneFolder, mergedFolder }) {
        if (!folder.empty()) {
            folders.push_back(folder);
        }
    }
    // With no folder known a relative name is tried from where the program runs.
    if (folders.empty()) {
        folders.emplace_back();
    }
    std::vector<std::string> places;
    for (const std::string& folder : folders) {
        for (const std::string& place : SceneTexturePlaces(path, folder)) {
            if (std::find(places.begin(), places.end(), place) == places.end()) {
                places.push_back(place);
            }
        }
    }
    // Why the first file found was refused: the user's reason, naming that file.
    std::string refusal;
    for (const std::string& place : places) {
        if (common::CheckRegularFile(place).kind == common::FileKind::Missing) {
            continue;
        }
        std::string reason;
        const int id = LoadOutsideTexture(place, reason);
        if (id > 0) {
            return id;
        }
        refusal = refusal.empty() ? reason : refusal;
    }
    const QString tried = JoinedPlaces(places);
    common::PrintMessage(2, "Unable to load texture from %s.\n", tried.toUtf8().constData());
    // Without its texture a model is drawn black: the user hears which file is missing and where it belongs, or why
    // the file found is no picture the program reads.
    const QString reload
        = fromSceneFile ? QStringLiteral("open the scene again") : QStringLiteral("import the model again");
    if (!refusal.empty()) {
        command::gLogger.Report(QString::fromStdString(refusal) + QLatin1Char('.'),
            QStringLiteral(
                "The model is drawn without it: save the picture as a PNG, JPEG, TGA or BMP file the view can "
                "draw, then %1.")
                .arg(reload),
            command::Logger::Warning);
        return 0;
    }
    const QString advice
        = QStringLiteral("The model is drawn without it: put the texture file at %1, then %2.")
              .arg(places.empty() ? QStringLiteral("the model's folder") : JoinedPlaces(places, "or"), reload);
    // A drive of another system with no folder known to look in: there was no place to look.
    const QString error = places.empty()
        ? QStringLiteral("The texture %1 cannot be read (it names no place on this system).")
              .arg(QString::fromStdString(path))
        : QStringLiteral("The texture %1 cannot be read (looked for as %2).").arg(QString::fromStdString(path), tried);
    command::gLogger.Report(error, advice, command::Logger::Warning);
    return 0;
}

void ReleaseCapturedFrames(RendererState& state)
{
    for (int id : state.capturedFrames)
        ovra::texture_kill(id);
    state.capturedFrames.clear();
}

} // namespace velk::renderer
