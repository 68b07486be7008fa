#include "platform/fbx/client/ModelReaderProcess.h"

#include "platform/fbx/ModelFrames.h"
#include "platform/fbx/ModelWire.h"
#include "platform/reader/OpenedFile.h"
#include "platform/reader/ReaderClient.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include <sys/mman.h>
#include <unistd.h>

namespace velk::platform::fbx {

namespace {

namespace frames = model_frames;
namespace wire = reader::frames;
using Failure = ModelReaderProcess::Failure;
using Result = ModelReaderProcess::Result;
using Role = reader::FrameRule::Role;

constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr std::uint64_t kMinMemory = 256 * kMiB;
constexpr std::uint64_t kMaxMemory = 4096 * kMiB;
constexpr std::uint64_t kBaseCpuSeconds = 60;
// How many files outside its folder a model's reader may be given.
constexpr std::size_t kMaxOutsideFiles = 16;
// A material library outside the model's folder is read up to this size: a larger file is no material library.
constexpr std::uint64_t kMaxOutsideLibraryBytes = 16 * 1024 * 1024;
constexpr const char* kMaxOutsideLibraryText = "16 MB";
// A line longer than a request's path names no material library a reader could be given.
constexpr std::size_t kMaxRequestPath = wire::kMaxRequest;
constexpr const char* kReasonPrefix = "the file could not be read: ";
// The share of its memory a model reader writes its scene in for the program: a scene too large for it comes on the
// pipe instead, while Assimp needs most of the reader's memory to read a large file.
constexpr std::uint64_t kReplyShare = 16;

const std::string kReplyTooLarge = std::string("its reply is larger than ") + frames::kMaxReplyText;

// The model reader's answers, each held to its bounds before anything is made for it.
const reader::FrameRule kAnswers[] = {
    { wire::kProgress, Role::Progress, sizeof(double), wire::kMaxTextFrame },
    { wire::kError, Role::Refusal, 0, wire::kMaxTextFrame },
    { wire::kTooLarge, Role::Refusal, 0, wire::kMaxTextFrame },
    { frames::kOutsideView, Role::Refusal, 0, wire::kMaxTextFrame },
    { frames::kUnsupported, Role::Refusal, 0, wire::kMaxTextFrame },
    { frames::kScene, Role::Answer, 0, frames::kMaxReply, true, kReplyTooLarge.c_str() },
    { frames::kSceneInMemory, Role::Answer, sizeof(std::uint64_t), sizeof(std::uint64_t) },
};

reader::ReaderClient& Client()
{
#ifdef VELK_MODEL_READER_BUILD_PATH
    static reader::ReaderClient client("quenvar-model-reader", VELK_MODEL_READER_BUILD_PATH);
#else
    static reader::ReaderClient client("quenvar-model-reader", std::string());
#endif
    return client;
}

Result Failed(std::string reason, Failure failure = Failure::ReaderFailed)
{
    Result result;
    result.failure = failure;
    result.reason = std::move(reason);
    return result;
}

// The reply's scene, read once into memory of its own: mapped without being cleared first, on huge pages where
// the system gives them, so that taking in a large scene costs few page faults.
struct SceneBuffer {
    char* data = nullptr;
    std::size_t size = 0;
    SceneBuffer() = default;
    SceneBuffer(const SceneBuffer&) = delete;
    SceneBuffer& operator=(const SceneBuffer&) = delete;
    ~SceneBuffer()
    {
        if (data != nullptr) {
            ::munmap(data, size);
        }
    }
    bool Allocate(std::size_t bytes)
    {
        size = std::max<std::size_t>(bytes, 1);
        void* mapped = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) {
            size = 0;
            return false;
        }
        ::madvise(mapped, size, MADV_HUGEPAGE);
        data = static_cast<char*>(mapped);
        return true;
    }
};

// The model reader's answer: its scene, on the pipe or in the memory it shares, decoded under the program's own
// checks and held to the bounds the reader was given.
class SceneReply : public reader::Reply {
public:
    SceneReply(const ModelReaderProcess::Limits& limits, FbxScene& scene)
        : m_Limits(limits)
        , m_Scene(scene)
    {
    }

    char* Room(std::uint64_t length) override { return m_Buffer.Allocate(length) ? m_Buffer.data : nullptr; }

    bool Take(char tag, const char* body, std::uint64_t length, reader::ReaderChild& child) override
    {
        const char* data = body;
        std::uint64_t size = length;
        if (tag == frames::kSceneInMemory) {
            std::memcpy(&size, body, sizeof(size));
            if (size > frames::kMaxReply) {
                m_Result = Failed(kReasonPrefix + kReplyTooLarge);
                return false;
            }
            // A copy of the program's own, which the reader cannot change under the decoder.
            data = child.CopyReply(size);
            if (data == nullptr) {
                m_Result = Failed(kReasonPrefix + std::string("its reply could not be read"));
                return false;
            }
        }
        FbxScene decoded;
        std::string error;
        ModelWire::DecodeFailure failure = ModelWire::DecodeFailure::None;
        if (!ModelWire::DecodeScene(
                data, static_cast<std::size_t>(size), decoded, error, m_Limits.bounds.maxNodes, &failure)) {
            m_Result = failure == ModelWire::DecodeFailure::TooManyNodes
                ? Failed(error, Failure::TooLarge)
                : Failed(kReasonPrefix + std::string("its reply was not understood (") + error + ")");
            return false;
        }
        if (!m_Limits.bounds.Check(decoded, error)) {
            m_Result = Failed(error, Failure::TooLarge);
            return false;
        }
        m_Scene = std::move(decoded);
        return true;
    }

    // Why the answer was not taken.
    const Result& Refusal() const { return m_Result; }

private:
    const ModelReaderProcess::Limits& m_Limits;
    FbxScene& m_Scene;
    SceneBuffer m_Buffer;
    Result m_Result;
};

// The lower-case suffix of the last name of `path`, after its last dot; empty when it has none.
std::string Suffix(const std::string& path)
{
    const std::size_t dot = path.find_last_of("./");
    std::string suffix = dot != std::string::npos && path[dot] == '.' ? path.substr(dot + 1) : std::string();
    std::transform(suffix.begin(), suffix.end(), suffix.begin(), [](unsigned char c) { return std::tolower(c); });
    return suffix;
}

// Why the file outside the model's folder that the model names as its material library is not read; empty when it
// is one. It is judged as it was opened, every link followed: a regular file, named as material libraries are
// (".mtl"), of a material library's size.
std::string RefusedLibrary(const reader::OpenedFile& file)
{
    const std::string named = "it names " + file.Named() + " as its material library, outside the model's folder";
    if (!file.IsOpen()) {
        return named + ", which cannot be read: " + file.Reason();
    }
    if (Suffix(file.Resolved().empty() ? file.Path() : file.Resolved()) != "mtl") {
        return named + ", where only a file named .mtl is read";
    }
    if (file.Size() > kMaxOutsideLibraryBytes) {
        return named + ", which is larger than " + kMaxOutsideLibraryText + ": no material library is";
    }
    return std::string();
}

// Whether the OBJ model open as `model`, at the absolute `path`, names `wanted` as a material library, as its
// reader's Assimp makes that name a path (the model's folder, a slash, the rest of the "mtllib" line): the one
// kind of file outside its folder a model's reader may be given.
bool NamesMaterialLibrary(int model, const std::string& path, const std::string& wanted)
{
    const std::string folder = path.substr(0, path.find_last_of('/') + 1);
    if (wanted.compare(0, folder.size(), folder) != 0) {
        return false;
    }
    const std::string name = wanted.substr(folder.size());
    const std::string keyword = "mtllib";
    std::string line;
    char chunk[64 * 1024];
    off_t at = 0;
    const auto names = [&name, &keyword](const std::string& text) {
        std::size_t i = text.find_first_not_of(" \t");
        if (i == std::string::npos || text.compare(i, keyword.size(), keyword) != 0) {
            return false;
        }
        i += keyword.size();
        const std::size_t start = text.find_first_not_of(" \t", i);
        if (start == i || start == std::string::npos) {
            return false;
        }
        const std::size_t end = text.find_last_not_of(" \t\r\f");
        return end != std::string::npos && text.compare(start, end + 1 - start, name) == 0;
    };
    for (;;) {
        const ssize_t got = ::pread(model, chunk, sizeof(chunk), at);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return names(line);
        }
        at += got;
        for (ssize_t i = 0; i < got; ++i) {
            if (chunk[i] != '\n') {
                // A material library's line is short: a longer one is something else, and is not kept whole.
                if (line.size() < kMaxRequestPath) {
                    line += chunk[i];
                }
                continue;
            }
            if (names(line)) {
                return true;
            }
            line.clear();
        }
    }
}

// What the reader of the model at the absolute `path` may read: the folder the path names it in, and the one it
// really lies in when a link leads elsewhere, each with everything beneath it.
reader::ReaderView ViewOf(const std::string& path)
{
    reader::ReaderView view;
    const std::filesystem::path named(path);
    view.folders.push_back(named.parent_path().lexically_normal().string());
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(named, error);
    if (!error && real.parent_path().string() != view.folders.front()) {
        view.folders.push_back(real.parent_path().string());
    }
    return view;
}

// The request: the bounds the scene must keep, then the model's path; the model itself travels open with it.
std::string Request(const std::string& path, const SceneBounds& bounds)
{
    std::string body;
    for (const std::uint64_t bound :
        { bounds.maxNodes, bounds.maxJoints, bounds.maxDepth, bounds.maxCorners, bounds.maxSkinWeights }) {
        wire::Append(body, bound);
    }
    return wire::Frame(frames::kRequest, body + path);
}

// One read of the model by a reader that may read `view`; `wanted` gets the file outside that view the reader said
// the model needs, if it said so.
Result ReadOnce(const std::string& path, const reader::OpenedFile& model, const reader::ReaderView& view,
    const ModelReaderProcess::Limits& limits, const ModelReaderProcess::Progress& progress,
    const ModelReaderProcess::Cancel& cancel, FbxScene& scene, std::string& wanted)
{
    if (path.size() + frames::kRequestBounds > wire::kMaxRequest) {
        return Failed(kReasonPrefix + std::string("its path is too long"), Failure::NotAModel);
    }
    reader::Conversation::Setup setup;
    setup.view = view;
    setup.budget.memoryBytes = limits.memoryBytes;
    setup.budget.replyBytes = reader::ReaderBudget::ReplyBytes(limits.memoryBytes, frames::kMaxReply, kReplyShare);
    setup.budget.cpuSeconds = limits.cpuSeconds;
    setup.budget.wallMilliseconds = limits.wallMilliseconds;
    setup.request = Request(path, limits.bounds);
    setup.descriptor = model.Descriptor();
    setup.rules = kAnswers;
    setup.ruleCount = sizeof(kAnswers) / sizeof(kAnswers[0]);
    setup.progress = progress;
    setup.cancel = cancel;
    SceneReply reply(limits, scene);
    const reader::Outcome outcome = Client().Converse(setup, reply);
    using End = reader::Outcome::End;
    switch (outcome.end) {
    case End::Answered:
        return Result();
    case End::NotTaken:
        return reply.Refusal();
    case End::Cancelled:
        return Failed(kReasonPrefix + outcome.text, Failure::Cancelled);
    case End::Failed:
        return Failed(kReasonPrefix + outcome.text);
    case End::Refused:
        break;
    }
    switch (outcome.tag) {
    case wire::kTooLarge:
        return Failed(outcome.text, Failure::TooLarge);
    case frames::kUnsupported:
        return Failed(outcome.text, Failure::Unsupported);
    case frames::kOutsideView:
        wanted = outcome.words;
        return Failed("it names " + outcome.text + ", outside the model's folder, which its reader may not read",
            Failure::OutsideFile);
    default:
        return Failed(outcome.text, Failure::NotAModel);
    }
}

} // namespace

ModelReaderProcess::Limits ModelReaderProcess::DefaultLimits(std::uint64_t fileBytes)
{
    Limits limits;
#ifndef VELK_MODEL_READER_NO_DEFAULT_ADDRESS_LIMIT
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    const std::uint64_t physical
        = pages > 0 && pageSize > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize) : 0;
    limits.memoryBytes = std::clamp(physical / 4, kMinMemory, kMaxMemory);
#endif
    limits.cpuSeconds = (kBaseCpuSeconds + fileBytes / kMiB) * reader::ReaderBudget::kProcessorTimeScale;
    limits.wallMilliseconds = wire::WallMilliseconds(limits.cpuSeconds);
    return limits;
}

bool ModelReaderProcess::Read(
    const std::string& path, FbxScene& scene, std::string& reason, const Progress& progress, const Cancel& cancel)
{
    return Read(path, scene, reason, Limits(), progress, cancel);
}

bool ModelReaderProcess::Read(const std::string& path, FbxScene& scene, std::string& reason, const Limits& limits,
    const Progress& progress, const Cancel& cancel)
{
    Result result = Read(path, scene, limits, progress, cancel);
    reason = std::move(result.reason);
    return result.Read();
}

ModelReaderProcess::Result ModelReaderProcess::Read(
    const std::string& path, FbxScene& scene, const Limits& limits, const Progress& progress, const Cancel& cancel)
{
    std::error_code error;
    const std::string absolute = std::filesystem::absolute(path, error).string();
    // The model, opened once by the program for the reader, which reads the very file that was checked, whatever
    // the path names by then.
    const reader::OpenedFile model(absolute);
    if (!model.IsOpen()) {
        return Failed(model.Reason(), Failure::NotAModel);
    }
    const Limits defaults = DefaultLimits(reader::OpenedFile::HeldBytes(model.Descriptor()));
    Limits chosen = limits;
    chosen.memoryBytes = limits.memoryBytes > 0 ? limits.memoryBytes : defaults.memoryBytes;
    chosen.cpuSeconds = limits.cpuSeconds > 0 ? limits.cpuSeconds : defaults.cpuSeconds;
    chosen.wallMilliseconds
        = limits.wallMilliseconds > 0 ? limits.wallMilliseconds : wire::WallMilliseconds(chosen.cpuSeconds);
    reader::ReaderView view = ViewOf(absolute);
    for (;;) {
        std::string wanted;
        Result result = ReadOnce(absolute, model, view, chosen, progress, cancel, scene, wanted);
        if (wanted.empty()) {
            if (result.Read()) {
                for (const std::shared_ptr<const reader::OpenedFile>& file : view.files) {
                    result.outside.push_back(file->Resolved().empty() ? file->Path() : file->Resolved());
                }
            }
            return result;
        }
        // A material library the model names outside its folder: a reader that may read it too reads the model
        // again. Only what the model itself names as a material library, and what is one, is given, and only so
        // many.
        if (view.files.size() >= kMaxOutsideFiles || !NamesMaterialLibrary(model.Descriptor(), absolute, wanted)) {
            return result;
        }
        auto library = std::make_shared<const reader::OpenedFile>(wanted, reader::OpenedFile::Purpose::Granting);
        const std::string refused = RefusedLibrary(*library);
        if (!refused.empty()) {
            return Failed(refused, Failure::OutsideFile);
        }
        // A reader that was given the very file and asks for it again reads something else under its name.
        const bool given = std::any_of(view.files.begin(), view.files.end(),
            [&library](const std::shared_ptr<const reader::OpenedFile>& file) { return file->SameFile(*library); });
        if (given) {
            return result;
        }
        view.files.push_back(std::move(library));
    }
}

void ModelReaderProcess::StopRunningReads()
{
    Client().StopRunning();
}

void ModelReaderProcess::SetReaderProgram(const std::string& path)
{
    Client().SetProgram(path);
}

void ModelReaderProcess::EndKeptReader()
{
    Client().EndKept();
}

std::string ModelReaderProcess::ReaderProgram()
{
    return Client().Program();
}

void StopRunningReads()
{
    ModelReaderProcess::StopRunningReads();
}

} // namespace velk::platform::fbx
