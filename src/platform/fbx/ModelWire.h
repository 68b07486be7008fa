#pragma once

#include "platform/fbx/FbxScene.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace velk::platform::fbx {

// The scene a model reader hands back over its pipe, in a binary form of our own: a versioned header, then the
// settings, the materials and the node tree in pre-order, each node naming its parent by position so that no
// depth of the tree needs depth on the stack. Numbers are little-endian; arrays of numbers travel as whole blocks.
// The decoder trusts nothing it reads: every count is checked against the bytes that are left before anything
// is allocated, every index and enumeration against its range.
class ModelWire {
public:
    static constexpr std::uint32_t kVersion = 2;

    // Why bytes are no scene the caller takes: a tree past its node bound is a scene too large, not a bad reply.
    enum class DecodeFailure { None, Malformed, TooManyNodes };

    // Appends the encoded scene to `out`.
    static void EncodeScene(const FbxScene& scene, std::string& out);
    static std::string EncodeScene(const FbxScene& scene);
    // The size of the encoded scene, and the encoding written into `out`, which holds that many bytes.
    static std::size_t EncodedSize(const FbxScene& scene);
    static void EncodeScene(const FbxScene& scene, char* out);
    // False with a reason in `error`, and its kind in `failure` when given, when the bytes are no whole, valid
    // scene (at most model_frames::kMaxReply), or hold more than `maxNodes` nodes (0: any number); `scene` is
    // then left empty.
    static bool DecodeScene(const char* data, std::size_t size, FbxScene& scene, std::string& error,
        std::uint64_t maxNodes = 0, DecodeFailure* failure = nullptr);
    // The refusal of a scene of more than `maxNodes` nodes, as the reader and the scene builder word it.
    static std::string TooManyNodes(std::uint64_t maxNodes);
};

} // namespace velk::platform::fbx
