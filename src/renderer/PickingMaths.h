#pragma once

#include <optional>

namespace velk::renderer {

// Pick sizes of the icons, before the display sizes.
constexpr double kLightPickRadius = 0.04;
constexpr double kEffectorPickRadius = 0.063;

// The radius of a light's pick sphere at `distance` from the eye: beyond the reference distance the sphere grows
// with the distance, so that it keeps its apparent size. A reference of 0 keeps the radius.
double LightPickRadius(double iconsSize, double distance, double reference);

// The curve view's scale and offset that fit the value range [minValue, maxValue] into a view `viewHeight`
// pixels high, centred; a range of one value gets the scale 1. Nothing when no key widened the range (minValue
// above maxValue) or the scale comes out 0.
struct KeyFraming {
    double scale = 1.0;
    double offset = 0.0;
};
std::optional<KeyFraming> FrameKeyRange(float minValue, float maxValue, double viewHeight);

} // namespace velk::renderer
