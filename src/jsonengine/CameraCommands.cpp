/*
 * Turns camera requests, which arrive as text, into calls on the camera command layer and answers
 * each with a reply text. An Execute looks up its keys first and returns the failed reply before
 * any layer call when one is absent; only then are the texts read as numbers and passed on.
 * Navigate, Place and SetValue hold that sequence for commands of one shape and receive the layer
 * function as a pointer. GetName stands apart: it reads the scene graph directly and so takes the
 * scene mutex itself. AddCameraCommands puts one object of each class into the engine's list.
 */
#include "jsonengine/CameraCommands.h"

#include "jsonengine/CommandFamilies.h"

#include "command/Camera.h"
#include "command/CheckedMutex.h"
#include "jsonengine/Readings.h"
#include "jsonengine/ReplyForms.h"
#include "jsonengine/RequiredKeys.h"
#include "maths/Real3.h"
#include "scenegraph/SGAttribute.h"
#include "scenegraph/SGBaseNode.h"
#include "scenegraph/SceneGraph.h"

#include <cmath>
#include <memory>
#include <mutex>

namespace velk::jsonengine::camera {

namespace camera_commands {

// Two wordings exist for an absent uuid: this one serves getName, the drags, the placements and
// snap, the next one the value setters and setProjection. setOrientation carries its own.
constexpr const char* kMissingId = "need an id to find a camera";
constexpr const char* kMissingUuid = "need a UUID";

// Shared by Orbit, Pan and Zoom, whose constructors copy it. It is filled during static
// initialisation, so a command object must not be built from a static initialiser in another
// source file, which could run first and copy an empty list.
const DeclaredParameters kDeltas = { { "uuid", "string" }, { "deltaX", "float" }, { "deltaY", "float" } };
const DeclaredParameters kPoint = { { "uuid", "string" }, { "x", "float" }, { "y", "float" }, { "z", "float" } };

using Navigation = void (*)(const std::string&, double, double);
using Placement = void (*)(const std::string&, double, double, double);
using ValueSetter = double (*)(const std::string&, double);

// Orbit, pan and zoom: a drag in view pixels, answered "done" once the layer has moved the camera.
std::string Navigate(const Callback& command, const Parameters& parameters, Navigation navigation)
{
    // The slots follow the order of the keys listed in the call below: 0 is the uuid, 1 deltaX, 2
    // deltaY. Reordering the keys means changing the indices used afterwards.
    std::array<const std::string*, 3> texts {};
    std::string failure;
    if (!FindRequiredKeys<3>(command, parameters,
            { { { "uuid", kMissingId }, { "deltaX", "need a deltaX" }, { "deltaY", "need a deltaY" } } }, texts,
            failure)) {
        // Returned unchanged as the answer of Execute, so it is already a complete reply and must
        // not be wrapped in Reply again.
        return failure;
    }
    // The layer function returns nothing, so the reply that follows tells the caller that the call
    // was made, not what the camera did with it.
    navigation(*texts[0], ReadDecimal(*texts[1]), ReadDecimal(*texts[2]));
    return command.Reply(true, "done");
}

// The position or the look-at point: a point answered "done"; the layer refuses a NaN coordinate.
std::string Place(const Callback& command, const Parameters& parameters, Placement placement)
{
    std::array<const std::string*, 4> texts {};
    std::string failure;
    if (!FindRequiredKeys<4>(command, parameters,
            { { { "uuid", kMissingId }, { "x", "need a x" }, { "y", "need a y" }, { "z", "need a z" } } }, texts,
            failure)) {
        return failure;
    }
    // Slot 0 is the uuid and slots 1 to 3 are x, y and z. SetPosition and SetLookAt differ only in
    // the function received here.
    placement(*texts[0], ReadDecimal(*texts[1]), ReadDecimal(*texts[2]), ReadDecimal(*texts[3]));
    return command.Reply(true, "done");
}

// A camera value: the request echoed with two decimals, whether the layer took it or refused it.
std::string SetValue(
    const Callback& command, const Parameters& parameters, const char* key, const char* missingText, ValueSetter setter)
{
    std::array<const std::string*, 2> texts {};
    std::string failure;
    // The key and its message come from the caller, while the uuid message is the same for the
    // four commands that use this helper: setFoV, setOrthoWidth, setZNear and setZFar.
    if (!FindRequiredKeys<2>(
            command, parameters, { { { "uuid", kMissingUuid }, { key, missingText } } }, texts, failure)) {
        return failure;
    }
    // The number in the reply is the setter's return value, not the text received: a request sent
    // as "35.0" whose setter returns 35 is answered with 35 to two decimals. The reply is marked
    // as succeeded whatever the setter returns.
    return command.Reply(true, TwoDecimals(setter(*texts[0], ReadDecimal(*texts[1]))));
}

} // namespace camera_commands

GetName::GetName()
    : Callback("camera", "getName", { { "uuid", "string" } }, "string")
{
}

std::string GetName::Execute(const Parameters& parameters)
{
    // Only presence is tested. A uuid sent as something other than a JSON string is present with
    // the empty text, so it passes here and goes on to the node lookup.
    const auto uuid = parameters.find("uuid");
    if (uuid == parameters.end()) {
        return Reply(false, camera_commands::kMissingId);
    }
    // Any node's name is answered, camera or not.
    std::string name;
    {
        // The inner braces end the lock before the reply is built. The name is put into a local
        // string while the mutex is held, because the node and its attribute belong to the scene
        // and may change once it is released.
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        scenegraph::SGBaseNode* node = scenegraph::SceneGraph::GetInstance()->GetNode(uuid->second);
        // The cast gives null both for an absent attribute and for a "Name" that does not hold a
        // string, so the single test below covers a missing node, a missing attribute and one of
        // another type.
        auto* attribute = node != nullptr
            ? dynamic_cast<scenegraph::SGAttribute<std::string>*>(node->GetAttribute("Name"))
            : nullptr;
        if (attribute != nullptr) {
            name = attribute->GetValue();
        }
    }
    // A uuid that finds no node is not a failure: the reply succeeds with an empty name, so a
    // caller cannot tell it from a node whose name is empty.
    return Reply(true, name);
}

Orbit::Orbit()
    : Callback("camera", "orbit", camera_commands::kDeltas, "void")
{
}

std::string Orbit::Execute(const Parameters& parameters)
{
    // The cast fixes the signature, a uuid and two doubles, so that form is the one called even if
    // the layer has other overloads of the name.
    return camera_commands::Navigate(
        *this, parameters, static_cast<camera_commands::Navigation>(&command::Camera::Orbit));
}

Pan::Pan()
    : Callback("camera", "pan", camera_commands::kDeltas, "void")
{
}

std::string Pan::Execute(const Parameters& parameters)
{
    return camera_commands::Navigate(
        *this, parameters, static_cast<camera_commands::Navigation>(&command::Camera::Pan));
}

Zoom::Zoom()
    : Callback("camera", "zoom", camera_commands::kDeltas, "void")
{
}

std::string Zoom::Execute(const Parameters& parameters)
{
    return camera_commands::Navigate(
        *this, parameters, static_cast<camera_commands::Navigation>(&command::Camera::Zoom));
}

Snap::Snap()
    : Callback("camera", "snap", { { "uuid", "string" }, { "direction", "string" } }, "void")
{
}

std::string Snap::Execute(const Parameters& parameters)
{
    std::array<const std::string*, 2> texts {};
    std::string failure;
    // Both keys must be there before the camera is touched; the direction's text is not examined
    // here.
    if (!FindRequiredKeys<2>(*this, parameters,
            { { { "uuid", camera_commands::kMissingId }, { "direction", "need a direction to snap camera" } } }, texts,
            failure)) {
        return failure;
    }
    // The word goes on as sent: the layer decides what a word other than the four directions does.
    command::Camera::Snap(*texts[0], *texts[1]);
    return Reply(true, "done");
}

SetLookAt::SetLookAt()
    : Callback("camera", "setLookAt", camera_commands::kPoint, "void")
{
}

std::string SetLookAt::Execute(const Parameters& parameters)
{
    return camera_commands::Place(*this, parameters, &command::Camera::SetLookAt);
}

SetPosition::SetPosition()
    : Callback("camera", "setPosition", camera_commands::kPoint, "void")
{
}

std::string SetPosition::Execute(const Parameters& parameters)
{
    return camera_commands::Place(*this, parameters, &command::Camera::SetPosition);
}

SetOrientation::SetOrientation()
    : Callback("camera", "setOrientation",
        { { "uuid", "string" }, { "rx", "float" }, { "ry", "float" }, { "rz", "float" } }, "void")
{
}

// Reads three components of a rotation that the error text calls an exp map: a vector whose
// direction is the axis and whose length is the angle. The layer takes a quaternion, so the
// conversion happens here.
std::string SetOrientation::Execute(const Parameters& parameters)
{
    std::array<const std::string*, 4> texts {};
    std::string failure;
    if (!FindRequiredKeys<4>(*this, parameters,
            { { { "uuid", "need an UUID" }, { "rx", "need a rx value" }, { "ry", "need a ry value" },
                { "rz", "need a rz value" } } },
            texts, failure)) {
        return failure;
    }
    const maths::Real3 rotation(ReadDecimal(*texts[1]), ReadDecimal(*texts[2]), ReadDecimal(*texts[3]));
    // Tested before the conversion, since the layer would receive only the quaternion. One NaN
    // component is enough to refuse the whole request and leave the camera alone.
    if (std::isnan(rotation.x) || std::isnan(rotation.y) || std::isnan(rotation.z)) {
        return Reply(false, "Error with NaN Exp Map as a parameter");
    }
    command::Camera::SetOrientation(*texts[0], rotation.ToQuaternion());
    // Echoes the vector that was read, not the orientation the camera ends up with: 0.5, 0 and 1
    // come back as "[0.50, 0.00, 1.00]".
    return Reply(
        true, "[" + TwoDecimals(rotation.x) + ", " + TwoDecimals(rotation.y) + ", " + TwoDecimals(rotation.z) + "]");
}

SetFoV::SetFoV()
    : Callback("camera", "setFoV", { { "uuid", "string" }, { "fov", "float" } }, "string")
{
}

std::string SetFoV::Execute(const Parameters& parameters)
{
    // The key looked up is the one named here, not the one declared in the constructor, so
    // renaming a parameter means changing both.
    return camera_commands::SetValue(*this, parameters, "fov", "need a FoV", &command::Camera::SetFoV);
}

SetOrthoWidth::SetOrthoWidth()
    : Callback("camera", "setOrthoWidth", { { "uuid", "string" }, { "orthoWidth", "float" } }, "string")
{
}

std::string SetOrthoWidth::Execute(const Parameters& parameters)
{
    return camera_commands::SetValue(
        *this, parameters, "orthoWidth", "need an orthoWidth", &command::Camera::SetOrthoWidth);
}

// Declared as "ZNear", as the camera wrapper has always declared it; the key read is "znear".
SetZNear::SetZNear()
    : Callback("camera", "setZNear", { { "uuid", "string" }, { "ZNear", "float" } }, "string")
{
}

std::string SetZNear::Execute(const Parameters& parameters)
{
    return camera_commands::SetValue(*this, parameters, "znear", "need a znear", &command::Camera::SetZNear);
}

SetZFar::SetZFar()
    : Callback("camera", "setZFar", { { "uuid", "string" }, { "zfar", "float" } }, "string")
{
}

std::string SetZFar::Execute(const Parameters& parameters)
{
    return camera_commands::SetValue(*this, parameters, "zfar", "need a zfar", &command::Camera::SetZFar);
}

SetProjection::SetProjection()
    : Callback("camera", "setProjection", { { "uuid", "string" }, { "projection", "integer" } }, "string")
{
}

std::string SetProjection::Execute(const Parameters& parameters)
{
    std::array<const std::string*, 2> texts {};
    std::string failure;
    if (!FindRequiredKeys<2>(*this, parameters,
            { { { "uuid", camera_commands::kMissingUuid }, { "projection", "need a projection" } } }, texts, failure)) {
        return failure;
    }
    int projection = 0;
    // Unlike the decimals above, an integer reading can fail. The text is then refused with a
    // reply naming the key, and the layer is not called.
    if (!Integer::Read(*texts[1], projection)) {
        return Reply(false, Integer::Invalid("projection"));
    }
    // The layer's result is converted to a double for the reply, so a projection returned as 1 is
    // answered with two decimals although it is a whole number.
    return Reply(true, TwoDecimals(static_cast<double>(command::Camera::SetProjection(*texts[0], projection))));
}

} // namespace velk::jsonengine::camera

namespace velk::jsonengine {

// The list owns the objects through unique_ptr. A new camera class must be appended here as well
// as defined, or the engine's list never holds it.
void AddCameraCommands(CallbackList& list)
{
    using namespace camera;
    list.push_back(std::make_unique<GetName>());
    list.push_back(std::make_unique<Orbit>());
    list.push_back(std::make_unique<Pan>());
    list.push_back(std::make_unique<SetFoV>());
    list.push_back(std::make_unique<SetLookAt>());
    list.push_back(std::make_unique<SetOrientation>());
    list.push_back(std::make_unique<SetOrthoWidth>());
    list.push_back(std::make_unique<SetPosition>());
    list.push_back(std::make_unique<SetProjection>());
    list.push_back(std::make_unique<SetZFar>());
    list.push_back(std::make_unique<SetZNear>());
    list.push_back(std::make_unique<Snap>());
    list.push_back(std::make_unique<Zoom>());
}

} // namespace velk::jsonengine
