#pragma once

#include <string>

namespace velk::common {

// The folder for the program's temporary files: TMPDIR when it names a folder the program can write in,
// else /tmp, so that a TMPDIR left pointing at a removed folder does not stop what needs a private folder.
std::string TemporaryFolder();

} // namespace velk::common
