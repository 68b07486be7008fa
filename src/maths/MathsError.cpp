/*
 * Builds a one-line error text and writes it to the standard error stream.
 */
#include "maths/MathsError.h"

#include <iostream>

namespace velk::maths {

std::string FormatError(const std::string& message, const std::string& file, int line)
{
    std::string text = "[VELKMaths] " + message;
    if (!file.empty())
        text += ", File: " + file;
    if (line != -1)
        text += " Line: " + std::to_string(line);
    return text;
}

bool ReportError(const std::string& message, const std::string& file, int line)
{
    std::cerr << "Error: " << FormatError(message, file, line) << std::endl;
    return false;
}

} // namespace velk::maths
