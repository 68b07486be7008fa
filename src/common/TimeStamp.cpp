#include "common/TimeStamp.h"

#include <ctime>

namespace velk::common {

std::string GetTimeStamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char text[80];
    const std::size_t length = std::strftime(text, sizeof(text), "%Y-%m-%d_%Hh%Mm%Ss", &local);
    return std::string(text, length);
}

} // namespace velk::common
