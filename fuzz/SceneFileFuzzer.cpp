// A scene file's bytes as the open and merge commands read them before the scene changes: the container, the
// JSON text and the document checks. Building the document is the scene_document target's.

#include "FuzzSupport.h"

#include "importexport/SceneFile.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QtGlobal>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    velk::fuzz::StartQuietQtApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray block(reinterpret_cast<const char*>(data), static_cast<int>(size));
    velk::importexport::SceneFile file;
    if (!file.ReadBytes(block)) {
        // A refusal always says why.
        if (file.Problem().empty()) {
            std::abort();
        }
        return 0;
    }
    file.CheckDocument();
    // What was accepted reads back the same once written again, or as Qt reads what it wrote: Qt may read its own
    // text otherwise than the text it first read (keys that hold nuls come back in another order).
    velk::importexport::SceneFile again;
    const QByteArray text = file.Document().toJson(QJsonDocument::Compact);
    if (!again.ReadBytes(velk::importexport::SceneFile::Compress(text))) {
        std::abort();
    }
    const QByteArray reread = again.Document().toJson(QJsonDocument::Compact);
    if (reread != text && reread != QJsonDocument::fromJson(text).toJson(QJsonDocument::Compact)) {
        std::abort();
    }
    return 0;
}

#ifdef VELK_LIBFUZZER
extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

// Mutating the compressed bytes almost never leaves a stream that inflates, so the JSON reader would hardly be
// reached: three mutations in four change the inflated text and compress it again, the fourth the container.
extern "C" std::size_t LLVMFuzzerCustomMutator(
    std::uint8_t* data, std::size_t size, std::size_t maxSize, unsigned int seed)
{
    std::string problem;
    QByteArray text = velk::importexport::SceneFile::Uncompress(
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<int>(size)), problem);
    if (seed % 4 == 0 || text.isEmpty() || static_cast<std::size_t>(text.size()) > 4 * maxSize) {
        return LLVMFuzzerMutate(data, size, maxSize);
    }
    const std::size_t used = static_cast<std::size_t>(text.size());
    text.resize(static_cast<int>(std::max(used, 4 * maxSize)));
    const std::size_t mutated
        = LLVMFuzzerMutate(reinterpret_cast<std::uint8_t*>(text.data()), used, static_cast<std::size_t>(text.size()));
    const QByteArray block = velk::importexport::SceneFile::Compress(text.left(static_cast<int>(mutated)));
    if (static_cast<std::size_t>(block.size()) > maxSize) {
        return LLVMFuzzerMutate(data, size, maxSize);
    }
    std::memcpy(data, block.constData(), static_cast<std::size_t>(block.size()));
    return static_cast<std::size_t>(block.size());
}
#endif
