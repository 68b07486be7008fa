/*
 * Turns the text of command parameters into switches, numbers and colours. The free functions do
 * the reading, and the small types at the end wrap them so that templates such as
 * OrderedKeys::Read can take a reading as an argument. Integers go through one digit scanner whose
 * magnitude cannot overflow, while decimals, colour components included, go through
 * maths::StringToDouble. Nothing is kept between calls; an integer that does not read is reported
 * by the return value, a decimal by NaN.
 */
#include "jsonengine/Readings.h"

#include "jsonengine/ReplyForms.h"
#include "maths/ScalarFunctions.h"
#include "scene/Color.h"

#include <cmath>
#include <cstdint>

namespace velk::jsonengine {

namespace {

// Six fixed characters compared directly, so the answer does not follow the C locale and a char
// with a negative value needs no cast, as it would for std::isspace.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Blanks, a sign and digits; the magnitude saturates just above `limit` so that no long text overflows.
bool ReadSignedMagnitude(const std::string& text, bool& negative, std::uint64_t& magnitude, std::uint64_t limit)
{
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) {
        ++i;
    }
    negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Remembers where the digits must start, so that "-" or "px", which have none, are told apart
    // from a real 0.
    const std::size_t firstDigit = i;
    magnitude = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        // Testing before multiplying keeps the largest result at limit * 10 + 9; with UINT32_MAX
        // that is 42949672959, far inside 64 bits. Once above the limit the magnitude stays there
        // while the remaining digits are skipped.
        if (magnitude <= limit) {
            magnitude = magnitude * 10 + static_cast<std::uint64_t>(text[i] - '0');
        }
        ++i;
    }
    return i > firstDigit && magnitude <= limit;
}

// Answers "0" for success or else the complete failed reply. That reply is a JSON object, so it
// can never be mistaken for the "0".
std::string ReadColorComponent(const Parameters& parameters, const char* key, const std::string& objectWord,
    const std::string& commandName, double& component)
{
    const auto found = parameters.find(key);
    if (found == parameters.end()) {
        return MakeReply(false, objectWord, commandName, std::string("need a ") + key + " component for color");
    }
    component = ReadDecimal(found->second);
    return "0";
}

} // namespace

bool ReadLenientSwitch(const std::string& text)
{
    return text != "false";
}

bool ReadStrictSwitch(const std::string& text)
{
    return text == "true";
}

double ReadDecimal(const std::string& text)
{
    return maths::StringToDouble(text);
}

bool ReadInteger(const std::string& text, int& value)
{
    bool negative = false;
    std::uint64_t magnitude = 0;
    // The negative side holds one more than the positive.
    if (!ReadSignedMagnitude(text, negative, magnitude, std::uint64_t(INT32_MAX) + 1)) {
        return false;
    }
    // The scan let 2147483648 through for the sake of the minus side; without the minus it is one
    // too many.
    if (!negative && magnitude > std::uint64_t(INT32_MAX)) {
        return false;
    }
    // Negated in 64 bits, because 2147483648 does not fit an int until its sign is applied:
    // "-2147483648" gives INT32_MIN.
    value = negative ? static_cast<int>(-static_cast<std::int64_t>(magnitude)) : static_cast<int>(magnitude);
    return true;
}

bool ReadUnsigned(const std::string& text, unsigned& value)
{
    bool negative = false;
    std::uint64_t magnitude = 0;
    if (!ReadSignedMagnitude(text, negative, magnitude, UINT32_MAX)) {
        return false;
    }
    const auto bits = static_cast<std::uint32_t>(magnitude);
    // Unsigned subtraction wraps by definition: "-4294967295" gives 0 - 4294967295 = 1, and "-0"
    // gives 0.
    value = negative ? static_cast<unsigned>(0u - bits) : static_cast<unsigned>(bits);
    return true;
}

std::string InvalidIntegerText(const std::string& key)
{
    return key + " is not a valid integer";
}

std::string InvalidUnsignedText(const std::string& key)
{
    return key + " is not a valid unsigned integer";
}

std::string ReadColorParameters(const Parameters& parameters, const std::string& objectWord,
    const std::string& commandName, velk::scene::Color& color)
{
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    // The pointers let one loop fill the three locals in the order r, g, b. The first missing
    // component returns from here, before `color` is touched.
    for (const auto& [key, component] : { std::pair<const char*, double*> { "r", &r }, { "g", &g }, { "b", &b } }) {
        std::string outcome = ReadColorComponent(parameters, key, objectWord, commandName, *component);
        if (outcome != "0") {
            return outcome;
        }
    }
    const auto alpha = parameters.find("a");
    const double a = alpha == parameters.end() ? 1.0 : ReadDecimal(alpha->second);
    color = velk::scene::Color(r, g, b, a);
    return "0";
}

bool LenientSwitch::Read(const std::string& text, Value& value)
{
    value = ReadLenientSwitch(text);
    return true;
}

std::string LenientSwitch::Invalid(const std::string&)
{
    // Read above always returns true, so a caller that asks only after a failed Read never needs
    // this text.
    return std::string();
}

bool StrictSwitch::Read(const std::string& text, Value& value)
{
    value = ReadStrictSwitch(text);
    return true;
}

std::string StrictSwitch::Invalid(const std::string&)
{
    return std::string();
}

bool Decimal::Read(const std::string& text, Value& value)
{
    value = ReadDecimal(text);
    return true;
}

std::string Decimal::Invalid(const std::string&)
{
    return std::string();
}

bool FiniteDecimal::Read(const std::string& text, Value& value)
{
    // The value is written even when the result is false, so a caller must check the result first;
    // ReadInteger, in contrast, leaves its value alone on failure.
    value = ReadDecimal(text);
    return std::isfinite(value);
}

std::string FiniteDecimal::Invalid(const std::string& key)
{
    return key + " is not a number";
}

bool Integer::Read(const std::string& text, Value& value)
{
    return ReadInteger(text, value);
}

std::string Integer::Invalid(const std::string& key)
{
    return InvalidIntegerText(key);
}

bool Unsigned::Read(const std::string& text, Value& value)
{
    return ReadUnsigned(text, value);
}

std::string Unsigned::Invalid(const std::string& key)
{
    return InvalidUnsignedText(key);
}

} // namespace velk::jsonengine
