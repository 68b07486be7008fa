/*
 * Chooses the frames at which ghosts are drawn and the tint of each one. The frame lists and IsCut
 * share the same step rule and frame limit, so a change to either must reach both.
 */
#include "renderer/GhostFrames.h"

#include <cmath>

namespace velk::renderer {

namespace {

float Ratio(float numerator, float denominator)
{
    return denominator > 0.0f ? numerator / denominator : 0.0f;
}

scene::Color Mix(const scene::Color& from, const scene::Color& to, float u)
{
    const double k = u;
    return scene::Color((1.0 - k) * from.GetR() + k * to.GetR(), (1.0 - k) * from.GetG() + k * to.GetG(),
        (1.0 - k) * from.GetB() + k * to.GetB(), (1.0 - k) * from.GetA() + k * to.GetA());
}

} // namespace

scene::Color GhostColour(const GhostSettings& settings, float t, float c)
{
    const float s = static_cast<float>(settings.startFrame), e = static_cast<float>(settings.endFrame);
    // With the whole range on one side of the current frame, the blend runs over the full range.
    // Otherwise it splits at c: with range 0 to 20, c 10 and t 5, the ratio is 0.5 and the default
    // colours give (1, 0.5, 0, 0.75).
    if (s >= c)
        return Mix(settings.followingStart, settings.followingEnd, Ratio(t - s, e - s));
    if (c >= e)
        return Mix(settings.precedingEnd, settings.precedingStart, Ratio(t - s, e - s));
    if (t <= c)
        return Mix(settings.precedingEnd, settings.precedingStart, Ratio(t - s, c - s));
    return Mix(settings.followingStart, settings.followingEnd, Ratio(t - c, e - c));
}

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
    for (double x = start; x <= end && frames.size() < kMaxFrames; x += step) {
        frames.push_back(x);
        // At large magnitudes the addition rounds away, as in 1e17 + 1, and the same frame would
        // repeat up to the limit.
        if (x + step == x)
            break;
    }
    return frames;
}

std::vector<double> GhostFrames::AtKeys(double start, double end, const std::function<bool(double)>& keyedAt)
{
    std::vector<double> frames;
    if (!std::isfinite(start) || !std::isfinite(end))
        return frames;
    double a = start;
    // Counts frames looked at, not keys found, so a long range without keys still ends.
    for (std::size_t looked = 0; a <= end && looked < kMaxFrames; ++looked) {
        if (keyedAt(a))
            frames.push_back(a);
        if (a + 1.0 == a)
            break;
        a += 1.0;
    }
    return frames;
}

bool GhostFrames::IsCut(double start, double end, double step)
{
    if (!IsUsableStep(step))
        step = 1.0;
    // Both ends count: 0 to 9999 at step 1 is exactly 10000 frames and fits, 0 to 10000 is cut.
    return std::isfinite(start) && std::isfinite(end) && (end - start) / step >= static_cast<double>(kMaxFrames);
}

} // namespace velk::renderer
