/*
 * Computes pick sizes and curve framing as plain functions of their arguments.
 */
#include "renderer/PickingMaths.h"

namespace velk::renderer {

double LightPickRadius(double iconsSize, double distance, double reference)
{
    double r = kLightPickRadius * iconsSize;
    // With icon size 1, reference 10 and distance 20, the radius doubles from 0.04 to 0.08.
    if (reference != 0.0 && reference < distance)
        r = r * distance / reference;
    return r;
}

std::optional<KeyFraming> FrameKeyRange(float minValue, float maxValue, double viewHeight)
{
    // Untouched bounds would give an infinite offset.
    if (minValue > maxValue)
        return std::nullopt;
    float range = maxValue - minValue;
    float scale = 1.0f;
    if (range < 1e-7f) {
        range = 0.0f;
    } else {
        scale = 1.0f / range;
        // An infinite range has the reciprocal 0, which the offset below would divide by.
        if (scale == 0.0f)
            return std::nullopt;
    }
    const float height = static_cast<float>(viewHeight);
    // Values 2 to 6 at height 100 give scale 0.25 and offset -(4 / 0.25) * 12.5 = -200.
    const float offset = -((range * 0.5f + minValue) / scale) * (height * 0.5f * scale);
    return KeyFraming { scale, offset };
}

} // namespace velk::renderer
