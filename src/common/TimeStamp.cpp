#include "common/TimeStamp.h"

#include <ctime>
#include <mutex>
#include <utility>

namespace velk::common {

namespace {

// The source is set on one thread and read on others (the render thread names its pictures).
std::mutex gSourceMutex;
std::function<std::string()> gSource;

} // namespace

std::string GetTimeStamp()
{
    std::function<std::string()> source;
    {
        std::lock_guard<std::mutex> lock(gSourceMutex);
        source = gSource;
    }
    if (source) {
        return source();
    }
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char text[80];
    const std::size_t length = std::strftime(text, sizeof(text), "%Y-%m-%d_%Hh%Mm%Ss", &local);
    return std::string(text, length);
}

void SetTimeStampSource(std::function<std::string()> source)
{
    std::lock_guard<std::mutex> lock(gSourceMutex);
    gSource = std::move(source);
}

std::string StampedName(const std::string& stamp, int n, const std::string& suffix)
{
    return n <= 1 ? stamp + suffix : stamp + "-" + std::to_string(n) + suffix;
}

} // namespace velk::common
