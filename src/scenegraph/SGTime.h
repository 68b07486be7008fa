#pragma once

#include "scenegraph/SGBaseNode.h"

#include <string>

namespace velk::scenegraph {

// The scene's timeline: the animation and playback ranges, the current frame and the frame grid. Its outputs
// republish the frames and derive the frame counts and the previous and next grid frames, which wrap inside
// the playback range so that stepping and playback loop.
class SGTime : public SGBaseNode {
public:
    // Frames closer than this count as equal on the grid (compared strictly).
    static constexpr double kFrameTolerance = 1e-4;

    explicit SGTime(const std::string& name);
    ~SGTime() override;

    bool UpdateInternals() override;
    bool Process() override;
    // The name the node was built with, whatever its Name attribute says now.
    std::string GetName() override;

private:
    // A snapping that is not a positive number is reported and replaced by the last good one, which is written
    // back so that the scene shows and saves the value in use.
    double ValidSnapping(double snapping);

    std::string m_Name;
    double m_StartFrame = 0.0;
    double m_PlaybackStartFrame = 0.0;
    double m_EndFrame = 25.0;
    double m_PlaybackEndFrame = 25.0;
    double m_CurrentFrame = 0.0;
    double m_Snapping = 1.0;
    double m_FPS = 24.0;
    double m_PlaybackSpeedFactor = 1.0;
};

} // namespace velk::scenegraph
