// quenvar-model-reader: reads the FBX, COLLADA and OBJ files its input asks for, one after another, and writes what
// the program's scene builder needs on its standard output (see ModelFrames.h). It is started by ModelReaderProcess
// with limits on its memory, CPU time and stack, and confines itself before it reads any request, to the files its
// command line names (ReaderConfinement.h): whatever a file makes the third-party reader do ends only this process
// and reaches only what it may read. Kept between files, its heap and Assimp stay warm as they would inside the
// program.

#include "platform/fbx/FbxImporter.h"
#include "platform/fbx/ModelFrames.h"
#include "platform/fbx/ModelWire.h"
#include "platform/fbx/SceneBounds.h"
#include "platform/reader/side/ReaderSide.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

namespace fbx = velk::platform::fbx;
namespace frames = fbx::model_frames;
namespace wire = velk::platform::reader::frames;
using velk::platform::reader::ReaderSide;

const char* const kReader = "the model reader";

// Where the reader's progress stands once the scene is read and its sending begins.
constexpr double kSendingPercent = 90.0;

// Reads one file and sends its scene; ends the process instead when the file is refused. A failed allocation
// never comes back as an error here: the new handler ends the process first, with the status that says so.
void Answer(const std::string& request, const ReaderSide::GivenFile& model)
{
    // The bounds of the request, then the file's path.
    fbx::SceneBounds bounds;
    std::uint64_t* const fields[]
        = { &bounds.maxNodes, &bounds.maxJoints, &bounds.maxDepth, &bounds.maxCorners, &bounds.maxSkinWeights };
    static_assert(sizeof(fields) / sizeof(fields[0]) * sizeof(std::uint64_t) == frames::kRequestBounds);
    for (std::size_t i = 0; i < sizeof(fields) / sizeof(fields[0]); ++i) {
        std::memcpy(fields[i], request.data() + i * sizeof(std::uint64_t), sizeof(std::uint64_t));
    }
    const std::string path = request.substr(frames::kRequestBounds);
    ReaderSide::WriteText(wire::kProgress, "Reading", 0.0);
    fbx::FbxScene scene;
    std::string error;
    fbx::FbxImporter::Failure failure = fbx::FbxImporter::Failure::None;
    // Assimp's read up to the scene's sending.
    const fbx::FbxImporter::ReadProgress progress
        = [](double share) { ReaderSide::WriteText(wire::kProgress, "Reading", share * kSendingPercent); };
    const bool read = model.Get() >= 0 ? fbx::FbxImporter::Import(model.Get(), path, scene, error, &failure, progress)
                                       : fbx::FbxImporter::Import(path, scene, error, &failure, progress);
    if (!read) {
        const char tag = failure == fbx::FbxImporter::Failure::TooLarge ? wire::kTooLarge
            : failure == fbx::FbxImporter::Failure::OutsideView         ? frames::kOutsideView
            : failure == fbx::FbxImporter::Failure::Unsupported         ? frames::kUnsupported
                                                                        : wire::kError;
        ReaderSide::Refuse(tag, error);
    }
    // Every bound of the program's scene builder: a larger scene is refused here rather than sent whole.
    if (!bounds.Check(scene, error)) {
        ReaderSide::Refuse(wire::kTooLarge, error);
    }
    ReaderSide::WriteText(wire::kProgress, "Sending", kSendingPercent);
    const std::uint64_t size = fbx::ModelWire::EncodedSize(scene);
    if (size > frames::kMaxReply) {
        ReaderSide::Refuse(wire::kTooLarge, std::string("its scene is larger than ") + frames::kMaxReplyText);
    }
    if (char* shared = ReaderSide::SharedReply(size)) {
        fbx::ModelWire::EncodeScene(scene, shared);
        std::string frame(wire::kHeaderSize, '\0');
        frame.append(reinterpret_cast<const char*>(&size), sizeof(size));
        ReaderSide::Send(frames::kSceneInMemory, frame);
        return;
    }
    std::string body(wire::kHeaderSize, '\0');
    fbx::ModelWire::EncodeScene(scene, body);
    ReaderSide::Send(frames::kScene, body);
    // The scene's tree is freed here, while the program decodes the reply.
}

} // namespace

int main(int argc, char** argv)
{
    // Before any request: whatever a file makes Assimp do, it reads only its view and starts nothing.
    int status = 0;
    if (!ReaderSide::Start(argc, argv, kReader, status)) {
        return status;
    }
    return ReaderSide::Serve(kReader, frames::kRequest, frames::kRequestBounds, false, &Answer);
}
