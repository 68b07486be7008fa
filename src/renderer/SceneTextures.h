#pragma once

#include "renderer/TextureDecoder.h"
#include "renderer/Textures.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace velk::renderer {

struct RendererState;

// The textures of the scene's meshes. Their files are decoded by one TextureDecoder, off the render thread and the
// scene mutex, and uploaded here, on the render thread, as each is ready: a mesh is drawn without a texture until
// it comes.
//
// From one new scene or open to the next (Forget), each file is decoded once: its texture, or why it gave none, is
// kept by its path and identity (TextureFile), so that every mesh naming it, in this import or a later one, shares
// one decode, and a file written over since (another identity) is decoded again. A texture that gives none is told
// to the user once: once per file refused, once per list of places for one found nowhere.
//
// Called on the render thread, and by a new scene on the thread that clears it, always under the renderer's lock.
class SceneTextures {
public:
    // Slot k of a mesh holds the texture of usage k + 1.
    using Slots = std::array<int, 5>;
    // A frame uploads pictures up to this many bytes (at least one picture): what a frame spends on textures stays
    // about one large picture's upload, however many were decoded meanwhile.
    static constexpr std::uint64_t kUploadBytesPerFrame = 16ull << 20;

    // The decoder's `decoded` hook also asks for the frame that uploads what one frame left.
    explicit SceneTextures(TextureDecoder::Hooks hooks = {});

    // The slots of the mesh `mesh` whose material names `paths` with `usages`, from the textures known now. A file
    // still to decode fills the mesh's slots when it is delivered. Under the scene mutex.
    Slots ForMesh(const std::string& mesh, const std::vector<std::string>& paths, const std::vector<int>& usages);
    // Uploads the pictures decoded, up to kUploadBytesPerFrame, and fills the slots of the meshes of `state` that
    // wait for them; a mesh gone since is forgotten. On the render thread, under the scene mutex.
    void Deliver(RendererState& state);
    // Forgets every file and mesh (a new scene, an open) and ends the decode under way; the textures made go at
    // the next ReleaseForgotten.
    void Forget();
    // Kills the textures of the forgotten files. On the render thread.
    void ReleaseForgotten();
    // Ends the decoder's thread, for the renderer's clean-up; what it knew is forgotten.
    void Stop();

    // The texture made from the file at `path` as it is now, 0 when there is none (yet).
    int TextureOf(const std::string& path) const;
    // Whether a mesh still waits for a texture being decoded.
    bool IsWaiting() const { return !m_Waiting.empty(); }
    TextureDecoder& Decoder() { return m_Decoder; }

private:
    // What became of one file.
    struct FileState {
        enum class Stage { Decoding, Made, Refused };
        Stage stage = Stage::Decoding;
        int texture = 0;
        std::string refusal;
    };
    // One texture of a mesh's material, as far as it is known.
    struct MeshTexture {
        TextureLook look;
        int usage = 0;
        bool settled = false;
        int texture = 0;
        bool traced = false;
    };
    struct WaitingMesh {
        std::string mesh;
        std::vector<MeshTexture> textures;
    };

    // Looks for the texture at its places in turn: settles it with its texture, or with none (told to the user);
    // leaves it unsettled while a file of it is being decoded, and asks for the decode of a file not yet known.
    void Settle(MeshTexture& texture);
    void Tell(const TextureLook& look, const TextureFile* refused);
    // Slot k holds the texture of usage k + 1; a later path with the texture of an earlier one keeps the earlier
    // usage.
    static Slots SlotsOf(std::vector<MeshTexture>& textures);

    std::function<void()> m_AskForFrame;
    TextureDecoder m_Decoder;
    // Decoded, to upload in the frames to come.
    std::deque<TextureDecoder::Done> m_Decoded;
    std::map<TextureFile, FileState> m_Files;
    std::vector<WaitingMesh> m_Waiting;
    std::set<TextureFile> m_ToldFiles;
    std::set<std::vector<std::string>> m_ToldMissing;
    std::vector<int> m_Forgotten;
};

} // namespace velk::renderer
