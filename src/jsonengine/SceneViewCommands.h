/*
 * Gives each scene command its own Callback subclass, so code holding a Callback can run one
 * without knowing which it is. Construction takes no arguments, and Execute is handed what the
 * request carries in its parameters and returns the reply as a string. The classes declare no data
 * members of their own, so these declarations keep nothing from one call to the next. Adding a
 * class here only declares a command; it also needs a definition and an instance before it can
 * run.
 */
#pragma once

#include "jsonengine/Callback.h"

#include <string>

// The scene commands that decide what the 3D view shows and how large its aids are drawn.
namespace velk::jsonengine::scene {

// Final, like the classes after it: a variation is written as another Callback subclass, not
// derived from this one.
class SetGizmosSensitivity final : public Callback {
public:
    SetGizmosSensitivity();
    // The override keyword makes the compiler reject this declaration if its signature stops
    // matching the virtual function in Callback.
    std::string Execute(const Parameters& parameters) override;
};

class SetGizmosSize final : public Callback {
public:
    SetGizmosSize();
    std::string Execute(const Parameters& parameters) override;
};

class SetJointsSize final : public Callback {
public:
    SetJointsSize();
    std::string Execute(const Parameters& parameters) override;
};

class SetSelectionFontSize final : public Callback {
public:
    SetSelectionFontSize();
    std::string Execute(const Parameters& parameters) override;
};

class SetGridVisibility final : public Callback {
public:
    SetGridVisibility();
    std::string Execute(const Parameters& parameters) override;
};

class SetGroundVisibility final : public Callback {
public:
    SetGroundVisibility();
    std::string Execute(const Parameters& parameters) override;
};

class SetJointsVisibility final : public Callback {
public:
    SetJointsVisibility();
    std::string Execute(const Parameters& parameters) override;
};

class SetLightsVisibility final : public Callback {
public:
    SetLightsVisibility();
    std::string Execute(const Parameters& parameters) override;
};

class SetMeshesVisibility final : public Callback {
public:
    SetMeshesVisibility();
    std::string Execute(const Parameters& parameters) override;
};

class SetShadowsVisibility final : public Callback {
public:
    SetShadowsVisibility();
    std::string Execute(const Parameters& parameters) override;
};

class SetSkinWeightsVisibility final : public Callback {
public:
    SetSkinWeightsVisibility();
    std::string Execute(const Parameters& parameters) override;
};

class SetTexturesVisibility final : public Callback {
public:
    SetTexturesVisibility();
    std::string Execute(const Parameters& parameters) override;
};

class SetTrajectoryVisibility final : public Callback {
public:
    SetTrajectoryVisibility();
    std::string Execute(const Parameters& parameters) override;
};

class SetWireframeVisibility final : public Callback {
public:
    SetWireframeVisibility();
    std::string Execute(const Parameters& parameters) override;
};

class SetSceneMode final : public Callback {
public:
    SetSceneMode();
    std::string Execute(const Parameters& parameters) override;
};

class WhiteBackground final : public Callback {
public:
    WhiteBackground();
    std::string Execute(const Parameters& parameters) override;
};

} // namespace velk::jsonengine::scene
