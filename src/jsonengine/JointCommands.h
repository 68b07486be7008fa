/*
 * Declares eleven final Callback classes for the "joint" namespace, one for each command. They
 * share one shape: a constructor without arguments, and an Execute that takes the command's
 * parameters as texts and returns the whole reply as one string. No class here declares data of
 * its own, so the values a call works on arrive through its parameters. The engine holds such
 * objects as Callback pointers and reaches Execute by virtual dispatch.
 */
#pragma once

#include "jsonengine/Callback.h"

#include <string>

// The rig settings of one joint: influences, down pinning, weights, anatomical type and sketching.
namespace velk::jsonengine::joint {

class DecreaseDownInfluence final : public Callback {
public:
    DecreaseDownInfluence();
    // The signature has to stay that of the base, since calls come through a Callback pointer;
    // `override` turns a mismatch into a compile error.
    std::string Execute(const Parameters& parameters) override;
};

class DecreaseUpInfluence final : public Callback {
public:
    DecreaseUpInfluence();
    std::string Execute(const Parameters& parameters) override;
};

class IncreaseDownInfluence final : public Callback {
public:
    IncreaseDownInfluence();
    std::string Execute(const Parameters& parameters) override;
};

class IncreaseUpInfluence final : public Callback {
public:
    IncreaseUpInfluence();
    std::string Execute(const Parameters& parameters) override;
};

class SetAnatomicalType final : public Callback {
public:
    SetAnatomicalType();
    std::string Execute(const Parameters& parameters) override;
};

class SetDownInfluence final : public Callback {
public:
    SetDownInfluence();
    std::string Execute(const Parameters& parameters) override;
};

class SetDownPinningMode final : public Callback {
public:
    SetDownPinningMode();
    std::string Execute(const Parameters& parameters) override;
};

class SetRotWeight final : public Callback {
public:
    SetRotWeight();
    std::string Execute(const Parameters& parameters) override;
};

class SetSketchable final : public Callback {
public:
    SetSketchable();
    std::string Execute(const Parameters& parameters) override;
};

class SetTransWeight final : public Callback {
public:
    SetTransWeight();
    std::string Execute(const Parameters& parameters) override;
};

class SetUpInfluence final : public Callback {
public:
    SetUpInfluence();
    std::string Execute(const Parameters& parameters) override;
};

} // namespace velk::jsonengine::joint
