/*
 * Converts between frame rates and numbered time modes through one table, indexed by mode minus
 * one, and turns frame numbers into ticks. The functions share no changing state.
 */
#include "platform/fbx/FbxTimeModes.h"

#include <cmath>

namespace velk::platform::fbx {

namespace {

// Modes 1 to 17 in order; the custom mode 14 has no rate of its own.
constexpr double kModeRates[] = { 120.0, 100.0, 60.0, 50.0, 48.0, 30.0, 30.0, 29.9700262, 29.9700262, 25.0, 24.0,
    1000.0, 23.976, 0.0, 96.0, 72.0, 59.94 };
constexpr int kModeCount = static_cast<int>(sizeof(kModeRates) / sizeof(kModeRates[0]));

} // namespace

int TimeModeOfFrameRate(double framesPerSecond, double precision)
{
    for (int mode = 1; mode <= kModeCount; ++mode) {
        if (mode != kFbxTimeModeCustom && std::fabs(kModeRates[mode - 1] - framesPerSecond) <= precision) {
            return mode;
        }
    }
    return 0;
}

double FrameRateOfTimeMode(int mode, double customFrameRate)
{
    if (mode == kFbxTimeModeCustom) {
        return customFrameRate;
    }
    if (mode < 1 || mode > kModeCount) {
        return 30.0;
    }
    return kModeRates[mode - 1];
}

std::int64_t FrameToTicks(double frame, double framesPerSecond)
{
    // Rounds once, to the nearest tick, after the whole product is formed: frame 1 at 30 a second
    // gives 1,539,538,600 ticks.
    return static_cast<std::int64_t>(std::llround(frame * static_cast<double>(kFbxTicksPerSecond) / framesPerSecond));
}

} // namespace velk::platform::fbx
