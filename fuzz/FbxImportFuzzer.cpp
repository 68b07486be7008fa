// An FBX file's bytes as the user's import reads them: the import panel's file summary (our element reader
// alone), then the whole import, our reader and its checks first and Assimp's reader after them.

#include "FuzzSupport.h"

#include "importexport/fbx/LoaderFBX.h"
#include "platform/fbx/FbxImporter.h"
#include "platform/fbx/FbxScene.h"

#include <QCoreApplication>
#include <QString>
#include <QtGlobal>

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    velk::fuzz::StartQuietQtApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = velk::fuzz::WriteInput(data, size, "input.fbx");
    velk::importexport::LoaderFBX::GetFBXFileInformations(QString::fromStdString(path));
    velk::platform::fbx::FbxScene scene;
    std::string error;
    // A refusal always says why.
    if (!velk::platform::fbx::FbxImporter::Import(path, scene, error) && error.empty()) {
        std::abort();
    }
    return 0;
}
