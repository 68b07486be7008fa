#include "renderer/Textures.h"

#include "command/logger/Logger.h"
#include "common/PrintMessage.h"
#include "common/RegularFile.h"
#include "ovra/ovra.h"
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

void LogNotAFile(const std::string& path, const std::string& reason)
{
    common::PrintMessage(2, "Texture %s not loaded: %s.\n", path.c_str(), reason.c_str());
    command::gLogger.WriteLogLine(
        QStringLiteral("Texture %1 not loaded: %2.").arg(QString::fromStdString(path), QString::fromStdString(reason)),
        1);
}

// Whether `path` names a regular file; a folder, FIFO, device or socket is refused with its reason, in the log,
// before anything opens it.
bool IsRegularFile(const std::string& path)
{
    const common::FileCheck file = common::CheckRegularFile(path);
    if (file.NamesNoFile()) {
        LogNotAFile(path, file.reason);
    }
    return file.IsRegular();
}

} // namespace

int LoadTextureFile(const std::string& path, const char* pixelFormat)
{
    if (!IsRegularFile(path)) {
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

TextureLook TextureLook::For(const std::string& path)
{
    scenegraph::SceneGraph* graph = scenegraph::SceneGraph::GetInstance();
    // The scene's own folder, then the folder of the file merged or the model imported last, whose textures lie
    // beside it (a model imported into a scene that has a file keeps that file's folder as the scene's).
    const std::string sceneFolder = graph->GetSceneFolder();
    const std::string mergedFolder = graph->GetMergedFileFolder();
    TextureLook look;
    look.path = path;
    // A scene opened or merged from its file, rather than a model imported into nothing, is loaded again by
    // opening it.
    look.fromSceneFile = !graph->GetSceneFileName().empty() || (sceneFolder.empty() && !mergedFolder.empty());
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
    for (const std::string& folder : folders) {
        for (const std::string& place : SceneTexturePlaces(path, folder)) {
            if (std::find(look.places.begin(), look.places.end(), place) == look.places.end()) {
                look.places.push_back(place);
            }
        }
    }
    return look;
}

TextureBounds SceneTextureBounds()
{
    int maxSide = 0;
    unsigned long long maxBytes = 0;
    ovra::texture_get_image_limits(&maxSide, &maxBytes);
    TextureBounds bounds;
    bounds.maxSide = static_cast<std::uint32_t>(std::max(maxSide, 0));
    bounds.maxBytes = maxBytes;
    return bounds;
}

int MakeSceneTexture(const std::string& path, DecodedPicture& picture)
{
    int id = 0;
    if (picture.Decoded()) {
        id = ovra::texture_create_from_mipmaps(path.c_str(), static_cast<int>(picture.width),
            static_cast<int>(picture.height), kTextureFormat, picture.pixels.data(), picture.pixels.size(),
            picture.levels);
        if (id <= 0) {
            picture.refusal = DecodedPicture::Refusal::NotAPicture;
            picture.reason = path + " could not be made a texture";
        }
    }
    switch (picture.refusal) {
    case DecodedPicture::Refusal::None:
    case DecodedPicture::Refusal::Cancelled:
        break;
    case DecodedPicture::Refusal::NotAFile:
        LogNotAFile(path, picture.fileReason);
        break;
    case DecodedPicture::Refusal::NotAPicture:
        common::PrintMessage(2, "%s.\n", picture.reason.c_str());
        command::gLogger.WriteLogLine(QString::fromStdString(picture.reason) + QLatin1Char('.'), 1);
        break;
    }
    return id > 0 ? id : 0;
}

void ReportUnloadedTexture(const TextureLook& look, const std::string& refusal)
{
    const QString tried = JoinedPlaces(look.places);
    common::PrintMessage(2, "Unable to load texture from %s.\n", tried.toUtf8().constData());
    // Without its texture a model is drawn black: the user hears which file is missing and where it belongs, or why
    // the file found is no picture the program reads.
    const QString reload
        = look.fromSceneFile ? QStringLiteral("open the scene again") : QStringLiteral("import the model again");
    if (!refusal.empty()) {
        command::gLogger.Report(QString::fromStdString(refusal) + QLatin1Char('.'),
            QStringLiteral(
                "The model is drawn without it: save the picture as a PNG, JPEG, TGA or BMP file the view can "
                "draw, then %1.")
                .arg(reload),
            command::Logger::Warning);
        return;
    }
    const QString advice
        = QStringLiteral("The model is drawn without it: put the texture file at %1, then %2.")
              .arg(
                  look.places.empty() ? QStringLiteral("the model's folder") : JoinedPlaces(look.places, "or"), reload);
    // A drive of another system with no folder known to look in: there was no place to look.
    const QString error = look.places.empty()
        ? QStringLiteral("The texture %1 cannot be read (it names no place on this system).")
              .arg(QString::fromStdString(look.path))
        : QStringLiteral("The texture %1 cannot be read (looked for as %2).")
              .arg(QString::fromStdString(look.path), tried);
    command::gLogger.Report(error, advice, command::Logger::Warning);
}

int LoadSceneTexture(const std::string& path)
{
    const TextureLook look = TextureLook::For(path);
    // Why the first file found was refused: the user's reason, naming that file.
    std::string refusal;
    for (const std::string& place : look.places) {
        if (!TextureFile::At(place)) {
            continue;
        }
        DecodedPicture picture = DecodeSceneTexture(place, SceneTextureBounds());
        const int id = MakeSceneTexture(place, picture);
        if (id > 0) {
            return id;
        }
        refusal = refusal.empty() ? picture.reason : refusal;
    }
    ReportUnloadedTexture(look, refusal);
    return 0;
}

void ReleaseCapturedFrames(RendererState& state)
{
    for (int id : state.capturedFrames)
        ovra::texture_kill(id);
    state.capturedFrames.clear();
}

} // namespace velk::renderer
