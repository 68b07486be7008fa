#pragma once

#include <string>

namespace velk::test {

// Gives the process a home and XDG folders of its own before anything reads them. Under CTest, HOME, the XDG
// folders, VELK_TEST_HOME and LC_ALL arrive from the test's ENVIRONMENT and are kept; run by hand, the process
// makes a private folder in the temporary folder and points them there. What the process creates for itself
// is removed when it ends.
void IsolateUserFolders();

// Removes what IsolateUserFolders made for this process now, for a process about to end without its exit
// handlers (a fatal error); at a normal exit it happens by itself.
void RemoveUserFolders();

// The folder that stands in for the user's home during this test process.
std::string TestHome();

// A fresh, empty folder that belongs to this process alone; removed when the process ends.
std::string MakeTempDir(const std::string& prefix);

} // namespace velk::test
