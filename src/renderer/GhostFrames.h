#pragma once

#include "scene/Color.h"

#include <cstddef>
#include <functional>
#include <vector>

namespace velk::renderer {

// The ghost settings as the update reads them from the ghosts-settings node.
struct GhostSettings {
    bool visible = false;
    // 1: ghosts at the keyed frames; any other value: at a fixed step.
    int viewMode = 0;
    double startFrame = 0.0;
    double endFrame = 25.0;
    double step = 1.0;
    double intensity = static_cast<double>(0.2f);
    scene::Color precedingStart { 1.0, 0.0, 0.0, 1.0 };
    scene::Color precedingEnd { 1.0, 1.0, 0.0, 0.5 };
    scene::Color followingStart { 0.0, 1.0, 0.0, 1.0 };
    scene::Color followingEnd { 0.0, 1.0, 1.0, 0.5 };
};

// The tint of a ghost at frame t, with s and e the ghost range and c the current frame: the start colours sit
// next to the current frame and the end colours at the far ends; a ratio over no frames is 0.
scene::Color GhostColour(const GhostSettings& settings, float t, float c);

// The frames that ghosts are sampled at, in sampling order.
class GhostFrames {
public:
    // The smallest step that still ends a range in a bearable number of frames.
    static constexpr double kSmallestStep = 0.01;
    // The most frames one list samples or looks at: each ghost poses the whole scene, and a range typed with a slip
    // (99999999999) would otherwise sample until memory runs out.
    static constexpr std::size_t kMaxFrames = 10000;

    // False for a step that is not a finite number of at least kSmallestStep (only an old file holds one).
    static bool IsUsableStep(double step);
    // start, start + step, ... while at most end, at most kMaxFrames of them, and no further once a step no longer
    // moves the frame; an unusable step counts as 1.
    static std::vector<double> FixedStep(double start, double end, double step);
    // The whole frames start, start + 1, ... up to end at which `keyedAt` finds a key, in increasing order; only
    // the first kMaxFrames frames of the range are looked at.
    static std::vector<double> AtKeys(double start, double end, const std::function<bool(double)>& keyedAt);
    // Whether the lists above leave out frames of the range, for a caller that tells the user.
    static bool IsCut(double start, double end, double step);
};

} // namespace velk::renderer
