#include "renderer/GhostFrames.h"

#include <cmath>

namespace velk::renderer {

bool GhostFrames::IsUsableStep(double step)
{
    return std::isfinite(step) && step >= kSmallestStep;
}

std::vector<double> GhostFrames::FixedStep(double start, double end, double step)
{
    if (!IsUsableStep(step))
        step = 1.0;
    std::vector<double> frames;
    if (!std::isfinite(start) || !std::isfinite(end))
        return frames;
    for (double x = start; x <= end; x += step)
        frames.push_back(x);
    return frames;
}

std::vector<double> GhostFrames::AtKeys(double start, double end, const std::function<bool(double)>& keyedAt)
{
    std::vector<double> frames;
    if (!std::isfinite(start) || !std::isfinite(end))
        return frames;
    for (double a = start; a <= end; a += 1.0)
        if (keyedAt(a))
            frames.push_back(a);
    return frames;
}

} // namespace velk::renderer
