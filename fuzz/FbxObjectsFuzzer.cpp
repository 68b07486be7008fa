// The FBX file's header, settings, objects and links as our own reader takes them, before Assimp reads the
// geometry: both encodings, every length checked.

#include "FuzzSupport.h"

#include "platform/fbx/FbxObjectList.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    velk::fuzz::IsolateProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace velk::platform::fbx;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    FbxObjectList list;
    std::string error;
    if (!list.Parse(bytes, error)) {
        // A refusal always says why.
        if (error.empty()) {
            std::abort();
        }
        return 0;
    }
    // Every link the list hands out names an object of the list.
    for (const FbxObject* model : list.GetModels()) {
        list.GetNodeAttribute(*model);
        for (const FbxObject* source : list.GetSources(model->id)) {
            if (list.FindObject(source->id) != source) {
                std::abort();
            }
        }
    }
    for (const FbxConnection& connection : list.GetConnections()) {
        list.GetDestinations(connection.child);
    }
    // The checks before an import walk every link whatever the file holds, and say why they refuse.
    std::string reason;
    if (!list.CheckForImport(reason) && reason.empty()) {
        std::abort();
    }
    int major = 0;
    int minor = 0;
    int revision = 0;
    list.GetVersion(major, minor, revision);
    return 0;
}
