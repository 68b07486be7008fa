#pragma once

#include "platform/fbx/FbxScene.h"
#include "platform/fbx/SceneBounds.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace velk::platform::fbx {

// Reads a model file (FBX, COLLADA, OBJ) in a child process, `quenvar-model-reader`, so that whatever the file
// makes the third-party reader do (crash, recurse, allocate without end, spin) ends only that child. The child
// runs confined (ReaderConfinement.h says what it can still do), with limits on all the memory it can touch, its
// CPU time, stack and file writes, from a private temporary folder, with no descriptors but its pipes, its reply's
// memory and the model, which the program opens for it; the parent keeps a wall-clock budget and checks what comes
// back. The machinery is every confined reader's (platform/reader/ReaderClient.h); this class supplies the model
// reader's request, its frames and the decoding of its scene.
//
// A file outside the model's folder is given to its reader only where the model names it as what it is: a material
// library named in an OBJ's "mtllib" line, whose file (every link followed) is named ".mtl", a regular file of at
// most 16 MB. The program opens it once and judges what it opened; the reader is granted that very file, whatever
// the path names by then. A model that names another is refused with the file, where a link leads, and why. Each
// read says which files outside the model's folder its reader read, by the paths they resolved to.
//
// The reader is started on the first read and kept for the next file of the same folder (a reader may read only
// the files of the folder it was started for: one in another folder gets a fresh reader), so that its heap and
// Assimp are as warm as a read inside the program would be. Each file gets its own CPU budget on top of what the
// reader used before, its own wall-clock budget, and a reply checked as a fresh reader's would be. A reader that
// failed, refused its file, was stopped, ran out of time or said anything out of turn is ended, and the next file
// gets a fresh one; so does a file whose budget would pass the reader's lifetime of processor time, one whose
// reader holds a task besides its own (a thread it may not make once confined), and one whose kept reader went past
// its idle budget (reader::IdleBudget) while it waited.
class ModelReaderProcess {
public:
    struct Limits {
        // All the memory the child may touch, the memory it shares for its scene included; 0 takes a quarter of the
        // physical memory, clamped to 256..4096 MB.
        std::uint64_t memoryBytes = 0;
        // CPU seconds of the child; 0 takes 60 s and one more per MB of data the file holds (its size without holes).
        std::uint64_t cpuSeconds = 0;
        // Wall-clock milliseconds before the child is ended; 0 takes reader::frames::WallMilliseconds.
        std::uint64_t wallMilliseconds = 0;
        // What the caller would build. The reader refuses a larger scene before sending it, so that a file of a
        // million nodes or a hundred million corners never reaches the program's memory; the program checks the
        // scene it received against them again.
        SceneBounds bounds;
    };

    // Why a read gave no scene. NotAModel: the reader refused the file as no model it reads; TooLarge: the
    // scene, or what the file would make the reader take in, goes past a bound; OutsideFile: the model names a file
    // outside its folder that is not read there (no material library, or none by what it is); Unsupported: the
    // model holds what its reader does not read (a zipped entry compressed in a way it cannot inflate);
    // Cancelled: the caller or StopRunningReads ended it; ReaderFailed: the reader crashed, passed a limit, ran out
    // of time, could not start or sent no valid reply.
    enum class Failure { None, NotAModel, TooLarge, OutsideFile, Unsupported, Cancelled, ReaderFailed };
    struct Result {
        Failure failure = Failure::None;
        // The user's reason: the bound passed for TooLarge, the file outside and why for OutsideFile, else "the file
        // could not be read: ..." or the reader's own refusal, as reader::ReaderText shows a reader's words.
        std::string reason;
        // The files outside the model's folder that its reader read (material libraries the model names), by the
        // paths they resolved to, in the order it asked for them; empty when the read failed.
        std::vector<std::string> outside;
        bool Read() const { return failure == Failure::None; }
    };

    // Percent done (0..100) and what the reader is doing. Called on the calling thread while it waits, about
    // ten times a second at least, so a caller that pumps its events there keeps its interface live.
    using Progress = std::function<void(double percent, const std::string& step)>;
    // Asked as often as Progress; true ends the read, which is then refused as cancelled.
    using Cancel = std::function<bool()>;

    // Reads `path` into `scene`; a failure leaves `scene` as it was.
    static Result Read(const std::string& path, FbxScene& scene, const Limits& limits, const Progress& progress = {},
        const Cancel& cancel = {});
    // The same, false with only the reason.
    static bool Read(const std::string& path, FbxScene& scene, std::string& reason, const Progress& progress = {},
        const Cancel& cancel = {});
    static bool Read(const std::string& path, FbxScene& scene, std::string& reason, const Limits& limits,
        const Progress& progress = {}, const Cancel& cancel = {});

    // Ends every read running in this process (any thread): each is refused as cancelled. For New and for quitting.
    // A reader kept between files stays.
    static void StopRunningReads();
    // Ends the reader kept between files, and removes its folder. For quitting.
    static void EndKeptReader();

    // The reader program used from now on; empty restores the default, `quenvar-model-reader` beside the running
    // program. The kept reader ends. Tests name fake readers here.
    static void SetReaderProgram(const std::string& path);
    static std::string ReaderProgram();

    // The default limits for a file holding `fileBytes` bytes of data on this machine (its processor time scaled
    // by reader::ReaderBudget::kProcessorTimeScale).
    static Limits DefaultLimits(std::uint64_t fileBytes);
};

// Shorthand for ModelReaderProcess::StopRunningReads.
void StopRunningReads();

} // namespace velk::platform::fbx
