/*
 * Gives scene meshes their textures without making them wait for the decode. ForMesh asks the
 * decoder for unknown files and returns the slots known so far; a mesh with open textures goes on
 * a waiting list. Deliver, called per frame, takes the decoded pictures, uploads a limited amount
 * and settles the waiting meshes from the file table, which is keyed by path and identity. Forget
 * sets the texture ids aside for ReleaseForgotten to kill on the render thread.
 */
#include "renderer/SceneTextures.h"

#include "common/PrintMessage.h"
#include "ovra/ovra.h"
#include "renderer/RendererState.h"

#include <algorithm>
#include <utility>

namespace velk::renderer {

// The hook is copied before the hooks are moved into the decoder. This relies on m_AskForFrame
// being declared before m_Decoder, since members are initialised in declaration order.
SceneTextures::SceneTextures(TextureDecoder::Hooks hooks)
    : m_AskForFrame(hooks.decoded)
    , m_Decoder(std::move(hooks))
{
}

SceneTextures::Slots SceneTextures::ForMesh(
    const std::string& mesh, const std::vector<std::string>& paths, const std::vector<int>& usages)
{
    WaitingMesh waiting { mesh, {} };
    for (std::size_t i = 0; i < paths.size(); ++i) {
        MeshTexture texture;
        texture.look = TextureLook::For(paths[i]);
        // A path without a usage gets 0, which matches no slot.
        texture.usage = i < usages.size() ? usages[i] : 0;
        Settle(texture);
        waiting.textures.push_back(std::move(texture));
    }
    // Taken before the mesh is moved into the waiting list below.
    const Slots filled = SlotsOf(waiting.textures);
    // A mesh made again (an undo, a redo) waits as the new one.
    m_Waiting.erase(std::remove_if(m_Waiting.begin(), m_Waiting.end(),
                        [&mesh](const WaitingMesh& other) { return other.mesh == mesh; }),
        m_Waiting.end());
    const bool unsettled = std::any_of(
        waiting.textures.begin(), waiting.textures.end(), [](const MeshTexture& texture) { return !texture.settled; });
    if (unsettled) {
        m_Waiting.push_back(std::move(waiting));
    }
    return filled;
}

void SceneTextures::Deliver(RendererState& state)
{
    // Taking the pictures also resets the decoder's count of held bytes, so it can go on decoding
    // while these wait for their upload.
    for (TextureDecoder::Done& decoded : m_Decoder.Take()) {
        m_Decoded.push_back(std::move(decoded));
    }
    if (m_Decoded.empty()) {
        return;
    }
    // The limit is tested before each upload, so the last picture may pass it. A 1024 x 1024
    // picture with mip-maps is 5592404 bytes; three make 16777212, just under the limit of
    // 16777216, so a fourth still goes. A refused decode has no pixels and uses none of the limit.
    for (std::uint64_t uploaded = 0; !m_Decoded.empty() && uploaded < kUploadBytesPerFrame;) {
        TextureDecoder::Done decoded = std::move(m_Decoded.front());
        m_Decoded.pop_front();
        const auto file = m_Files.find(decoded.file);
        if (file == m_Files.end()) {
            continue;
        }
        uploaded += decoded.picture.pixels.size();
        const int texture = MakeSceneTexture(decoded.file.path, decoded.picture);
        file->second.stage = texture > 0 ? FileState::Stage::Made : FileState::Stage::Refused;
        file->second.texture = texture;
        file->second.refusal = decoded.picture.reason;
    }
    // The decoder's hook spoke for these pictures when they were decoded and will not do so again,
    // so the next frame has to be asked for here.
    if (!m_Decoded.empty() && m_AskForFrame) {
        m_AskForFrame();
    }
    const auto instanceOf = [&state](const std::string& mesh) -> ShapeInstance* {
        for (std::vector<ShapeInstance>* list : { &state.opaqueMeshes, &state.transparentMeshes, &state.skinnedMeshes })
            for (ShapeInstance& instance : *list)
                if (instance.m_Name == mesh)
                    return &instance;
        return nullptr;
    };
    // A mesh found in no list leaves unsettled false and is dropped. For the others the slots are
    // written again at each pass, so a mesh gets its textures one by one as they settle.
    for (auto waiting = m_Waiting.begin(); waiting != m_Waiting.end();) {
        ShapeInstance* instance = instanceOf(waiting->mesh);
        bool unsettled = false;
        if (instance != nullptr) {
            for (MeshTexture& texture : waiting->textures) {
                if (!texture.settled) {
                    Settle(texture);
                    unsettled = unsettled || !texture.settled;
                }
            }
            instance->m_Textures = SlotsOf(waiting->textures);
        }
        waiting = unsettled ? waiting + 1 : m_Waiting.erase(waiting);
    }
}

void SceneTextures::Forget()
{
    m_Decoder.Forget();
    m_Decoded.clear();
    // Only the ids are kept: this may run on the thread that clears the scene, while
    // ovra::texture_kill belongs on the render thread.
    for (const auto& [file, state] : m_Files) {
        if (state.texture > 0) {
            m_Forgotten.push_back(state.texture);
        }
    }
    m_Files.clear();
    m_Waiting.clear();
    m_ToldFiles.clear();
    m_ToldMissing.clear();
}

void SceneTextures::ReleaseForgotten()
{
    for (const int texture : m_Forgotten) {
        ovra::texture_kill(texture);
    }
    m_Forgotten.clear();
}

void SceneTextures::Stop()
{
    m_Decoder.Stop();
    m_Decoded.clear();
    m_Files.clear();
    m_Waiting.clear();
    m_ToldFiles.clear();
    m_ToldMissing.clear();
    m_Forgotten.clear();
}

int SceneTextures::TextureOf(const std::string& path) const
{
    // The file is looked up by its present identity, so one written over since its decode gives 0
    // until the new contents are made into a texture.
    const std::optional<TextureFile> now = TextureFile::At(path);
    const auto file = now ? m_Files.find(*now) : m_Files.end();
    return file != m_Files.end() ? file->second.texture : 0;
}

void SceneTextures::Settle(MeshTexture& texture)
{
    // The places are tried in order. With the first missing, the second refused and the third
    // made, the texture settles on the third and nothing is told. A place still decoding stops the
    // search, and the next try starts again from the first place.
    const TextureFile* refused = nullptr;
    for (const std::string& place : texture.look.places) {
        const std::optional<TextureFile> found = TextureFile::At(place);
        if (!found) {
            continue;
        }
        // A new entry starts as Decoding, so a second mesh naming the same file finds it and does
        // not ask for another decode.
        const auto [file, unknown] = m_Files.try_emplace(*found);
        if (unknown) {
            m_Decoder.Ask(*found, SceneTextureBounds());
        }
        const FileState& state = file->second;
        if (state.stage == FileState::Stage::Decoding) {
            return;
        }
        if (state.stage == FileState::Stage::Made) {
            texture.settled = true;
            texture.texture = state.texture;
            return;
        }
        // The first refused place is the one told to the user, if no later place gives a texture.
        refused = refused != nullptr ? refused : &file->first;
    }
    texture.settled = true;
    Tell(texture.look, refused);
}

void SceneTextures::Tell(const TextureLook& look, const TextureFile* refused)
{
    if (refused != nullptr) {
        if (m_ToldFiles.insert(*refused).second) {
            ReportUnloadedTexture(look, m_Files.at(*refused).refusal);
        }
        return;
    }
    // With no places the path itself is the key; otherwise textures without places would share the
    // empty list and only one of them would be told.
    if (m_ToldMissing.insert(look.places.empty() ? std::vector<std::string> { look.path } : look.places).second) {
        ReportUnloadedTexture(look, std::string());
    }
}

SceneTextures::Slots SceneTextures::SlotsOf(std::vector<MeshTexture>& textures)
{
    // Keyed by texture id, and emplace keeps the first entry: texture 7 named with usages 1 and 3
    // fills slot 0 only. The map runs in ascending id, so of textures 7 and 9 both with usage 2,
    // slot 1 ends up with 9.
    std::map<int, MeshTexture*> byTexture;
    for (MeshTexture& texture : textures) {
        if (texture.texture > 0) {
            byTexture.emplace(texture.texture, &texture);
        }
    }
    Slots filled {};
    for (const auto& [id, texture] : byTexture) {
        if (texture->usage >= 1 && texture->usage <= 5) {
            filled[static_cast<std::size_t>(texture->usage - 1)] = id;
        } else if (!std::exchange(texture->traced, true)) {
            // The traced flag limits this message to one per texture, though the slots are worked
            // out again at later deliveries.
            common::PrintMessage(2, "Map type not implemented to shapes yet.\n");
        }
    }
    return filled;
}

} // namespace velk::renderer
