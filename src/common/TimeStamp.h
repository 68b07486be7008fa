#pragma once

#include <functional>
#include <string>

namespace velk::common {

// The local time as "2016-03-09_14h05m09s", for file names and the scene file.
std::string GetTimeStamp();
// Where GetTimeStamp takes its text from instead of the clock; an empty source gives the clock back. Tests use it
// to make two outputs fall in the same second.
void SetTimeStampSource(std::function<std::string()> source);
// The n-th name of one time stamp, n from 1: "<stamp><suffix>", then "<stamp>-<n><suffix>". An output named after
// the time takes the first of them that no file holds, so that two outputs of one second are both kept.
std::string StampedName(const std::string& stamp, int n, const std::string& suffix);

} // namespace velk::common
