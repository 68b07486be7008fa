/*
 * Hands LoaderQNVR its model callbacks; no file is read or written here.
 */
#include "importexport/fbx/FbxLoaders.h"

#include "importexport/LoaderQNVR.h"
#include "importexport/fbx/ExportFbxClass.h"
#include "importexport/fbx/LoaderFBX.h"

namespace velk::importexport {

void InstallFbxLoaders()
{
    LoaderQNVR::SetModelImporter(&LoaderFBX::Import);
    // Each call builds a fresh exporter, because its members hold one export's state.
    LoaderQNVR::SetFbxExporter([](const std::string& path) { return ExportFbxClass().Export(path); });
    LoaderQNVR::SetFileInformationReader(&LoaderFBX::GetFBXFileInformations);
}

} // namespace velk::importexport
