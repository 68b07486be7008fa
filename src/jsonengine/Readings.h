#pragma once

#include "jsonengine/Callback.h"

#include <string>

namespace velk::scene {
class Color;
}

namespace velk::jsonengine {

// The one table of parameter readings every command uses. Each turns a parameter's text into a value the
// command layer takes; ranges are the command layer's business, never a reading's.

// True unless the text is exactly "false": "False", "0" and the empty text are true.
bool ReadLenientSwitch(const std::string& text);
// True only when the text is exactly "true".
bool ReadStrictSwitch(const std::string& text);
// The leading decimal number (blanks skipped, the rest ignored); NaN when there is none or it is out of range.
double ReadDecimal(const std::string& text);
// Blanks, an optional sign and base-10 digits, the rest ignored ("12px" reads 12, "1.9" reads 1). False, and
// `value` untouched, when there are no digits or the number lies outside the signed 32-bit range.
bool ReadInteger(const std::string& text, int& value);
// As ReadInteger, for the unsigned 32-bit range; a leading minus negates the number modulo 2^32, so "-1" reads
// 4294967295.
bool ReadUnsigned(const std::string& text, unsigned& value);

// The failed replies' texts for an integer or unsigned key whose text does not read.
std::string InvalidIntegerText(const std::string& key);
std::string InvalidUnsignedText(const std::string& key);

// Reads "r", "g" and "b" (required, in that order) and "a" (optional, 1 when absent) as decimals, with no
// range or NaN check. Returns "0" and fills `color` when all were found; otherwise the complete failed reply
// for the first missing component, which the caller answers unchanged.
std::string ReadColorParameters(const Parameters& parameters, const std::string& objectWord,
    const std::string& commandName, velk::scene::Color& color);

// The readings as types, for the shared execute steps of ExecutePattern.h: Read fills the value and tells
// whether the text read; Invalid gives the failed reply's text for a key whose text did not.
struct LenientSwitch {
    using Value = bool;
    static bool Read(const std::string& text, Value& value);
    static std::string Invalid(const std::string& key);
};
struct StrictSwitch {
    using Value = bool;
    static bool Read(const std::string& text, Value& value);
    static std::string Invalid(const std::string& key);
};
struct Decimal {
    using Value = double;
    static bool Read(const std::string& text, Value& value);
    static std::string Invalid(const std::string& key);
};
// A decimal that must be finite: "nan", "inf" or a text without a number does not read. Positions and drag
// deltas take it, where NaN or an infinity would spread through every transform below them.
struct FiniteDecimal {
    using Value = double;
    static bool Read(const std::string& text, Value& value);
    static std::string Invalid(const std::string& key);
};
struct Integer {
    using Value = int;
    static bool Read(const std::string& text, Value& value);
    static std::string Invalid(const std::string& key);
};
struct Unsigned {
    using Value = unsigned;
    static bool Read(const std::string& text, Value& value);
    static std::string Invalid(const std::string& key);
};

} // namespace velk::jsonengine
