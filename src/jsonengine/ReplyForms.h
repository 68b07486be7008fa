#pragma once

#include <string>

namespace velk::scene {
class Color;
}

namespace velk::jsonengine {

// The compact reply text of every command and of the engine's own failures: "command", "object", "response"
// and "succeeded", in that order, without white space.
std::string MakeReply(
    bool succeeded, const std::string& objectWord, const std::string& commandName, const std::string& response);
// The same reply with "reason": why a file command refused its file, as the user was told.
std::string MakeReplyWithReason(bool succeeded, const std::string& objectWord, const std::string& commandName,
    const std::string& response, const std::string& reason);

// The one table of response forms. Numbers are written the same under any locale.
// Fixed notation with two decimals: 3 gives "3.00".
std::string TwoDecimals(double value);
// At most six significant digits, trailing zeros dropped, exponent form for very large or small values.
std::string SixSignificant(double value);
// Fixed notation with exactly six decimals: 0.5 gives "0.500000".
std::string SixDecimals(double value);
// Decimal digits with a leading "-" when negative.
std::string IntegerText(long long value);
std::string BoolText(bool value);
// "r g b a" as an output stream writes the colour; a NaN or infinite component reads "nan", "inf" or "-inf".
std::string ColorText(const velk::scene::Color& color);

} // namespace velk::jsonengine
