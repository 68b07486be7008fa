/*
 * Declares the callbacks for streaming and FBX import that SceneStreamingFbxCommands.cpp defines
 * and adds to the callback list. They hold no state of their own: Execute reads the parameter map,
 * calls the command layer and returns the reply.
 */
#pragma once

#include "jsonengine/Callback.h"

#include <string>

// The scene commands of the live pose streaming and of the FBX import options.
namespace velk::jsonengine::scene {

class SetStreamingMode final : public Callback {
public:
    SetStreamingMode();
    std::string Execute(const Parameters& parameters) override;
};

class SetStreamingFPS final : public Callback {
public:
    SetStreamingFPS();
    std::string Execute(const Parameters& parameters) override;
};

class SetStreamingJointOrientMode final : public Callback {
public:
    SetStreamingJointOrientMode();
    std::string Execute(const Parameters& parameters) override;
};

// Takes its value as a name instead of a number; Execute translates it into the number of the
// space and refuses a name it does not know.
class SetStreamingJointSpace final : public Callback {
public:
    SetStreamingJointSpace();
    std::string Execute(const Parameters& parameters) override;
};

// Shares its form with the next class but has its own key and setter, so a peer that wants both
// has to send two commands.
class SetSendInactive final : public Callback {
public:
    SetSendInactive();
    std::string Execute(const Parameters& parameters) override;
};

class SetStreamInactive final : public Callback {
public:
    SetStreamInactive();
    std::string Execute(const Parameters& parameters) override;
};

// Keeps the lower-case initial of its command name.
class getDefaultFbxOptionsSettings final : public Callback {
public:
    getDefaultFbxOptionsSettings();
    std::string Execute(const Parameters& parameters) override;
};

// Declares a boolean key but an integer result: the reply is "1" or "0" for the value sent.
class setFbxImportCameras final : public Callback {
public:
    setFbxImportCameras();
    std::string Execute(const Parameters& parameters) override;
};

class setFbxImportLights final : public Callback {
public:
    setFbxImportLights();
    std::string Execute(const Parameters& parameters) override;
};

// Answers with the scaling that the command layer returns, where the two switches above repeat
// what was sent.
class setFbxImportScaling final : public Callback {
public:
    setFbxImportScaling();
    std::string Execute(const Parameters& parameters) override;
};

} // namespace velk::jsonengine::scene
