#pragma once

#include "renderer/TextureDecoder.h"

#include <string>
#include <vector>

namespace velk::renderer {

struct RendererState;

// The renderer's cached texture of a path: relative to the scene folder, or an engine path under the assets folder that
// starts with its own "/". 0 or less when it cannot be loaded (nothing is cached then).
int GetTexture(RendererState& state, bool sceneRelative, const std::string& path);
// A texture a scene's material names: at its absolute path as it is, or at its relative path from the scene's
// folder (the imported model's, or the scene file's), else by its file name in that folder; 0 when none loads, and
// the user is told where it was looked for, or why the file found was refused. Not cached; decoded on the calling
// thread (the meshes' textures are decoded off it, SceneTextures.h). The file is decoded by the image reader, outside
// the program (ImageReaderProcess.h): only as a PNG, JPEG, TGA or BMP image, told by its content.
int LoadSceneTexture(const std::string& path);
// The program's own pictures (the engine's textures in the application folder, the playblast pictures it wrote)
// come through here and are decoded by ovra's image codec in the program: never a file a scene names. Only a regular
// file reaches the codec, whose open would block the render thread on a FIFO for good. 0 when the file is refused or
// does not load; a refusal other than a missing file is printed with its reason.
int LoadTextureFile(const std::string& path, const char* pixelFormat);
// Kills the loaded playblast pictures.
void ReleaseCapturedFrames(RendererState& state);

// Where a texture a scene's material names is looked for, in order and each once, and how the user loads it again
// (opening the scene, or importing the model). Reads the scene graph's folders: under the scene mutex.
struct TextureLook {
    std::string path;
    std::vector<std::string> places;
    bool fromSceneFile = false;

    static TextureLook For(const std::string& path);
};
// The largest texture the GPU takes, for the decoder's bounds.
TextureBounds SceneTextureBounds();
// Uploads a decoded picture of `path` as a texture, on the render thread; 0 when it was refused or cannot be made a
// texture. A refusal is printed and logged with its reason, which names the file.
int MakeSceneTexture(const std::string& path, DecodedPicture& picture);
// Tells the user that the texture was drawn without: why the first file found (`refusal`) was refused, or, when
// none was found, where it was looked for; and how to have it drawn.
void ReportUnloadedTexture(const TextureLook& look, const std::string& refusal);

} // namespace velk::renderer
