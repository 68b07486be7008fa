// A scene file's bytes as the open and merge commands read them before the scene changes: the container, the
// JSON text and the document checks. Building the document is the scene_document target's.

#include "FuzzSupport.h"

#include "importexport/SceneFile.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QtGlobal>

#include <cstdlib>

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
    // What was accepted reads back the same once written again.
    velk::importexport::SceneFile again;
    const QByteArray text = file.Document().toJson(QJsonDocument::Compact);
    if (!again.ReadBytes(velk::importexport::SceneFile::Compress(text))
        || again.Document().toJson(QJsonDocument::Compact) != text) {
        std::abort();
    }
    return 0;
}
