#include "maths/ScalarFunctions.h"

#include "maths/MathsConstants.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <locale.h>
#include <mutex>

namespace velk::maths {

double SafeAcos(double x)
{
    if (x >= 1.0)
        return 0.0;
    if (x <= -1.0)
        return Pi;
    return std::acos(x);
}

double Snap(double value, double origin, double step)
{
    double steps = (value - origin) / step + 0.5;
    // Truncation as a 32-bit integer where it fits; beyond that range (or for NaN) the conversion is undefined.
    if (steps > -2147483649.0 && steps < 2147483648.0)
        steps = static_cast<std::int32_t>(steps);
    else
        steps = std::trunc(steps);
    return steps * step + origin;
}

bool IsNaN(double x)
{
    return x != x;
}

int TruncateToInt(double x)
{
    if (IsNaN(x))
        return 0;
    if (x >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (x <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(x);
}

double RandomInRange(double a, double b)
{
    static std::once_flag gSeeded;
    std::call_once(gSeeded, [] { std::srand(static_cast<unsigned>(std::time(nullptr))); });
    // The C generator here returns up to 2^31 - 1; keeping 15 bits holds the result inside [a, b].
    const int sample = std::rand() & 0x7FFF;
    return sample * (1.0 / 32768.0) * (b - a) + a;
}

double StringToDouble(const std::string& text)
{
    static const locale_t gClassic = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const double value = strtod_l(begin, &end, gClassic);
    if (end == begin || errno == ERANGE)
        return std::numeric_limits<double>::quiet_NaN();
    return value;
}

} // namespace velk::maths
