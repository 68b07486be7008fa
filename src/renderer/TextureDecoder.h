#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace velk::renderer {

// A picture file as it was when it was looked at: its path and its identity (device, inode, size, modification
// time), so that a file written over since is another file.
struct TextureFile {
    std::string path;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNanoseconds = 0;

    // The file at `path` now, its symbolic links followed; none when nothing is there. A path that cannot be
    // looked at for another reason is still a file, whose decode tells why.
    static std::optional<TextureFile> At(const std::string& path);

    bool operator<(const TextureFile& other) const;
    bool operator==(const TextureFile& other) const;
};

// What the decode of a texture file gave: its pixels, or the user's reason, naming the file, why it gave none.
struct DecodedPicture {
    enum class Refusal { None, NotAFile, NotAPicture, Cancelled };
    Refusal refusal = Refusal::None;
    std::string reason;
    // For NotAFile: what the path names instead ("the file is a folder").
    std::string fileReason;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // 8-bit RGBA, rows bottom first: `levels` images one after the other, the picture (width x height) and its
    // mip-maps, each half the one before in both sides (rounded down, at least 1), down to 1 x 1.
    std::vector<unsigned char> pixels;
    int levels = 0;

    bool Decoded() const { return refusal == Refusal::None; }
};

// The bounds of a texture the GPU takes: its largest side and its most bytes.
struct TextureBounds {
    std::uint32_t maxSide = 0;
    std::uint64_t maxBytes = 0;
};

// Decodes a texture a scene names on the calling thread, outside the program (ImageReaderProcess), and makes its
// mip-maps, so that the render thread only copies them to the GPU: a path that names a folder, a pipe, a device or a
// socket is refused before anything opens it. `cancel`, asked while the reader works, ends it at once.
DecodedPicture DecodeSceneTexture(
    const std::string& path, const TextureBounds& bounds, const std::function<bool()>& cancel = {});

// One thread that decodes the scene's textures in turn, in the order they were asked for, with the image reader
// client, which it alone uses: no picture holds the window, the render thread or the scene mutex. The pictures wait
// for Take on the render thread, which uploads them; while more than kHeldBytes of them wait (a window that draws no
// frame), no further file is decoded.
//
// The thread starts with the first file asked for and ends with Stop (the renderer's clean-up) or the destructor,
// which end the decode under way at once, as Forget does for a new scene. The hooks are called on the decoder's
// thread with nothing of it held.
class TextureDecoder {
public:
    static constexpr std::uint64_t kHeldBytes = 256ull << 20;
    // Work shown as progress once it has lasted this long; a quick texture shows nothing.
    static constexpr int kShownAfterMilliseconds = 500;
    // Words of the progress.
    static constexpr const char* kProgressWords = "Reading textures";

    struct Hooks {
        // A picture, or a refusal, waits to be taken.
        std::function<void()> decoded;
        // Work under way for long: the share done, in percent, and its words. Told again now and then while it
        // lasts, and when the share changes.
        std::function<void(double percent, const std::string& words)> progress;
        // The work shown as progress has ended (done or forgotten).
        std::function<void()> finished;
    };

    struct Done {
        TextureFile file;
        DecodedPicture picture;
    };

    explicit TextureDecoder(Hooks hooks = {});
    ~TextureDecoder();
    TextureDecoder(const TextureDecoder&) = delete;
    TextureDecoder& operator=(const TextureDecoder&) = delete;

    // Decodes `file` after those asked for before it.
    void Ask(const TextureFile& file, const TextureBounds& bounds);
    // The decodes ended since the last call, in order.
    std::vector<Done> Take();
    // Forgets every file asked for and not yet taken; the decode under way ends at once and gives nothing.
    void Forget();
    // Forgets as Forget does and ends the thread; a later Ask starts another.
    void Stop();
    // Waits until every file asked for has been decoded, or the decoder was stopped or forgot them; the pictures
    // may still wait for Take. Returns at once when they wait past kHeldBytes, as nothing more is decoded then.
    void WaitUntilDecoded();
    // Whether any file asked for is still waiting for its decode or being decoded.
    bool IsDecoding() const;

private:
    struct Job {
        TextureFile file;
        TextureBounds bounds;
    };

    void Run();
    // Forgets what was asked and what waits; the decode under way gives nothing. Under m_Mutex.
    void DropAll();
    // Asked while a decode waits on its reader: whether to end it, and the moment to show or refresh progress.
    bool CancelOrReport();
    void ReportProgress(std::unique_lock<std::mutex>& lock, bool force);
    void EndBatch(std::unique_lock<std::mutex>& lock);

    Hooks m_Hooks;
    mutable std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::condition_variable m_Settled;
    std::deque<Job> m_Queue;
    std::vector<Done> m_Done;
    std::uint64_t m_HeldBytes = 0;
    bool m_Decoding = false;
    bool m_Stopping = false;
    // Counts the Forget calls: a decode that began before the last one gives nothing.
    std::uint64_t m_Generation = 0;
    bool m_CancelRunning = false;
    // The work since the decoder was last idle, for its progress.
    int m_BatchAsked = 0;
    int m_BatchDone = 0;
    std::chrono::steady_clock::time_point m_BatchStarted;
    std::chrono::steady_clock::time_point m_LastReport;
    bool m_Shown = false;
    double m_ShownPercent = -1.0;
    std::thread m_Thread;
};

} // namespace velk::renderer
