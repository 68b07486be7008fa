#pragma once

#include <string>

namespace velk::maths {

// "[VELKMaths] message", then ", File: file" when a file is given and " Line: n" when the line is not -1.
std::string FormatError(const std::string& message, const std::string& file = std::string(), int line = -1);

// Writes "Error: " and the formatted error with a line end to the standard error; always false, so a caller
// can return it.
bool ReportError(const std::string& message, const std::string& file = std::string(), int line = -1);

} // namespace velk::maths
