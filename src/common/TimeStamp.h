#pragma once

#include <string>

namespace velk::common {

// The local time as "2016-03-09_14h05m09s", for file names and the scene file.
std::string GetTimeStamp();

} // namespace velk::common
