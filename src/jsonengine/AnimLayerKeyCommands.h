#pragma once

#include "jsonengine/Callback.h"

#include <string>

// Animation layers. "createNew" and "select" answer under the word "animlayer", "getAll" and "getCurrent" under
// "animLayer"; the two words are two registrations of one family.
namespace velk::jsonengine::animlayer {

class CreateNew final : public Callback {
public:
    CreateNew();
    std::string Execute(const Parameters& parameters) override;
};

class GetAll final : public Callback {
public:
    GetAll();
    std::string Execute(const Parameters& parameters) override;
};

class GetCurrent final : public Callback {
public:
    GetCurrent();
    std::string Execute(const Parameters& parameters) override;
};

class Select final : public Callback {
public:
    Select();
    std::string Execute(const Parameters& parameters) override;
};

} // namespace velk::jsonengine::animlayer

// The properties of one animation key, and the leader of the key selection.
namespace velk::jsonengine::key {

class SetBias final : public Callback {
public:
    SetBias();
    std::string Execute(const Parameters& parameters) override;
};

class SetContinuity final : public Callback {
public:
    SetContinuity();
    std::string Execute(const Parameters& parameters) override;
};

class SetSelectedKeysLeader final : public Callback {
public:
    SetSelectedKeysLeader();
    std::string Execute(const Parameters& parameters) override;
};

class SetTension final : public Callback {
public:
    SetTension();
    std::string Execute(const Parameters& parameters) override;
};

class SetXTangentMode final : public Callback {
public:
    SetXTangentMode();
    std::string Execute(const Parameters& parameters) override;
};

class SetYTangentMode final : public Callback {
public:
    SetYTangentMode();
    std::string Execute(const Parameters& parameters) override;
};

class SetZTangentMode final : public Callback {
public:
    SetZTangentMode();
    std::string Execute(const Parameters& parameters) override;
};

} // namespace velk::jsonengine::key
