#pragma once

#include <cstdint>

namespace velk::platform::fbx {

// FBX time: 46,186,158,000 ticks a second, and the numbered time modes files name their frame rate by.
constexpr std::int64_t kFbxTicksPerSecond = 46186158000LL;
constexpr int kFbxTimeModeDefault = 0;
constexpr int kFbxTimeModePal = 10;
constexpr int kFbxTimeModeFrames24 = 11;
constexpr int kFbxTimeModeCustom = 14;

// The first named mode (1 to 17, custom left out) whose rate lies within `precision` of `framesPerSecond`;
// 0 when there is none.
int TimeModeOfFrameRate(double framesPerSecond, double precision);

// The rate of a mode; the custom mode has the file's own rate, and a mode outside the table (the default
// mode 0 included) reads 30, as readers of a file without one take it.
double FrameRateOfTimeMode(int mode, double customFrameRate);

// A frame number, fractions included, as ticks at that rate.
std::int64_t FrameToTicks(double frame, double framesPerSecond);

} // namespace velk::platform::fbx
