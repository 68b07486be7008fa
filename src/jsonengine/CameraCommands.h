#pragma once

#include "jsonengine/Callback.h"

#include <string>

// The commands of the object word "camera": the name of a node, navigation by view deltas, and the camera's
// placement, projection and clipping. All but GetName call the camera command layer, which locks the scene
// itself.
namespace velk::jsonengine::camera {

class GetName final : public Callback {
public:
    GetName();
    std::string Execute(const Parameters& parameters) override;
};

class Orbit final : public Callback {
public:
    Orbit();
    std::string Execute(const Parameters& parameters) override;
};

class Pan final : public Callback {
public:
    Pan();
    std::string Execute(const Parameters& parameters) override;
};

class SetFoV final : public Callback {
public:
    SetFoV();
    std::string Execute(const Parameters& parameters) override;
};

class SetLookAt final : public Callback {
public:
    SetLookAt();
    std::string Execute(const Parameters& parameters) override;
};

class SetOrientation final : public Callback {
public:
    SetOrientation();
    std::string Execute(const Parameters& parameters) override;
};

class SetOrthoWidth final : public Callback {
public:
    SetOrthoWidth();
    std::string Execute(const Parameters& parameters) override;
};

class SetPosition final : public Callback {
public:
    SetPosition();
    std::string Execute(const Parameters& parameters) override;
};

class SetProjection final : public Callback {
public:
    SetProjection();
    std::string Execute(const Parameters& parameters) override;
};

class SetZFar final : public Callback {
public:
    SetZFar();
    std::string Execute(const Parameters& parameters) override;
};

class SetZNear final : public Callback {
public:
    SetZNear();
    std::string Execute(const Parameters& parameters) override;
};

class Snap final : public Callback {
public:
    Snap();
    std::string Execute(const Parameters& parameters) override;
};

class Zoom final : public Callback {
public:
    Zoom();
    std::string Execute(const Parameters& parameters) override;
};

} // namespace velk::jsonengine::camera
