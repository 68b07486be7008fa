#pragma once

namespace velk::importexport {

// Installs the FBX, COLLADA and OBJ importer behind LoaderQNVR::ImportFile, the FBX exporter behind
// LoaderQNVR::ExportFbx and the file-information reader behind LoaderQNVR::GetFileInformations. The application calls
// it once at start-up, and so does every test fixture that imports through the command layer; calling it again is
// harmless.
void InstallFbxLoaders();

} // namespace velk::importexport
