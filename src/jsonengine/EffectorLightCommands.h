/*
 * Declares the commands that change one effector or one light. Each constructor fixes the names
 * and parameters the command is declared under, and Execute works from the parameter map alone, so
 * one object can serve requests for different nodes.
 */
#pragma once

#include "jsonengine/Callback.h"

#include <string>

// The settings of one inverse-kinematics effector.
namespace velk::jsonengine::effector {

class SetPinningMode final : public Callback {
public:
    SetPinningMode();
    std::string Execute(const Parameters& parameters) override;
};

class SetPriority final : public Callback {
public:
    SetPriority();
    std::string Execute(const Parameters& parameters) override;
};

// The joint commands have a class of the same name; the namespace and the object word keep the two
// apart.
class SetUpInfluence final : public Callback {
public:
    SetUpInfluence();
    std::string Execute(const Parameters& parameters) override;
};

} // namespace velk::jsonengine::effector

// The settings of one light.
namespace velk::jsonengine::light {

class SetCastLight final : public Callback {
public:
    SetCastLight();
    std::string Execute(const Parameters& parameters) override;
};

class SetCastShadows final : public Callback {
public:
    SetCastShadows();
    std::string Execute(const Parameters& parameters) override;
};

// Needs r, g and b together: if one is absent, no colour is set.
class SetColor final : public Callback {
public:
    SetColor();
    std::string Execute(const Parameters& parameters) override;
};

class SetType final : public Callback {
public:
    SetType();
    std::string Execute(const Parameters& parameters) override;
};

} // namespace velk::jsonengine::light
