/*
 * Declares the command classes through which a caller asks the scene a question and receives the
 * answer as text. Each class is built without arguments and then driven through the Callback
 * interface: Execute takes the request's parameters and returns the reply string. The classes
 * declare no data members of their own, so within this header only the parameters and the returned
 * text pass between a caller and a command.
 */
#pragma once

#include "jsonengine/Callback.h"

#include <string>

// The scene commands that answer questions without changing the scene: nodes by name, by type and by role,
// the default nodes and the solver's iteration limit. Each calls one lookup of the scene command layer.
namespace velk::jsonengine::scene {

class GetNodeByName final : public Callback {
public:
    GetNodeByName();
    // Marked override, as in the classes below, so a changed signature in Callback stops the build
    // here instead of leaving an Execute that the base interface no longer reaches.
    std::string Execute(const Parameters& parameters) override;
};

class GetAnnotationByName final : public Callback {
public:
    GetAnnotationByName();
    std::string Execute(const Parameters& parameters) override;
};

class GetCameraByName final : public Callback {
public:
    GetCameraByName();
    std::string Execute(const Parameters& parameters) override;
};

class GetJointByName final : public Callback {
public:
    GetJointByName();
    std::string Execute(const Parameters& parameters) override;
};

// An answer about several nodes still has to fit the one string Execute returns, since the
// interface offers no other way out.
class GetNodes final : public Callback {
public:
    GetNodes();
    std::string Execute(const Parameters& parameters) override;
};

class GetAnnotations final : public Callback {
public:
    GetAnnotations();
    std::string Execute(const Parameters& parameters) override;
};

class GetCameras final : public Callback {
public:
    GetCameras();
    std::string Execute(const Parameters& parameters) override;
};

class GetJoints final : public Callback {
public:
    GetJoints();
    std::string Execute(const Parameters& parameters) override;
};

// The default nodes are split over separate classes instead of one class taking a type, so a
// further default needs its own class and its own registration.
class GetDefaultCamera final : public Callback {
public:
    GetDefaultCamera();
    std::string Execute(const Parameters& parameters) override;
};

class GetDefaultTime final : public Callback {
public:
    GetDefaultTime();
    std::string Execute(const Parameters& parameters) override;
};

class GetDefaultAnimCurvesViewSettings final : public Callback {
public:
    GetDefaultAnimCurvesViewSettings();
    std::string Execute(const Parameters& parameters) override;
};

class GetDefaultCopyPasteSettings final : public Callback {
public:
    GetDefaultCopyPasteSettings();
    std::string Execute(const Parameters& parameters) override;
};

class GetDefaultDisplaySettings final : public Callback {
public:
    GetDefaultDisplaySettings();
    std::string Execute(const Parameters& parameters) override;
};

class GetDefaultGhostsSettings final : public Callback {
public:
    GetDefaultGhostsSettings();
    std::string Execute(const Parameters& parameters) override;
};

class GetDefaultMirrorSettings final : public Callback {
public:
    GetDefaultMirrorSettings();
    std::string Execute(const Parameters& parameters) override;
};

class GetDefaultSceneSettings final : public Callback {
public:
    GetDefaultSceneSettings();
    std::string Execute(const Parameters& parameters) override;
};

class GetDefaultSketchSettings final : public Callback {
public:
    GetDefaultSketchSettings();
    std::string Execute(const Parameters& parameters) override;
};

class GetDefaultToolSettings final : public Callback {
public:
    GetDefaultToolSettings();
    std::string Execute(const Parameters& parameters) override;
};

// Reads the limit that SetNumIKMaxIters in SceneSolverCommands.cpp writes.
class GetNumIKMaxIters final : public Callback {
public:
    GetNumIKMaxIters();
    std::string Execute(const Parameters& parameters) override;
};

} // namespace velk::jsonengine::scene
