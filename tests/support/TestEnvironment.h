#pragma once

#include <string>

namespace velk::test {

// Points HOME and the XDG folders at a private temporary folder before anything
// reads them, unless CTest already set them to the build tree's test-home.
void IsolateUserFolders();

// The folder that stands in for the user's home during this test process.
std::string TestHome();

// A fresh, empty folder under TestHome(), unique within the process.
std::string MakeTempDir(const std::string& prefix);

} // namespace velk::test
