/*
 * Handles the requests that set up the IK solvers, the reference pose and the IK properties of
 * selected joints and effectors. One key, or none, is read per command and passed to one command
 * layer function. Solver settings go through SetInteger or SetDecimal and answer with what the
 * setter returned; the reference pose and selection settings answer with the value that was sent;
 * the commands without keys go through Done. The difference matters to callers, as only the first
 * group tells them what the command layer made of the value. AddSceneSolverCommands builds the
 * set.
 */
#include "jsonengine/SceneSolverCommands.h"

#include "jsonengine/CommandFamilies.h"

#include "command/Effector.h"
#include "command/Scene.h"
#include "jsonengine/ExecutePattern.h"
#include "jsonengine/Readings.h"
#include "jsonengine/ReplyForms.h"

#include <memory>

namespace velk::jsonengine::scene {

namespace solver_commands {

// An integer setting of the IK manager, answered with what the command layer returns: the value in force, the
// mode written or its refusal value.
template <typename Result, typename Argument>
std::string SetInteger(const Callback& command, const Parameters& parameters, const char* key, const char* missingText,
    Result (*setter)(Argument))
{
    // Result and Argument are deduced from the setter's address, so setters with different
    // integer-like types share this one function, and CallWith passes the int on to whichever type
    // the setter takes. The cast to long long gives IntegerText one type to print and keeps large
    // unsigned results whole: 4294967295 stays that number, where a cast to a 32-bit int would
    // make it -1.
    return ExecuteOneKey<Integer>(command, parameters, key, missingText,
        [setter](int value) { return IntegerText(static_cast<long long>(CallWith(setter, value))); });
}

// A damping or tolerance: the value in force with six decimals.
std::string SetDecimal(const Callback& command, const Parameters& parameters, const char* key, const char* missingText,
    double (*setter)(double))
{
    // The setter receives the full double; only the reply is shortened. A value of 0.5 in force is
    // answered as 0.500000, but 0.0000001 is answered as 0.000000, so a reply of zero does not
    // prove that the setting is zero.
    return ExecuteOneKey<Decimal>(
        command, parameters, key, missingText, [setter](double value) { return SixDecimals(setter(value)); });
}

// The selection's influence steps and the effector snap say nothing of their outcome.
std::string Done(const Callback& command, void (*operation)())
{
    // The operation returns void, so there is no result to pass on: "Done" means that it ran to
    // its end, not that anything was selected or changed.
    operation();
    return command.Reply(true, "Done");
}

} // namespace solver_commands

// The key "numikmode" is written here for the declaration and again in Execute for the reading.
// The two have to stay alike, and the same holds for the other commands with a key.
SetNumIKMode::SetNumIKMode()
    : Callback("scene", "setNumIKMode", { { "numikmode", "integer" } }, "integer")
{
}

// Without OpenCL the command layer falls back to the multi-core solve and answers 1.
std::string SetNumIKMode::Execute(const Parameters& parameters)
{
    // The caller should take the mode from the reply instead of assuming the one it sent, because
    // the two differ when the fallback applies.
    return solver_commands::SetInteger(
        *this, parameters, "numikmode", "need a numikmode value", &command::Scene::SetNumIKMode);
}

SetNumIKMaxIters::SetNumIKMaxIters()
    : Callback("scene", "setNumIKMaxIters", { { "numikMaxIters", "integer" } }, "integer")
{
}

std::string SetNumIKMaxIters::Execute(const Parameters& parameters)
{
    // Passing the address works because the setter's type can be deduced from it. If
    // SetNumIKMaxIters gained a second overload that also takes one argument, the deduction would
    // be ambiguous and this call would stop compiling.
    return solver_commands::SetInteger(
        *this, parameters, "numikMaxIters", "need a numikMaxIters parameter", &command::Scene::SetNumIKMaxIters);
}

SetNumIKMaxDamping::SetNumIKMaxDamping()
    : Callback("scene", "setNumIKMaxDamping", { { "numikMaxDamping", "double" } }, "double")
{
}

std::string SetNumIKMaxDamping::Execute(const Parameters& parameters)
{
    // SetDecimal names the setter's type in full, double to double, so a setter with another
    // signature, float for instance, is rejected by the compiler instead of being converted.
    return solver_commands::SetDecimal(
        *this, parameters, "numikMaxDamping", "need a numikMaxDamping parameter", &command::Scene::SetNumIKMaxDamping);
}

SetNumIKRelTransTolerance::SetNumIKRelTransTolerance()
    : Callback("scene", "setNumIKRelTransTolerance", { { "numIKRelTransTolerance", "double" } }, "double")
{
}

std::string SetNumIKRelTransTolerance::Execute(const Parameters& parameters)
{
    // This key is spelled with a capital "IK", unlike "numikMaxDamping" above. The declaration and
    // the reading agree on it, so evening out the spelling would change what callers have to send.
    return solver_commands::SetDecimal(*this, parameters, "numIKRelTransTolerance",
        "need a numIKRelTransTolerance parameter", &command::Scene::SetNumIKRelTransTolerance);
}

SetPlayblastNumIKMaxIters::SetPlayblastNumIKMaxIters()
    : Callback("scene", "setPlayblastNumIKMaxIters", { { "maxIterations", "integer" } }, "integer")
{
}

std::string SetPlayblastNumIKMaxIters::Execute(const Parameters& parameters)
{
    // The playblast settings have setters of their own, and their keys drop the "numik" prefix:
    // "maxIterations" here against "numikMaxIters" for the other limit. A request copied from one
    // command to the other therefore lacks its key.
    return solver_commands::SetInteger(*this, parameters, "maxIterations", "need a maxIterations parameter",
        &command::Scene::SetPlayblastNumIKMaxIters);
}

SetPlayblastNumIKMaxDamping::SetPlayblastNumIKMaxDamping()
    : Callback("scene", "setPlayblastNumIKMaxDamping", { { "maxDamping", "double" } }, "double")
{
}

std::string SetPlayblastNumIKMaxDamping::Execute(const Parameters& parameters)
{
    return solver_commands::SetDecimal(
        *this, parameters, "maxDamping", "need a maxDamping parameter", &command::Scene::SetPlayblastNumIKMaxDamping);
}

SetPlayblastNumIKRelTransTolerance::SetPlayblastNumIKRelTransTolerance()
    : Callback("scene", "setPlayblastNumIKRelTransTolerance", { { "relTransTolerance", "double" } }, "double")
{
}

std::string SetPlayblastNumIKRelTransTolerance::Execute(const Parameters& parameters)
{
    // Answers with six decimals like the other tolerance, so the two replies can be compared as
    // text only to that precision.
    return solver_commands::SetDecimal(*this, parameters, "relTransTolerance", "need a relTransTolerance parameter",
        &command::Scene::SetPlayblastNumIKRelTransTolerance);
}

SetPFIKMode::SetPFIKMode()
    : Callback("scene", "setPFIKMode", { { "pfikmode", "integer" } }, "integer")
{
}

std::string SetPFIKMode::Execute(const Parameters& parameters)
{
    // Shares SetInteger with the setNumIKMode command but has its own key and setter, so the two
    // modes are set by separate requests.
    return solver_commands::SetInteger(
        *this, parameters, "pfikmode", "need a pfikmode value", &command::Scene::SetPFIKMode);
}

SetPFIKGhostVis::SetPFIKGhostVis()
    : Callback("scene", "setPFIKGhostVis", { { "pfikGhostVis", "integer" } }, "integer")
{
}

std::string SetPFIKGhostVis::Execute(const Parameters& parameters)
{
    // Sent and answered as an integer, not as a boolean like the reference pose visibility below;
    // the reply is the number the setter returned.
    return solver_commands::SetInteger(
        *this, parameters, "pfikGhostVis", "need a pfikGhostVis value", &command::Scene::SetPFIKGhostVis);
}

// The commands from here on echo the value sent, not the state reached: a refusal reaches the user as a Warning.
SetRefPoseMode::SetRefPoseMode()
    : Callback("scene", "setRefPoseMode", { { "refPoseMode", "integer" } }, "integer")
{
}

std::string SetRefPoseMode::Execute(const Parameters& parameters)
{
    // SetInteger would not do here, since it answers with the setter's result. This lambda drops
    // whatever the setter gives back and returns the mode it was called with: a request for 2 is
    // answered with 2 even when it was refused.
    return ExecuteOneKey<Integer>(*this, parameters, "refPoseMode", "need a refPoseMode parameter", [](int mode) {
        CallWith(&command::Scene::SetRefPoseMode, mode);
        return IntegerText(mode);
    });
}

SetRefPoseVisibility::SetRefPoseVisibility()
    : Callback("scene", "setRefPoseVisibility", { { "visible", "boolean" } }, "boolean")
{
}

std::string SetRefPoseVisibility::Execute(const Parameters& parameters)
{
    // The reply is rebuilt from the bool that was read, so it comes in BoolText's form and not
    // necessarily in the spelling the caller used.
    return ExecuteOneKey<LenientSwitch>(*this, parameters, "visible", "need a visible parameter", [](bool visible) {
        command::Scene::SetRefPoseVisibility(visible);
        return BoolText(visible);
    });
}

SetPinningModeSelectedEffectors::SetPinningModeSelectedEffectors()
    : Callback("scene", "setPinningModeSelectedEffectors", { { "pinningMode", "integer" } }, "double")
{
}

std::string SetPinningModeSelectedEffectors::Execute(const Parameters& parameters)
{
    // The mode is read as an integer but answered with two decimals, in keeping with the declared
    // "double" result: mode 2 comes back as 2.00. A caller that parses the reply strictly as an
    // integer would stumble over it.
    return ExecuteOneKey<Integer>(*this, parameters, "pinningMode", "need a pinningMode", [](int mode) {
        command::Effector::SetPinningModeSelectedEffectors(mode);
        return TwoDecimals(mode);
    });
}

SetSelectedJointsAnatomicalType::SetSelectedJointsAnatomicalType()
    : Callback("scene", "setSelectedJointsAnatomicalType", { { "anatomicalType", "integer" } }, "integer")
{
}

std::string SetSelectedJointsAnatomicalType::Execute(const Parameters& parameters)
{
    // The lambda runs only after the key has been read as an integer, so a missing or unreadable
    // type leaves the selected joints as they were.
    return ExecuteOneKey<Integer>(
        *this, parameters, "anatomicalType", "need an anatomicalType parameter", [](int type) {
            command::Scene::SetSelectedJointsAnatomicalType(type);
            return IntegerText(type);
        });
}

SetSelectedJointsSketchable::SetSelectedJointsSketchable()
    : Callback("scene", "setSelectedJointsSketchable", { { "sketchable", "boolean" } }, "boolean")
{
}

std::string SetSelectedJointsSketchable::Execute(const Parameters& parameters)
{
    // One value goes to the whole selection, and the reply repeats that value; it does not say how
    // many joints took it.
    return ExecuteOneKey<LenientSwitch>(
        *this, parameters, "sketchable", "need a sketchable parameter", [](bool sketchable) {
            command::Scene::SetSelectedJointsSketchable(sketchable);
            return BoolText(sketchable);
        });
}

SetSelectedJointsAndEffectorsUpInfluenceToFirstBranch::SetSelectedJointsAndEffectorsUpInfluenceToFirstBranch()
    : Callback("scene", "setSelectedJointsAndEffectorsUpInfluenceToFirstBranch", {}, "void")
{
}

std::string SetSelectedJointsAndEffectorsUpInfluenceToFirstBranch::Execute(const Parameters&)
{
    // Works on the current selection and takes no keys, so the selection has to be made before
    // this request is sent. The same goes for the influence commands that follow.
    return solver_commands::Done(*this, &command::Scene::SetSelectedJointsAndEffectorsUpInfluenceToFirstBranch);
}

SetSelectedJointsAndEffectorsUpInfluenceToRoot::SetSelectedJointsAndEffectorsUpInfluenceToRoot()
    : Callback("scene", "setSelectedJointsAndEffectorsUpInfluenceToRoot", {}, "void")
{
}

std::string SetSelectedJointsAndEffectorsUpInfluenceToRoot::Execute(const Parameters&)
{
    return solver_commands::Done(*this, &command::Scene::SetSelectedJointsAndEffectorsUpInfluenceToRoot);
}

SetSelectedJointsDownInfluenceToTip::SetSelectedJointsDownInfluenceToTip()
    : Callback("scene", "setSelectedJointsDownInfluenceToTip", {}, "void")
{
}

std::string SetSelectedJointsDownInfluenceToTip::Execute(const Parameters&)
{
    return solver_commands::Done(*this, &command::Scene::SetSelectedJointsDownInfluenceToTip);
}

SetSelectedJointsDownInfluenceToZero::SetSelectedJointsDownInfluenceToZero()
    : Callback("scene", "setSelectedJointsDownInfluenceToZero", {}, "void")
{
}

std::string SetSelectedJointsDownInfluenceToZero::Execute(const Parameters&)
{
    return solver_commands::Done(*this, &command::Scene::SetSelectedJointsDownInfluenceToZero);
}

SnapSelectedNumIKEffectorsToJoint::SnapSelectedNumIKEffectorsToJoint()
    : Callback("scene", "snapSelectedNumIKEffectorsToJoint", {}, "void")
{
}

std::string SnapSelectedNumIKEffectorsToJoint::Execute(const Parameters&)
{
    // The only command without keys here that calls the Effector functions instead of the Scene
    // ones; Done accepts either, since both have the same void signature.
    return solver_commands::Done(*this, &command::Effector::SnapSelectedNumIKEffectorsToJoint);
}

} // namespace velk::jsonengine::scene

namespace velk::jsonengine {

// Appends to whatever the list already holds and hands over ownership of each command. The using
// directive is kept inside the function so that the names of namespace scene do not spread through
// the enclosing one.
void AddSceneSolverCommands(CallbackList& list)
{
    using namespace scene;
    list.push_back(std::make_unique<SetNumIKMode>());
    list.push_back(std::make_unique<SetNumIKMaxIters>());
    list.push_back(std::make_unique<SetNumIKMaxDamping>());
    list.push_back(std::make_unique<SetNumIKRelTransTolerance>());
    list.push_back(std::make_unique<SetPlayblastNumIKMaxIters>());
    list.push_back(std::make_unique<SetPlayblastNumIKMaxDamping>());
    list.push_back(std::make_unique<SetPlayblastNumIKRelTransTolerance>());
    list.push_back(std::make_unique<SetPFIKMode>());
    list.push_back(std::make_unique<SetPFIKGhostVis>());
    list.push_back(std::make_unique<SetRefPoseMode>());
    list.push_back(std::make_unique<SetRefPoseVisibility>());
    list.push_back(std::make_unique<SetPinningModeSelectedEffectors>());
    list.push_back(std::make_unique<SetSelectedJointsAnatomicalType>());
    list.push_back(std::make_unique<SetSelectedJointsSketchable>());
    list.push_back(std::make_unique<SetSelectedJointsAndEffectorsUpInfluenceToFirstBranch>());
    list.push_back(std::make_unique<SetSelectedJointsAndEffectorsUpInfluenceToRoot>());
    list.push_back(std::make_unique<SetSelectedJointsDownInfluenceToTip>());
    list.push_back(std::make_unique<SetSelectedJointsDownInfluenceToZero>());
    list.push_back(std::make_unique<SnapSelectedNumIKEffectorsToJoint>());
}

} // namespace velk::jsonengine
