#include "platform/fbx/client/ModelReaderProcess.h"

#include "platform/fbx/ModelWire.h"
#include "platform/fbx/ReaderFrames.h"
#include "platform/fbx/client/ReaderChild.h"

#include "common/RegularFile.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velk::platform::fbx {

namespace {

namespace frames = reader_frames;
using Clock = std::chrono::steady_clock;
using Failure = ModelReaderProcess::Failure;
using Result = ModelReaderProcess::Result;

constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr std::uint64_t kMinMemory = 256 * kMiB;
constexpr std::uint64_t kMaxMemory = 4096 * kMiB;
// How many files outside its folder a model's reader may be given.
constexpr std::size_t kMaxOutsideFiles = 16;
// A material library outside the model's folder is read up to this size: a larger file is no material library.
constexpr std::uint64_t kMaxOutsideLibraryBytes = 16 * 1024 * 1024;
constexpr const char* kMaxOutsideLibraryText = "16 MB";
// A line longer than a request's path names no material library a reader could be given.
constexpr std::size_t kMaxRequestPath = frames::kMaxRequest;
// How many regions of data and holes a file's held bytes are counted over, one by one.
constexpr int kMaxDataRegions = 4096;
// How often the caller hears from a running read, whatever the child does.
constexpr int kPollMilliseconds = 50;
constexpr const char* kReasonPrefix = "the file could not be read: ";

// Reads started before the latest StopRunningReads end.
std::atomic<std::uint64_t> gStopGeneration { 0 };

std::mutex gProgramMutex;
std::string gProgram;

std::string OwnFolder()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : self.parent_path().string();
}

std::string DefaultProgram()
{
    const std::string beside = OwnFolder() + "/quenvar-model-reader";
    if (::access(beside.c_str(), X_OK) == 0) {
        return beside;
    }
#ifdef VELK_MODEL_READER_BUILD_PATH
    return VELK_MODEL_READER_BUILD_PATH;
#else
    return beside;
#endif
}

std::string Megabytes(std::uint64_t bytes)
{
    return std::to_string(bytes / kMiB) + " MB";
}

std::string Seconds(std::uint64_t milliseconds)
{
    return std::to_string((milliseconds + 999) / 1000) + " s";
}

std::string SignalName(int signal)
{
    return "signal " + std::to_string(signal);
}

Result Failed(std::string reason, Failure failure = Failure::ReaderFailed)
{
    Result result;
    result.failure = failure;
    result.reason = std::move(reason);
    return result;
}

const std::string kReplyTooLarge = std::string("its reply is larger than ") + frames::kMaxReplyText;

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

// The reader kept between files, idle; a read takes it out while it reads and puts it back when it answered well.
std::mutex gKeptMutex;
std::unique_ptr<ReaderChild> gKept;

// The kept reader if it was started as `program` with `view` under `memoryBytes`; any other is ended.
std::unique_ptr<ReaderChild> TakeKept(
    const std::string& program, const ReaderConfinement::View& view, std::uint64_t memoryBytes)
{
    std::unique_ptr<ReaderChild> kept;
    {
        std::lock_guard<std::mutex> lock(gKeptMutex);
        kept = std::move(gKept);
    }
    if (kept != nullptr && !kept->Serves(program, view, memoryBytes)) {
        kept.reset();
    }
    return kept;
}

// Keeps `child` for the next file, unless another read already put one back.
void Keep(std::unique_ptr<ReaderChild> child)
{
    {
        std::lock_guard<std::mutex> lock(gKeptMutex);
        if (gKept == nullptr) {
            gKept = std::move(child);
        }
    }
    // One not kept ends here, outside the lock: ending waits for the process.
}

// The model, opened once by the program for the reader, which reads the very file that was checked, whatever
// the path names by then.
struct ModelFile {
    int descriptor = -1;
    // Why it cannot be read, in the words the reader gives, when `descriptor` is -1.
    std::string reason;
    std::uint64_t heldBytes = 0;

    explicit ModelFile(const std::string& path)
    {
        const common::FileCheck check = common::CheckRegularFile(path);
        if (check.NamesNoFile()) {
            reason = check.reason;
            return;
        }
        descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        struct stat info { };
        if (descriptor < 0 || ::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
            Close();
            reason = "the file cannot be opened";
            return;
        }
        heldBytes = ModelReaderProcess::HeldBytes(descriptor);
    }
    ~ModelFile() { Close(); }
    ModelFile(const ModelFile&) = delete;
    ModelFile& operator=(const ModelFile&) = delete;

    void Close()
    {
        if (descriptor >= 0) {
            ::close(descriptor);
            descriptor = -1;
        }
    }
};

std::string OutsideTheFolder(const std::string& file)
{
    return "it names " + file + ", outside the model's folder, which its reader may not read";
}

// Why the file outside the model's folder that the model names as its material library is not read; empty when it
// is one: a regular file, named as material libraries are (".mtl"), of a material library's size.
std::string RefusedLibrary(const std::string& file)
{
    const std::string named = "it names " + file + " as its material library, outside the model's folder";
    const std::size_t dot = file.find_last_of("./");
    std::string suffix = dot != std::string::npos && file[dot] == '.' ? file.substr(dot + 1) : std::string();
    std::transform(suffix.begin(), suffix.end(), suffix.begin(), [](unsigned char c) { return std::tolower(c); });
    if (suffix != "mtl") {
        return named + ", where only a file named .mtl is read";
    }
    const common::FileCheck check = common::CheckRegularFile(file);
    struct stat info { };
    if (!check.IsRegular() || ::stat(file.c_str(), &info) != 0) {
        return named + ", which cannot be read: " + (check.reason.empty() ? "the file cannot be opened" : check.reason);
    }
    if (static_cast<std::uint64_t>(info.st_size) > kMaxOutsideLibraryBytes) {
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
ReaderConfinement::View ViewOf(const std::string& path)
{
    ReaderConfinement::View view;
    const std::filesystem::path named(path);
    view.folders.push_back(named.parent_path().lexically_normal().string());
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(named, error);
    if (!error && real.parent_path().string() != view.folders.front()) {
        view.folders.push_back(real.parent_path().string());
    }
    return view;
}

class ChildRead {
public:
    // Reads the file at the absolute `path`, open for reading as `model`, by a reader that may read `view`.
    ChildRead(const std::string& path, int model, const ReaderConfinement::View& view,
        const ModelReaderProcess::Limits& limits, const ModelReaderProcess::Progress& progress,
        const ModelReaderProcess::Cancel& cancel)
        : m_Path(path)
        , m_Model(model)
        , m_View(view)
        , m_Limits(limits)
        , m_Progress(progress)
        , m_Cancel(cancel)
        , m_Generation(gStopGeneration.load())
    {
    }

    Result Run(FbxScene& scene)
    {
        const std::string program = ModelReaderProcess::ReaderProgram();
        if (::access(program.c_str(), X_OK) != 0) {
            return Failed(kReasonPrefix + std::string("its reader is missing (") + program + ")");
        }
        Result result;
        if (!HandOver(program, result.reason)) {
            result.failure = Failure::ReaderFailed;
            return result;
        }
        const bool received = Receive();
        if (received && Answered()) {
            // A reader whose answer was a whole scene takes the next file; any other ends with this read.
            result = Decode(scene);
            if (result.Read()) {
                m_Child->ForgetLargeReply();
                Keep(std::move(m_Child));
            }
            return result;
        }
        Finish();
        result = Judge(received, scene);
        if (result.failure == Failure::NotAModel && m_ErrorOutside) {
            m_Outside = m_Error;
        }
        return result;
    }

    // The file outside its view the reader said the model needs; empty when it said none.
    const std::string& Outside() const { return m_Outside; }

private:
    // Gives the file to the kept reader, or to a fresh one when none is kept, the kept one has gone or is spent,
    // or it does not take the request.
    bool HandOver(const std::string& program, std::string& reason)
    {
        m_Child = TakeKept(program, m_View, m_Limits.memoryBytes);
        if (m_Child != nullptr && m_Child->Idle() && m_Child->ArmCpu(m_Limits.cpuSeconds)) {
            m_Started = Clock::now();
            if (m_Child->Request(m_Path, m_Model, m_Limits.bounds)) {
                return true;
            }
        }
        m_Child = ReaderChild::Start(program, m_View, m_Limits.memoryBytes, m_Limits.cpuSeconds, reason);
        if (m_Child == nullptr) {
            return false;
        }
        m_Started = Clock::now();
        // A fresh reader that cannot take its request has ended already: its end says why.
        m_Child->Request(m_Path, m_Model, m_Limits.bounds);
        return true;
    }

    bool Answered() const { return m_SceneAt != std::string::npos && m_SceneFilled == m_SceneSize; }

    // Takes the child's frames until its output ends, it is ended, or its reply is no reader's.
    bool Receive()
    {
        const auto deadline = m_Started + std::chrono::milliseconds(m_Limits.wallMilliseconds);
        std::size_t parsed = 0;
        for (;;) {
            if (Stopped()) {
                m_Cancelled = true;
                Kill();
                return false;
            }
            if (Clock::now() >= deadline) {
                m_TimedOut = true;
                Kill();
                return false;
            }
            Report();
            // The error output is read as it comes, so that a reader that writes much there is never held by it.
            pollfd fds[2] = { { m_Child->Output(), POLLIN, 0 }, { m_Child->Errors(), POLLIN, 0 } };
            int ready = ::poll(fds, 2, kPollMilliseconds);
            if (ready > 0 && fds[1].revents != 0) {
                m_Child->ForwardErrors();
                ready = fds[0].revents != 0 ? ready : 0;
            }
            if (ready < 0 && errno != EINTR) {
                m_Garbled = "its reply could not be read";
                Kill();
                return false;
            }
            if (ready <= 0) {
                // A reader that has ended ends what it started, which could otherwise hold its output open.
                m_Child->Reap();
                continue;
            }
            // The scene's bytes go straight into the buffer made for them; the short frames before it, and
            // anything that would follow it, through the small one.
            const bool intoScene = m_Scene.data != nullptr && m_SceneFilled < m_SceneSize;
            char chunk[64 * 1024];
            char* target = intoScene ? m_Scene.data + m_SceneFilled : chunk;
            const std::size_t want
                = intoScene ? std::min<std::size_t>(m_SceneSize - m_SceneFilled, 16u << 20) : sizeof(chunk);
            const ssize_t got = ::read(m_Child->Output(), target, want);
            if (got > 0 && intoScene) {
                m_SceneFilled += static_cast<std::size_t>(got);
                if (Answered()) {
                    return true;
                }
                continue;
            }
            if (got > 0) {
                m_Buffer.append(chunk, static_cast<std::size_t>(got));
            }
            if (got == 0) {
                return true;
            }
            if (got < 0) {
                if (errno == EINTR || errno == EAGAIN) {
                    continue;
                }
                m_Garbled = "its reply could not be read";
                Kill();
                return false;
            }
            if (!ParseFrames(parsed)) {
                Kill();
                return false;
            }
            // Only an incomplete frame stays: a reader that talks without end does not grow the program.
            m_Buffer.erase(0, parsed);
            parsed = 0;
            if (Answered()) {
                if (!m_Buffer.empty()) {
                    m_Garbled = "its reply went on after its end";
                    Kill();
                    return false;
                }
                return true;
            }
        }
    }

    // Walks the whole frames received so far; false when one is no reader's.
    bool ParseFrames(std::size_t& at)
    {
        while (m_Buffer.size() - at >= frames::kHeaderSize) {
            const char tag = m_Buffer[at];
            std::uint64_t length = 0;
            std::memcpy(&length, &m_Buffer[at + 1], sizeof(length));
            const bool refusal = tag == frames::kError || tag == frames::kTooLarge || tag == frames::kOutsideView;
            const bool text = tag == frames::kProgress || refusal;
            const bool inMemory = tag == frames::kSceneInMemory;
            if (!text && !inMemory && tag != frames::kScene) {
                m_Garbled = "its reply was not understood";
                return false;
            }
            if (m_SceneAt != std::string::npos || m_ErrorSeen) {
                m_Garbled = "its reply went on after its end";
                return false;
            }
            if (inMemory && length != sizeof(std::uint64_t)) {
                m_Garbled = "its reply was not understood";
                return false;
            }
            if ((text && length > frames::kMaxTextFrame) || (!text && length > frames::kMaxReply)) {
                m_Garbled = text ? "its reply was not understood" : kReplyTooLarge;
                return false;
            }
            if (tag == frames::kScene) {
                // The scene gets a buffer of its own, of the announced size, which the rest of it is read into.
                m_SceneSize = static_cast<std::size_t>(length);
                if (!m_Scene.Allocate(m_SceneSize)) {
                    m_Garbled = "its reply is larger than the memory the program can take for it";
                    return false;
                }
                m_SceneAt = 0;
                at += frames::kHeaderSize;
                m_SceneFilled = std::min(m_SceneSize, m_Buffer.size() - at);
                std::memcpy(m_Scene.data, m_Buffer.data() + at, m_SceneFilled);
                m_SceneData = m_Scene.data;
                at += m_SceneFilled;
                continue;
            }
            const std::size_t end = at + frames::kHeaderSize + static_cast<std::size_t>(length);
            if (m_Buffer.size() < end) {
                return true;
            }
            const char* body = &m_Buffer[at + frames::kHeaderSize];
            if (inMemory) {
                std::uint64_t size = 0;
                std::memcpy(&size, body, sizeof(size));
                if (size > frames::kMaxReply) {
                    m_Garbled = kReplyTooLarge;
                    return false;
                }
                m_SceneData = m_Child->CopyReply(size);
                if (m_SceneData == nullptr) {
                    m_Garbled = "its reply could not be read";
                    return false;
                }
                m_SceneAt = 0;
                m_SceneSize = m_SceneFilled = static_cast<std::size_t>(size);
            } else if (tag == frames::kProgress) {
                if (length < sizeof(double)) {
                    m_Garbled = "its reply was not understood";
                    return false;
                }
                double percent = 0.0;
                std::memcpy(&percent, body, sizeof(percent));
                m_Percent = std::isfinite(percent) ? std::clamp(percent, 0.0, 100.0) : m_Percent;
                m_Step.assign(body + sizeof(double), length - sizeof(double));
            } else {
                m_ErrorSeen = true;
                m_ErrorTooLarge = tag == frames::kTooLarge;
                m_ErrorOutside = tag == frames::kOutsideView;
                m_Error.assign(body, length);
            }
            at = end;
        }
        return true;
    }

    // At most once a poll period: a caller that repaints there must not slow the transfer.
    void Report()
    {
        const auto now = Clock::now();
        if (m_Progress && now - m_LastReport >= std::chrono::milliseconds(kPollMilliseconds)) {
            m_LastReport = now;
            m_Progress(m_Percent, m_Step);
        }
    }

    bool Stopped() const { return (m_Cancel && m_Cancel()) || gStopGeneration.load() != m_Generation; }

    void Kill()
    {
        if (!m_Child->Reaped()) {
            m_KilledByUs = true;
            m_Child->Kill();
        }
    }

    // Waits for the child's end; a child that closed its output but lingers is still held to the budget.
    void Finish()
    {
        m_Child->CloseInput();
        m_Child->CloseOutput();
        const auto deadline = m_Started + std::chrono::milliseconds(m_Limits.wallMilliseconds);
        while (!m_Child->Reap()) {
            if (!m_Cancelled && !m_TimedOut) {
                if (Stopped()) {
                    m_Cancelled = true;
                    Kill();
                } else if (Clock::now() >= deadline) {
                    m_TimedOut = true;
                    Kill();
                }
            }
            Report();
            m_Child->ForwardErrors();
            ::poll(nullptr, 0, 5);
        }
    }

    Result Judge(bool received, FbxScene& scene) const
    {
        if (m_Cancelled) {
            return Failed(kReasonPrefix + std::string("its read was cancelled"), Failure::Cancelled);
        }
        if (m_TimedOut) {
            return Failed(
                kReasonPrefix + std::string("its reader took longer than ") + Seconds(m_Limits.wallMilliseconds));
        }
        if (!m_Garbled.empty()) {
            return Failed(kReasonPrefix + m_Garbled);
        }
        const int status = m_Child->Status();
        if (WIFSIGNALED(status)) {
            const int signal = WTERMSIG(status);
            if (signal == SIGXCPU || (signal == SIGKILL && CpuSpent())) {
                return Failed(kReasonPrefix + std::string("its reader used more than ")
                    + std::to_string(m_Limits.cpuSeconds) + " s of processor time");
            }
            return Failed(kReasonPrefix + std::string("its reader stopped (") + SignalName(signal) + ")");
        }
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (code == frames::kExitOutOfMemory) {
            return Failed(kReasonPrefix + std::string("its reader used more than ") + Megabytes(m_Limits.memoryBytes));
        }
        if (code == frames::kExitCouldNotStart && !received) {
            return Failed(kReasonPrefix + std::string("its reader could not start"));
        }
        if (m_ErrorSeen && code != 0 && m_ErrorOutside) {
            return Failed(OutsideTheFolder(m_Error), Failure::NotAModel);
        }
        if (m_ErrorSeen && code != 0) {
            // The reader's own refusal of the file, worded as the in-process reader words it.
            return Failed(m_Error, m_ErrorTooLarge ? Failure::TooLarge : Failure::NotAModel);
        }
        if (code != 0 || !Answered()) {
            return Failed(kReasonPrefix + std::string("its reader's reply was cut short (exit status ")
                + std::to_string(code) + ")");
        }
        return Decode(scene);
    }

    // The reply's scene, decoded under the program's own checks, and held to the bounds the reader was given.
    Result Decode(FbxScene& scene) const
    {
        FbxScene decoded;
        std::string error;
        ModelWire::DecodeFailure failure = ModelWire::DecodeFailure::None;
        if (!ModelWire::DecodeScene(m_SceneData, m_SceneSize, decoded, error, m_Limits.bounds.maxNodes, &failure)) {
            if (failure == ModelWire::DecodeFailure::TooManyNodes) {
                return Failed(error, Failure::TooLarge);
            }
            return Failed(kReasonPrefix + std::string("its reply was not understood (") + error + ")");
        }
        if (!m_Limits.bounds.Check(decoded, error)) {
            return Failed(error, Failure::TooLarge);
        }
        scene = std::move(decoded);
        return {};
    }

    bool CpuSpent() const
    {
        // A reader killed at its hard CPU limit: the kernel's SIGKILL, not ours, after the time it was given.
        const rusage& usage = m_Child->Usage();
        const long long used = static_cast<long long>(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec;
        return !m_KilledByUs && used >= static_cast<long long>(m_Child->CpuSoftLimit());
    }

    const std::string m_Path;
    const int m_Model;
    const ReaderConfinement::View m_View;
    const ModelReaderProcess::Limits m_Limits;
    const ModelReaderProcess::Progress& m_Progress;
    const ModelReaderProcess::Cancel& m_Cancel;
    const std::uint64_t m_Generation;
    std::unique_ptr<ReaderChild> m_Child;
    bool m_Cancelled = false;
    bool m_TimedOut = false;
    bool m_KilledByUs = false;
    Clock::time_point m_Started;
    Clock::time_point m_LastReport;
    std::string m_Buffer;
    SceneBuffer m_Scene;
    // The scene's bytes: in m_Scene, or the copy the child made of the memory it shares with the reader.
    const char* m_SceneData = nullptr;
    std::size_t m_SceneAt = std::string::npos;
    std::size_t m_SceneSize = 0;
    std::size_t m_SceneFilled = 0;
    bool m_ErrorSeen = false;
    bool m_ErrorTooLarge = false;
    bool m_ErrorOutside = false;
    std::string m_Outside;
    std::string m_Error;
    std::string m_Garbled;
    double m_Percent = 0.0;
    std::string m_Step;
};

} // namespace

std::uint64_t ModelReaderProcess::HeldBytes(int descriptor)
{
    struct stat info { };
    if (::fstat(descriptor, &info) != 0 || info.st_size <= 0) {
        return 0;
    }
    const off_t size = info.st_size;
    std::uint64_t data = 0;
    off_t at = 0;
    for (int region = 0; region < kMaxDataRegions && at < size; ++region) {
        const off_t start = ::lseek(descriptor, at, SEEK_DATA);
        if (start < 0 && errno == ENXIO) {
            at = size;
            break;
        }
        // A file system that cannot tell data from holes: all of it.
        const off_t end = start < 0 ? -1 : ::lseek(descriptor, start, SEEK_HOLE);
        if (end < start) {
            data = static_cast<std::uint64_t>(size);
            at = size;
            break;
        }
        data += static_cast<std::uint64_t>(end - start);
        at = end;
    }
    ::lseek(descriptor, 0, SEEK_SET);
    if (at < size) {
        // Past the regions looked at, what the file system allocated for the file and they did not hold.
        const std::uint64_t allocated = static_cast<std::uint64_t>(info.st_blocks) * 512;
        data += std::min(static_cast<std::uint64_t>(size - at), allocated > data ? allocated - data : 0);
    }
    return std::min(data, static_cast<std::uint64_t>(size));
}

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
    limits.cpuSeconds = (60 + fileBytes / kMiB) * kProcessorTimeScale;
    limits.wallMilliseconds = frames::WallMilliseconds(limits.cpuSeconds);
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
    const ModelFile model(absolute);
    if (model.descriptor < 0) {
        return Failed(model.reason, Failure::NotAModel);
    }
    const Limits defaults = DefaultLimits(model.heldBytes);
    Limits chosen = limits;
    chosen.memoryBytes = limits.memoryBytes > 0 ? limits.memoryBytes : defaults.memoryBytes;
    chosen.cpuSeconds = limits.cpuSeconds > 0 ? limits.cpuSeconds : defaults.cpuSeconds;
    chosen.wallMilliseconds
        = limits.wallMilliseconds > 0 ? limits.wallMilliseconds : frames::WallMilliseconds(chosen.cpuSeconds);
    ReaderConfinement::View view = ViewOf(absolute);
    for (;;) {
        ChildRead read(absolute, model.descriptor, view, chosen, progress, cancel);
        Result result = read.Run(scene);
        // A material library the model names outside its folder: a reader that may read it too reads the model
        // again. Only what the model itself names as a material library, and what is one, is given, and only so
        // many.
        const std::string& wanted = read.Outside();
        if (wanted.empty()) {
            result.outside = result.Read() ? view.files : std::vector<std::string>();
            return result;
        }
        if (view.files.size() >= kMaxOutsideFiles
            || std::find(view.files.begin(), view.files.end(), wanted) != view.files.end()
            || !NamesMaterialLibrary(model.descriptor, absolute, wanted)) {
            return result;
        }
        const std::string refused = RefusedLibrary(wanted);
        if (!refused.empty()) {
            return Failed(refused, Failure::NotAModel);
        }
        view.files.push_back(wanted);
    }
}

void ModelReaderProcess::StopRunningReads()
{
    gStopGeneration.fetch_add(1);
}

void ModelReaderProcess::SetReaderProgram(const std::string& path)
{
    {
        std::lock_guard<std::mutex> lock(gProgramMutex);
        gProgram = path;
    }
    EndKeptReader();
}

void ModelReaderProcess::EndKeptReader()
{
    std::unique_ptr<ReaderChild> kept;
    std::lock_guard<std::mutex> lock(gKeptMutex);
    kept.swap(gKept);
}

std::string ModelReaderProcess::ReaderProgram()
{
    {
        std::lock_guard<std::mutex> lock(gProgramMutex);
        if (!gProgram.empty()) {
            return gProgram;
        }
    }
    return DefaultProgram();
}

void StopRunningReads()
{
    ModelReaderProcess::StopRunningReads();
}

} // namespace velk::platform::fbx
