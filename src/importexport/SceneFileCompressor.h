#pragma once

#include <QByteArray>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QIODevice;

namespace velk::importexport {

// The scene file's container (qCompress's layout: the text's length as a 4-byte big-endian integer, then one zlib
// stream) made from a text handed over piece by piece while it is written. A large text is cut into blocks of
// 1 MiB, each primed with the end of the one before it as pigz does and compressed on worker threads while the
// rest of the text is still being written, so the whole text never sits in memory at once. A text below two
// blocks is compressed by qCompress itself. The bytes are the same however the text was cut into pieces.
class SceneFileCompressor {
public:
    SceneFileCompressor();
    ~SceneFileCompressor();
    SceneFileCompressor(const SceneFileCompressor&) = delete;
    SceneFileCompressor& operator=(const SceneFileCompressor&) = delete;

    void Append(const char* data, std::size_t size);
    // Ends the text and waits for every block; false when a block could not be compressed.
    bool Finish();
    // The container, after a successful Finish.
    qint64 Size() const;
    bool WriteTo(QIODevice& device) const;
    QByteArray Bytes() const;

private:
    struct Block;
    // A whole block of text, after the end of the block before it.
    struct Held {
        std::vector<unsigned char> input;
        std::size_t window = 0;
    };

    void Dispatch(std::vector<unsigned char> input, std::size_t window, bool last);
    void Work();
    // Compresses the next block nobody has taken yet; false when there is none.
    bool TakeOne(std::unique_lock<std::mutex>& lock);
    void StopWorkers();

    // The block being filled, and full blocks kept until the text is sure to take the block form.
    std::vector<unsigned char> m_Current;
    std::size_t m_CurrentWindow = 0;
    std::vector<Held> m_Full;
    std::size_t m_Total = 0;
    bool m_Finished = false;
    bool m_Ok = false;
    QByteArray m_Small;
    // Blocks keep their place in the deque while others are added behind them.
    std::deque<std::unique_ptr<Block>> m_Blocks;
    std::size_t m_NextToTake = 0;
    std::size_t m_Done = 0;
    unsigned long m_Adler = 1;
    std::mutex m_Mutex;
    std::condition_variable m_WorkArrived;
    std::condition_variable m_WorkDone;
    bool m_Closing = false;
    std::vector<std::thread> m_Workers;
};

} // namespace velk::importexport
