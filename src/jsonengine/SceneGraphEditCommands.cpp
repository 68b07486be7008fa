/*
 * Turns requests on the scene graph and its selection into calls of command::Scene. A command with
 * parameters reads them through an OrderedKeys built for that one call, stops at the first key
 * that can't be read and returns the reader's own failure text; after the last key it makes one
 * command-layer call and wraps the outcome with Reply. Commands without parameters go straight to
 * that call. No command here keeps state between calls, as the values read are locals of Execute.
 * AddSceneGraphEditCommands puts one instance of each class into the caller's list.
 */
#include "jsonengine/SceneGraphEditCommands.h"

#include "jsonengine/CommandFamilies.h"

#include "command/Scene.h"
#include "jsonengine/OrderedKeys.h"
#include "jsonengine/Readings.h"

#include <memory>

namespace velk::jsonengine::scene {

namespace grapheditcommands {

// The selection flags travel as integers: any number but 0 is true.
bool Flag(int value)
{
    // Negative numbers count as set too: 0 gives false, while 1, 2 and -1 give true.
    return value != 0;
}

// A pointer position below the view's origin is taken as the origin; NaN is passed on as it came.
double NotBelowZero(double coordinate)
{
    // The test is written as "less than" so that NaN, for which the comparison is false, falls
    // through to the second branch. For example -3.5 becomes 0.0, and 12.25 stays 12.25.
    return coordinate < 0.0 ? 0.0 : coordinate;
}

} // namespace grapheditcommands

// The base gets the object word, the command name, the declared parameters as pairs of name and
// type, and the type of the reply. The declaration doesn't drive the reading: Execute names its
// keys again, so a renamed key has to be changed in both places.
Connect::Connect()
    : Callback("scene", "connect",
        { { "sourceNodeUUID", "string" }, { "sourceAttName", "string" }, { "destNodeUUID", "string" },
            { "destAttName", "string" } },
        "boolean")
{
}

// Success here depends on two stages: the four texts must be read, and then the command layer must
// accept the connection. The source pair goes first in the call, the destination pair second;
// since the four arguments are strings, a swapped order would still compile.
std::string Connect::Execute(const Parameters& parameters)
{
    OrderedKeys keys(*this, parameters);
    std::string sourceNode;
    std::string sourceAttribute;
    std::string destinationNode;
    std::string destinationAttribute;
    // The || chain stops at the first Text that returns false, so later keys aren't tried and
    // Failure speaks for that key. With both attribute names missing, sourceAttName is the one
    // reached first.
    if (!keys.Text("sourceNodeUUID", "need an sourceNodeUUID", sourceNode)
        || !keys.Text("sourceAttName", "need an sourceAttName", sourceAttribute)
        || !keys.Text("destNodeUUID", "need an destNodeUUID", destinationNode)
        || !keys.Text("destAttName", "need an destAttName", destinationAttribute)) {
        return keys.Failure();
    }
    // This is the one place in the family where a result of the command layer becomes a failed
    // reply.
    if (!command::Scene::Connect(sourceNode, sourceAttribute, destinationNode, destinationAttribute)) {
        return Reply(false, "Unable to connect nodes");
    }
    return Reply(true, "Connection Made");
}

CreateNode::CreateNode()
    : Callback("scene", "createNode", { { "type", "string" }, { "name", "string" } }, "string")
{
}

// The reply text is whatever command::Scene::CreateNode returns, sent as a success without being
// looked at here.
std::string CreateNode::Execute(const Parameters& parameters)
{
    OrderedKeys keys(*this, parameters);
    std::string type;
    std::string name;
    if (!keys.Text("type", "need a type value", type) || !keys.Text("name", "need a name value", name)) {
        return keys.Failure();
    }
    return Reply(true, command::Scene::CreateNode(type, name));
}

DeleteNode::DeleteNode()
    : Callback("scene", "deleteNode", { { "uuid", "string" } }, "void")
{
}

// "Done" tells the caller that the uuid was read and the call was made. It says nothing about
// whether a node with that uuid was found.
std::string DeleteNode::Execute(const Parameters& parameters)
{
    OrderedKeys keys(*this, parameters);
    std::string uuid;
    if (!keys.Text("uuid", "need a uuid value", uuid)) {
        return keys.Failure();
    }
    command::Scene::DeleteNode(uuid);
    return Reply(true, "Done");
}

DeleteSelectedNodes::DeleteSelectedNodes()
    : Callback("scene", "deleteSelectedNodes", {}, "void")
{
}

// Takes its targets from the current selection rather than from the request, so the reply depends
// on no key.
std::string DeleteSelectedNodes::Execute(const Parameters& /*parameters*/)
{
    command::Scene::DeleteSelectedNodes();
    return Reply(true, "Done");
}

CreateSelectionGroup::CreateSelectionGroup()
    : Callback("scene", "createSelectionGroup", {}, "void")
{
}

std::string CreateSelectionGroup::Execute(const Parameters& /*parameters*/)
{
    command::Scene::CreateSelectionGroup();
    return Reply(true, "Done");
}

CreateNewAnnotation::CreateNewAnnotation()
    : Callback("scene", "createNewAnnotation", {}, "void")
{
}

// Passes the text from the command layer on as the reply, where its neighbours without parameters
// answer with a fixed word.
std::string CreateNewAnnotation::Execute(const Parameters& /*parameters*/)
{
    return Reply(true, command::Scene::CreateNewAnnotation());
}

CreateTrails::CreateTrails()
    : Callback("scene", "createTrails", {}, "boolean")
{
}

// The reply is a constant: "true" is sent once the call returns, and no result of the call is
// examined.
std::string CreateTrails::Execute(const Parameters& /*parameters*/)
{
    command::Scene::CreateTrails();
    return Reply(true, "true");
}

// Declares three parameters, as the interface always has; the two flags after them are read all the same.
SelectByClick::SelectByClick()
    : Callback(
        "scene", "selectByClick", { { "mouseX", "float" }, { "mouseY", "float" }, { "eraseGroup", "integer" } }, "void")
{
}

// Five keys are needed for the click to reach the scene. A request with just the three declared
// ones stops at selectChildren, before any selection has changed.
std::string SelectByClick::Execute(const Parameters& parameters)
{
    OrderedKeys keys(*this, parameters);
    double x = 0.0;
    double y = 0.0;
    int eraseGroup = 0;
    int selectChildren = 0;
    int toggleIfSelected = 0;
    if (!keys.Read<Decimal>("mouseX", "need a mouseX value", x)
        || !keys.Read<Decimal>("mouseY", "need a mouseY value", y)
        || !keys.Read<Integer>("eraseGroup", "need a eraseGroup value", eraseGroup)
        || !keys.Read<Integer>("selectChildren", "need a selectChildren value", selectChildren)
        || !keys.Read<Integer>("toggleIfSelected", "need a toggleIfSelected value", toggleIfSelected)) {
        return keys.Failure();
    }
    using grapheditcommands::Flag;
    // The three flags are neighbouring bools in the call, so their order matters and the compiler
    // can't catch a swap: eraseGroup, selectChildren, toggleIfSelected.
    return Reply(
        true, command::Scene::SelectByClick(x, y, Flag(eraseGroup), Flag(selectChildren), Flag(toggleIfSelected)));
}

SelectByRect::SelectByRect()
    : Callback("scene", "selectByRect",
        { { "startX", "float" }, { "startY", "float" }, { "endX", "float" }, { "endY", "float" },
            { "eraseGroup", "integer" }, { "drawRect", "integer" } },
        "void")
{
}

// Reads the four corners before the two flags, and touches the selection after the sixth key has
// been accepted. The StartSelectByRect command lives in the interaction family, while
// EndSelectByRect is registered with this one.
std::string SelectByRect::Execute(const Parameters& parameters)
{
    OrderedKeys keys(*this, parameters);
    double startX = 0.0;
    double startY = 0.0;
    double endX = 0.0;
    double endY = 0.0;
    int eraseGroup = 0;
    int drawRect = 0;
    if (!keys.Read<Decimal>("startX", "need a startX value", startX)
        || !keys.Read<Decimal>("startY", "need a startY value", startY)
        || !keys.Read<Decimal>("endX", "need a endX value", endX)
        || !keys.Read<Decimal>("endY", "need a endY value", endY)
        || !keys.Read<Integer>("eraseGroup", "need a eraseGroup value", eraseGroup)
        || !keys.Read<Integer>("drawRect", "need a drawRect value", drawRect)) {
        return keys.Failure();
    }
    using grapheditcommands::Flag;
    using grapheditcommands::NotBelowZero;
    // Each coordinate is clamped by itself, and just at the low end. A drag from (-12, 30) to
    // (200, -5) reaches the scene as (0, 30) to (200, 0); a value past the far edge of the view is
    // passed on unchanged.
    command::Scene::SelectByRect(NotBelowZero(startX), NotBelowZero(startY), NotBelowZero(endX), NotBelowZero(endY),
        Flag(eraseGroup), Flag(drawRect));
    // Success carries an empty text here, not the "Done" of the other selection commands.
    return Reply(true, std::string());
}

EndSelectByRect::EndSelectByRect()
    : Callback("scene", "endSelectByRect", {}, "void")
{
}

std::string EndSelectByRect::Execute(const Parameters& /*parameters*/)
{
    command::Scene::EndSelectByRect();
    return Reply(true, "Done");
}

SelectByUuid::SelectByUuid()
    : Callback("scene", "selectByUuid",
        { { "uuid", "string" }, { "eraseGroup", "integer" }, { "toggleIfSelected", "integer" } }, "void")
{
}

// The uuid is read first, so a request lacking both uuid and flags is answered for the uuid. The
// selection is addressed by identity, so no coordinates or clamping are involved.
std::string SelectByUuid::Execute(const Parameters& parameters)
{
    OrderedKeys keys(*this, parameters);
    std::string uuid;
    int eraseGroup = 0;
    int toggleIfSelected = 0;
    if (!keys.Text("uuid", "need a uuid value", uuid)
        || !keys.Read<Integer>("eraseGroup", "need a eraseGroup value", eraseGroup)
        || !keys.Read<Integer>("toggleIfSelected", "need a toggleIfSelected value", toggleIfSelected)) {
        return keys.Failure();
    }
    using grapheditcommands::Flag;
    command::Scene::SelectByUuid(uuid, Flag(eraseGroup), Flag(toggleIfSelected));
    return Reply(true, "Done");
}

DeselectByUUID::DeselectByUUID()
    : Callback("scene", "deselectByUUID", { { "uuid", "string" } }, "void")
{
}

std::string DeselectByUUID::Execute(const Parameters& parameters)
{
    OrderedKeys keys(*this, parameters);
    std::string uuid;
    if (!keys.Text("uuid", "need a uuid value", uuid)) {
        return keys.Failure();
    }
    command::Scene::DeselectByUUID(uuid);
    return Reply(true, "Done");
}

ClearDefaultNodesSelectionGroup::ClearDefaultNodesSelectionGroup()
    : Callback("scene", "clearDefaultNodesSelectionGroup", {}, "void")
{
}

std::string ClearDefaultNodesSelectionGroup::Execute(const Parameters& /*parameters*/)
{
    command::Scene::ClearDefaultNodesSelectionGroup();
    return Reply(true, "Done");
}

MoveDefaultNodesSelectionGroup::MoveDefaultNodesSelectionGroup()
    : Callback(
        "scene", "moveDefaultNodesSelectionGroup", { { "direction", "string" }, { "eraseGroup", "integer" } }, "void")
{
}

// The direction is handed over as read, without being compared with a set of known words here. The
// reply is the text the command layer returns for the move.
std::string MoveDefaultNodesSelectionGroup::Execute(const Parameters& parameters)
{
    OrderedKeys keys(*this, parameters);
    std::string direction;
    int eraseGroup = 0;
    if (!keys.Text("direction", "need a direction value", direction)
        || !keys.Read<Integer>("eraseGroup", "need a eraseGroup value", eraseGroup)) {
        return keys.Failure();
    }
    return Reply(true, command::Scene::MoveDefaultNodesSelectionGroup(direction, grapheditcommands::Flag(eraseGroup)));
}

SetDefaultSelectedNodesLeader::SetDefaultSelectedNodesLeader()
    : Callback("scene", "setDefaultSelectedNodesLeader", { { "leaderUuid", "string" } }, "void")
{
}

// The key is "leaderUuid", not the "uuid" that the other commands on a single node use.
std::string SetDefaultSelectedNodesLeader::Execute(const Parameters& parameters)
{
    OrderedKeys keys(*this, parameters);
    std::string leader;
    if (!keys.Text("leaderUuid", "need a leaderUuid value", leader)) {
        return keys.Failure();
    }
    command::Scene::SetDefaultSelectedNodesLeader(leader);
    return Reply(true, "Done");
}

} // namespace velk::jsonengine::scene

namespace velk::jsonengine {

// Appends the fifteen commands to the end of the list and leaves what it already holds in place.
// Ownership moves to the list with each unique_ptr. A new command class has to be added here to be
// part of the family, and a second call on the same list would append a second set.
void AddSceneGraphEditCommands(CallbackList& list)
{
    using namespace scene;
    list.push_back(std::make_unique<Connect>());
    list.push_back(std::make_unique<CreateNode>());
    list.push_back(std::make_unique<DeleteNode>());
    list.push_back(std::make_unique<DeleteSelectedNodes>());
    list.push_back(std::make_unique<CreateSelectionGroup>());
    list.push_back(std::make_unique<CreateNewAnnotation>());
    list.push_back(std::make_unique<CreateTrails>());
    list.push_back(std::make_unique<SelectByClick>());
    list.push_back(std::make_unique<SelectByRect>());
    list.push_back(std::make_unique<EndSelectByRect>());
    list.push_back(std::make_unique<SelectByUuid>());
    list.push_back(std::make_unique<DeselectByUUID>());
    list.push_back(std::make_unique<ClearDefaultNodesSelectionGroup>());
    list.push_back(std::make_unique<MoveDefaultNodesSelectionGroup>());
    list.push_back(std::make_unique<SetDefaultSelectedNodesLeader>());
}

} // namespace velk::jsonengine
