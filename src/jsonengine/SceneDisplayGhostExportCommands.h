/*
 * Declares one class for each display, ghost and FBX export setting of the scene. The constructors
 * describe a command to the Callback base, and Execute reads the parameters, calls the command
 * layer once if they are complete and returns the reply text. The classes add no data members of
 * their own, so everything a call needs comes in through its parameters.
 */
#pragma once

#include "jsonengine/Callback.h"

#include <string>

// The scene commands of the ambient and background colours, the effector and flashlight visibilities, the FBX
// export options and the ghosts.
namespace velk::jsonengine::scene {

// For the ambient and the two background colours r, g and b are required; a is read when given and
// is 1 otherwise.
class SetAmbientColor final : public Callback {
public:
    SetAmbientColor();
    std::string Execute(const Parameters& parameters) override;
};

class SetBackgroundDownColor final : public Callback {
public:
    SetBackgroundDownColor();
    std::string Execute(const Parameters& parameters) override;
};

class SetBackgroundUpColor final : public Callback {
public:
    SetBackgroundUpColor();
    std::string Execute(const Parameters& parameters) override;
};

// The three visibility commands that follow take "visible", and only the exact text "false" hides.
class SetEffTripodsVisibility final : public Callback {
public:
    SetEffTripodsVisibility();
    std::string Execute(const Parameters& parameters) override;
};

class SetEffectorsVisibility final : public Callback {
public:
    SetEffectorsVisibility();
    std::string Execute(const Parameters& parameters) override;
};

class SetFlashlightVisibility final : public Callback {
public:
    SetFlashlightVisibility();
    std::string Execute(const Parameters& parameters) override;
};

// The FBX options are whole numbers; a text that is no 32-bit integer is refused before the
// command layer is called.
class SetFbxExportBakeMode final : public Callback {
public:
    SetFbxExportBakeMode();
    std::string Execute(const Parameters& parameters) override;
};

class SetFbxExportFileFormat final : public Callback {
public:
    SetFbxExportFileFormat();
    std::string Execute(const Parameters& parameters) override;
};

class SetFbxExportFramesRangeMode final : public Callback {
public:
    SetFbxExportFramesRangeMode();
    std::string Execute(const Parameters& parameters) override;
};

class SetFbxFileVersion final : public Callback {
public:
    SetFbxFileVersion();
    std::string Execute(const Parameters& parameters) override;
};

// Start frame, end frame, intensity and snapping are decimals, answered with at most six
// significant digits.
class SetGhostsStartFrame final : public Callback {
public:
    SetGhostsStartFrame();
    std::string Execute(const Parameters& parameters) override;
};

class SetGhostsEndFrame final : public Callback {
public:
    SetGhostsEndFrame();
    std::string Execute(const Parameters& parameters) override;
};

class SetGhostsIntensity final : public Callback {
public:
    SetGhostsIntensity();
    std::string Execute(const Parameters& parameters) override;
};

class SetGhostsSnapping final : public Callback {
public:
    SetGhostsSnapping();
    std::string Execute(const Parameters& parameters) override;
};

// An integer, unlike the ghost numbers above, so its reply has no fraction or exponent.
class SetGhostsViewMode final : public Callback {
public:
    SetGhostsViewMode();
    std::string Execute(const Parameters& parameters) override;
};

class SetGhostsVisibility final : public Callback {
public:
    SetGhostsVisibility();
    std::string Execute(const Parameters& parameters) override;
};

// Preceding and following ghosts have a start and an end colour each, set by four independent
// commands; changing one sends nothing for the other three.
class SetGhostsPrecedingStartColor final : public Callback {
public:
    SetGhostsPrecedingStartColor();
    std::string Execute(const Parameters& parameters) override;
};

class SetGhostsPrecedingEndColor final : public Callback {
public:
    SetGhostsPrecedingEndColor();
    std::string Execute(const Parameters& parameters) override;
};

class SetGhostsFollowingStartColor final : public Callback {
public:
    SetGhostsFollowingStartColor();
    std::string Execute(const Parameters& parameters) override;
};

class SetGhostsFollowingEndColor final : public Callback {
public:
    SetGhostsFollowingEndColor();
    std::string Execute(const Parameters& parameters) override;
};

} // namespace velk::jsonengine::scene
