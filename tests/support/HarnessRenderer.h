#pragma once

#include "command/RecordingRendererFacade.h"

namespace velk::test {

// The renderer stand-in of the harness. Its update step, like the real one, must run under the scene mutex:
// it reads every IK manager's ForceUpdate output (which solves) and clears the redraw flag.
class HarnessRenderer : public command::RecordingRendererFacade {
public:
    void UpdateRenderer() override;
    void UpdateNumIKManagers() override;

    // The render thread's step: takes the scene mutex, runs the update, releases it.
    void RenderUpdate();
};

} // namespace velk::test
