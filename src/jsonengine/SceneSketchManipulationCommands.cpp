/*
 * Turns the parameters of scene requests into calls for the pose sketch, scene lines, selection
 * drags, the brush and the stored camera, and turns the results into reply text. Constructors give
 * Callback the command's family, name, declared parameters and result type; Execute then reads the
 * keys, if there are any, calls the command layer and builds one reply. Point commands share
 * AtScreenPoint and drags share Drag, so each group reads and fails in the same way. The commands
 * hold no stroke or selection of their own: that state lies behind the command layer.
 * AddSceneSketchManipulationCommands builds the set for the caller's list.
 */
#include "jsonengine/SceneSketchManipulationCommands.h"

#include "jsonengine/CommandFamilies.h"

#include "command/CurveEdit.h"
#include "command/Scene.h"
#include "command/Sketch.h"
#include "jsonengine/ExecutePattern.h"
#include "jsonengine/OrderedKeys.h"
#include "jsonengine/Readings.h"
#include "jsonengine/ReplyForms.h"

#include <memory>

namespace velk::jsonengine::scene {

namespace sketch_commands {

// Declaration only: AtScreenPoint reads "x" and "y" through its own literals, so renaming a key
// means changing both places. As these are namespace-scope objects, commands should be constructed
// after this file's globals are initialised, not from another file's static initialiser.
const DeclaredParameters kScreenPoint = { { "x", "integer" }, { "y", "integer" } };
// Shared by the two drag commands and matched by the literals in Drag. The declared type is
// "float", while the values are read and passed on as double.
const DeclaredParameters kDelta = { { "deltaX", "float" }, { "deltaY", "float" } };

// A view pixel "x", "y" handed to `operation`; `answer` makes the response from what it returned.
template <typename Operation, typename Answer>
std::string AtScreenPoint(const Callback& command, const Parameters& parameters, Operation&& operation, Answer&& answer)
{
    OrderedKeys keys(command, parameters);
    int x = 0;
    int y = 0;
    // The || stops at the first key that fails, so a request lacking both coordinates is refused
    // for x and y is not looked at. The operation has not run by then, so a refused request leaves
    // the sketch untouched.
    if (!keys.Read<Integer>("x", "could not find x", x) || !keys.Read<Integer>("y", "could not find y", y)) {
        return keys.Failure();
    }
    // The reply is marked successful whenever both keys were read. A refusal by the operation
    // shows only in the text: for x = -5 it returns -1, and AddedText turns that into the text for
    // false.
    return command.Reply(true, answer(operation(x, y)));
}

// The point operations answer 0 when they added the point, -1 for a negative coordinate.
std::string AddedText(int result)
{
    // The test is against 0, not a plain conversion to bool, which would turn the results round: 0
    // has to give true and -1 false.
    return BoolText(result == 0);
}

// A drag step: the pointer's move since the previous event, answered with the last selected node the command
// layer returns ("" when nothing moved). A non-finite move reaches no transform.
std::string Drag(const Callback& command, const Parameters& parameters, std::string (*step)(double, double))
{
    // A plain function pointer is taken, so a step must be a static or free function with exactly
    // this signature; a lambda with captures would not fit.
    OrderedKeys keys(command, parameters);
    double deltaX = 0.0;
    double deltaY = 0.0;
    // Both moves must be read before the step runs, so a request with a good deltaX and a bad
    // deltaY moves nothing instead of dragging along one axis.
    if (!keys.Read<FiniteDecimal>("deltaX", "need a deltaX value", deltaX)
        || !keys.Read<FiniteDecimal>("deltaY", "need a deltaY value", deltaY)) {
        return keys.Failure();
    }
    return command.Reply(true, step(deltaX, deltaY));
}

} // namespace sketch_commands

Clicked::Clicked()
    : Callback("scene", "clicked", sketch_commands::kScreenPoint, "boolean")
{
}

std::string Clicked::Execute(const Parameters& parameters)
{
    // The first point goes to StartSketch, whereas AddLine passes its points to the function of
    // its own name; both answer through AddedText.
    return sketch_commands::AtScreenPoint(
        *this, parameters, &command::Sketch::StartSketch, &sketch_commands::AddedText);
}

AddLine::AddLine()
    : Callback("scene", "addLine", sketch_commands::kScreenPoint, "boolean")
{
}

std::string AddLine::Execute(const Parameters& parameters)
{
    return sketch_commands::AtScreenPoint(*this, parameters, &command::Sketch::AddLine, &sketch_commands::AddedText);
}

EndSketch::EndSketch()
    : Callback("scene", "endSketch", sketch_commands::kScreenPoint, "boolean")
{
}

// The sketch's outcome reaches the user through the messages, the bus and the undo history, not the reply.
std::string EndSketch::Execute(const Parameters& parameters)
{
    // AtScreenPoint feeds the operation's result to the answer, so the first lambda returns a 0
    // that the second one ignores. Once both coordinates are read the reply is "true", even for a
    // negative one, unlike the reply of Clicked or AddLine.
    return sketch_commands::AtScreenPoint(
        *this, parameters,
        [](int x, int y) {
            command::Sketch::EndSketch(x, y);
            return 0;
        },
        [](int) { return std::string("true"); });
}

ClearSketch::ClearSketch()
    : Callback("scene", "clearStroke", {}, "boolean")
{
}

// Whatever tool is in use, both strokes go: the pose sketch's and the curve edit's.
std::string ClearSketch::Execute(const Parameters&)
{
    command::Sketch::ClearSketch();
    command::CurveEdit::ClearSketch();
    return Reply(true, "true");
}

AddSceneLine::AddSceneLine()
    : Callback("scene", "addSceneLine", sketch_commands::kScreenPoint, "boolean")
{
}

std::string AddSceneLine::Execute(const Parameters& parameters)
{
    // The same reading and the same 0 or -1 convention as the sketch points, but the point goes to
    // the scene lines, which ClearSceneLines empties separately from ClearSketch.
    return sketch_commands::AtScreenPoint(
        *this, parameters, &command::Scene::AddSceneLine, &sketch_commands::AddedText);
}

ClearSceneLines::ClearSceneLines()
    : Callback("scene", "clearSceneLines", {}, "void")
{
}

std::string ClearSceneLines::Execute(const Parameters&)
{
    // Takes no keys, so whatever parameters are sent are ignored and the call cannot fail for want
    // of one.
    command::Scene::ClearSceneLines();
    return Reply(true, "Done");
}

Draw3DLine::Draw3DLine()
    : Callback("scene", "draw3DLine",
        { { "posX", "float" }, { "posY", "float" }, { "posZ", "float" }, { "x1", "integer" }, { "y1", "integer" },
            { "x2", "integer" }, { "y2", "integer" }, { "r", "float" }, { "g", "float" }, { "b", "float" },
            { "a", "float" } },
        "string")
{
}

std::string Draw3DLine::Execute(const Parameters& parameters)
{
    OrderedKeys keys(*this, parameters);
    // The arrays follow the order of the keys: ends holds x1, y1, x2, y2 and color holds r, g, b,
    // a. The call at the end relies on these positions.
    double position[3] = {};
    int ends[4] = {};
    double color[4] = {};
    // The && chain reads the eleven keys in their declared order and stops at the first failure.
    // If both posZ and a are missing, the refusal concerns posZ. Slots not reached keep their
    // zeros, but the early return below keeps these from being drawn.
    const bool read = keys.Read<FiniteDecimal>("posX", "need a posX value", position[0])
        && keys.Read<FiniteDecimal>("posY", "need a posY value", position[1])
        && keys.Read<FiniteDecimal>("posZ", "need a posZ value", position[2])
        && keys.Read<Integer>("x1", "need a x1 value", ends[0]) && keys.Read<Integer>("y1", "need a y1 value", ends[1])
        && keys.Read<Integer>("x2", "need a x2 value", ends[2]) && keys.Read<Integer>("y2", "need a y2 value", ends[3])
        && keys.Read<FiniteDecimal>("r", "need a color r value", color[0])
        && keys.Read<FiniteDecimal>("g", "need a color g value", color[1])
        && keys.Read<FiniteDecimal>("b", "need a color b value", color[2])
        && keys.Read<FiniteDecimal>("a", "need a color a value", color[3]);
    if (!read) {
        return keys.Failure();
    }
    // The text returned by the command layer becomes the reply unchanged, so its form is decided
    // there and not here.
    return Reply(true,
        command::Scene::Draw3DLine(position[0], position[1], position[2], ends[0], ends[1], ends[2], ends[3], color[0],
            color[1], color[2], color[3]));
}

ManipulateSelectedNodes::ManipulateSelectedNodes()
    : Callback("scene", "manipulateSelectedNodes", sketch_commands::kDelta, "void")
{
}

std::string ManipulateSelectedNodes::Execute(const Parameters& parameters)
{
    return sketch_commands::Drag(*this, parameters, &command::Scene::ManipulateSelectedNodes);
}

RotateSelectedNodes::RotateSelectedNodes()
    : Callback("scene", "rotateSelectedNodes", sketch_commands::kDelta, "void")
{
}

std::string RotateSelectedNodes::Execute(const Parameters& parameters)
{
    return sketch_commands::Drag(*this, parameters, &command::Scene::RotateSelectedNodes);
}

SetBrush::SetBrush()
    : Callback("scene", "setBrush", { { "brush", "int" } }, "void")
{
}

// "-1" reads as 4294967295, which the command layer refuses like any brush above the last one.
std::string SetBrush::Execute(const Parameters& parameters)
{
    // The number in the reply is what SetBrush returned, not an echo of the request, so a caller
    // learns from it how the request ended.
    return ExecuteOneKey<Unsigned>(*this, parameters, "brush", "could not find brush parameter",
        [](unsigned brush) { return IntegerText(command::Scene::SetBrush(brush)); });
}

SetBrushThreshold::SetBrushThreshold()
    : Callback("scene", "setBrushThreshold", { { "threshold", "int" } }, "boolean")
{
}

std::string SetBrushThreshold::Execute(const Parameters& parameters)
{
    // In contrast to SetBrush, the answer is a fixed "true" once the threshold has been read; it
    // carries nothing about what the command layer did with the value.
    return ExecuteOneKey<Integer>(*this, parameters, "threshold", "could not find mode", [](int threshold) {
        command::Scene::SetBrushThreshold(threshold);
        return std::string("true");
    });
}

MoveCameraToStoredPosition::MoveCameraToStoredPosition()
    : Callback("scene", "moveCameraToStoredPosition", { { "uuid", "string" } }, "void")
{
}

std::string MoveCameraToStoredPosition::Execute(const Parameters& parameters)
{
    const auto uuid = parameters.find("uuid");
    // Only an absent key is refused here. A uuid that is present but empty is passed on like any
    // other, and "Done" says that the call was made, not that a camera moved.
    if (uuid == parameters.end()) {
        return Reply(false, "need a uuid value");
    }
    command::Scene::MoveCameraToStoredPosition(uuid->second);
    return Reply(true, "Done");
}

} // namespace velk::jsonengine::scene

namespace velk::jsonengine {

// The list takes ownership of each command through its unique_ptr. A new command class has to be
// added here to join the set, and a second call on the same list would append every command again.
void AddSceneSketchManipulationCommands(CallbackList& list)
{
    using namespace scene;
    list.push_back(std::make_unique<Clicked>());
    list.push_back(std::make_unique<AddLine>());
    list.push_back(std::make_unique<EndSketch>());
    list.push_back(std::make_unique<ClearSketch>());
    list.push_back(std::make_unique<AddSceneLine>());
    list.push_back(std::make_unique<ClearSceneLines>());
    list.push_back(std::make_unique<Draw3DLine>());
    list.push_back(std::make_unique<ManipulateSelectedNodes>());
    list.push_back(std::make_unique<RotateSelectedNodes>());
    list.push_back(std::make_unique<SetBrush>());
    list.push_back(std::make_unique<SetBrushThreshold>());
    list.push_back(std::make_unique<MoveCameraToStoredPosition>());
}

} // namespace velk::jsonengine
