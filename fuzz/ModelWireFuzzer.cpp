// Bytes as the program receives them from the model reader process: its bounded decoder must refuse, with a
// reason, whatever is no whole scene, and a scene it accepts must encode back to the same bytes and be walked by
// the scene builder's bounds without trouble.

#include "FuzzSupport.h"

#include "importexport/fbx/SceneBounds.h"
#include "platform/fbx/FbxScene.h"
#include "platform/fbx/ModelWire.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Fail(const char* what)
{
    std::fprintf(stderr, "model_wire: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace fbx = velk::platform::fbx;
    fbx::FbxScene scene;
    std::string error;
    if (!fbx::ModelWire::DecodeScene(reinterpret_cast<const char*>(data), size, scene, error)) {
        if (error.empty()) {
            Fail("a refused reply has no reason");
        }
        if (scene.root != nullptr || !scene.materials.empty()) {
            Fail("a refused reply left a scene behind");
        }
        return 0;
    }
    const std::string encoded = fbx::ModelWire::EncodeScene(scene);
    fbx::FbxScene again;
    if (!fbx::ModelWire::DecodeScene(encoded.data(), encoded.size(), again, error)) {
        Fail("an accepted scene's own encoding is refused");
    }
    if (fbx::ModelWire::EncodeScene(again) != encoded) {
        Fail("an accepted scene does not encode the same twice");
    }
    velk::importexport::SceneBounds().Check(scene, error);
    return 0;
}
