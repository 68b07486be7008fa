/*
 * Carries out the scene commands for the rig's selection, mirroring and poses by calling the
 * command layer and wrapping the outcome in a reply. Many of them read no parameter and answer a
 * fixed "Done"; others pass on a text, a list of uuids or a status that the command layer
 * returned. Where keys are needed, they are read first and a missing one ends the command before
 * the scene is touched. The three mirror settings share one helper and differ only in their
 * setter. AddScenePoseMirrorCommands puts one object of each class into the caller's list.
 */
#include "jsonengine/ScenePoseMirrorCommands.h"

#include "jsonengine/CommandFamilies.h"

#include "command/Joint.h"
#include "command/Mirror.h"
#include "command/PreferredBends.h"
#include "command/Scene.h"
#include "jsonengine/ExecutePattern.h"
#include "jsonengine/OrderedKeys.h"
#include "jsonengine/Readings.h"
#include "jsonengine/ReplyForms.h"

#include <memory>
#include <vector>

namespace velk::jsonengine::scene {

namespace posemirrorcommands {

// "[a,b]", "[]" when empty: one text without quotes, not a JSON array; the bridge strips the brackets.
std::string UuidListText(const std::vector<std::string>& uuids)
{
    std::string text = "[";
    for (const std::string& uuid : uuids) {
        // Every uuid gets a comma behind it, the last one too, so a and b give "[a,b," at the end
        // of the loop.
        text += uuid + ",";
    }
    // An empty list needs its own branch: the last character is then the opening bracket, and
    // overwriting it would leave only "]".
    if (uuids.empty()) {
        text += "]";
    } else {
        // Replaces the spare last comma, so "[a,b," becomes "[a,b]" without another pass over the
        // list.
        text.back() = ']';
    }
    return text;
}

// A mirror setting: "mode" read as an integer and kept by the mirror settings node, whatever its value; the
// setter's 0 answers "true".
std::string SetMirrorSetting(const Callback& command, const Parameters& parameters, int (*setter)(int))
{
    // The mode itself is not echoed. A setter result of 0 gives the text for true and any other
    // number the text for false, so a client learns of a refusal only from the text.
    return ExecuteOneKey<Integer>(
        command, parameters, "mode", "need a mode value", [setter](int mode) { return BoolText(setter(mode) == 0); });
}

} // namespace posemirrorcommands

AttachNumIKEffector::AttachNumIKEffector()
    : Callback("scene", "attachNumIKEffector", {}, "void")
{
}

std::string AttachNumIKEffector::Execute(const Parameters& /*parameters*/)
{
    // The flag is true whatever the list holds, so a run that yields no uuid answers "[]" as a
    // success and not as a failure.
    return Reply(true, posemirrorcommands::UuidListText(command::Joint::AttachNumIKEffector()));
}

AttachSmartFoot::AttachSmartFoot()
    : Callback("scene", "attachSmartFoot", {}, "void")
{
}

std::string AttachSmartFoot::Execute(const Parameters& /*parameters*/)
{
    // Nothing is taken from this call, so "Done" tells that it returned and not whether a foot was
    // attached.
    command::Joint::AttachSmartFoot();
    return Reply(true, "Done");
}

IncreaseSelectedJointsAndEffectorsUpInfluence::IncreaseSelectedJointsAndEffectorsUpInfluence()
    : Callback("scene", "increaseSelectedJointsAndEffectorsUpInfluence", {}, "string")
{
}

std::string IncreaseSelectedJointsAndEffectorsUpInfluence::Execute(const Parameters& /*parameters*/)
{
    // No joint and no amount is passed; both the selection and the size of a step are left to the
    // command layer. The same holds for the other three influence commands.
    command::Scene::IncreaseSelectedJointsAndEffectorsUpInfluence();
    return Reply(true, "Done");
}

DecreaseSelectedJointsAndEffectorsUpInfluence::DecreaseSelectedJointsAndEffectorsUpInfluence()
    : Callback("scene", "decreaseSelectedJointsAndEffectorsUpInfluence", {}, "string")
{
}

std::string DecreaseSelectedJointsAndEffectorsUpInfluence::Execute(const Parameters& /*parameters*/)
{
    command::Scene::DecreaseSelectedJointsAndEffectorsUpInfluence();
    return Reply(true, "Done");
}

IncreaseSelectedJointsDefaultDownInfluence::IncreaseSelectedJointsDefaultDownInfluence()
    : Callback("scene", "increaseSelectedJointsDefaultDownInfluence", {}, "string")
{
}

std::string IncreaseSelectedJointsDefaultDownInfluence::Execute(const Parameters& /*parameters*/)
{
    command::Scene::IncreaseSelectedJointsDefaultDownInfluence();
    return Reply(true, "Done");
}

DecreaseSelectedJointsDefaultDownInfluence::DecreaseSelectedJointsDefaultDownInfluence()
    : Callback("scene", "decreaseSelectedJointsDefaultDownInfluence", {}, "string")
{
}

std::string DecreaseSelectedJointsDefaultDownInfluence::Execute(const Parameters& /*parameters*/)
{
    command::Scene::DecreaseSelectedJointsDefaultDownInfluence();
    return Reply(true, "Done");
}

CopySelectedJoints::CopySelectedJoints()
    : Callback("scene", "copySelectedJoints", {}, "void")
{
}

std::string CopySelectedJoints::Execute(const Parameters& /*parameters*/)
{
    // The reply is the command layer's own text, handed on unchanged, where the reset command
    // answers a fixed "Done".
    return Reply(true, command::Scene::CopySelectedJoints());
}

PasteSelectedJoints::PasteSelectedJoints()
    : Callback("scene", "pasteSelectedJoints", {}, "void")
{
}

std::string PasteSelectedJoints::Execute(const Parameters& /*parameters*/)
{
    // The text sent by the copy command is not expected back as a parameter; whatever is pasted
    // comes from the command layer.
    return Reply(true, command::Scene::PasteSelectedJoints());
}

ResetSelectedJoints::ResetSelectedJoints()
    : Callback("scene", "resetSelectedJoints", {}, "void")
{
}

std::string ResetSelectedJoints::Execute(const Parameters& /*parameters*/)
{
    command::Scene::ResetSelectedJoints();
    return Reply(true, "Done");
}

SetCopyPastable::SetCopyPastable()
    : Callback("scene", "setCopyPastable",
        { { "nodeType", "string" }, { "attName", "string" }, { "copyPastable", "boolean" } }, "void")
{
}

std::string SetCopyPastable::Execute(const Parameters& parameters)
{
    OrderedKeys keys(*this, parameters);
    std::string nodeType;
    std::string attributeName;
    bool copyPastable = true;
    // The reads are joined by || and stop at the first one that fails, so the failure names the
    // earliest missing key. If attName and copyPastable are both absent, the client hears only of
    // attName.
    if (!keys.Text("nodeType", "need a nodeType", nodeType)
        || !keys.Text("attName", "need a attName parameter", attributeName)
        || !keys.Read<LenientSwitch>("copyPastable", "need a copyPastable parameter", copyPastable)) {
        return keys.Failure();
    }
    // The reply's flag is true once the keys were read. Whether the setting was accepted stands in
    // the text, made from the call's result.
    return Reply(true, BoolText(command::Scene::SetCopyPastable(nodeType, attributeName, copyPastable)));
}

// "mode" is declared for every mirror command; mirroring itself only needs it present.
Mirror::Mirror()
    : Callback("scene", "mirror", { { "mode", "int" } }, "boolean")
{
}

std::string Mirror::Execute(const Parameters& parameters)
{
    OrderedKeys keys(*this, parameters);
    // The value behind the key is never handed on, so mode 0 and mode 7 mirror alike.
    if (!keys.Present("mode", "need a mode value")) {
        return keys.Failure();
    }
    // The command:: prefix is needed, because inside this namespace a plain Mirror names this
    // callback class.
    command::Mirror::MirrorPose();
    return Reply(true, "true");
}

MirrorDirection::MirrorDirection()
    : Callback("scene", "mirrorDirection", { { "mode", "int" } }, "boolean")
{
}

std::string MirrorDirection::Execute(const Parameters& parameters)
{
    // Passes on a setting and mirrors nothing; the mirroring itself is asked for with the separate
    // "mirror" command.
    return posemirrorcommands::SetMirrorSetting(*this, parameters, &command::Mirror::SetMirrorDirection);
}

MirrorOperation::MirrorOperation()
    : Callback("scene", "mirrorOperation", { { "mode", "int" } }, "boolean")
{
}

std::string MirrorOperation::Execute(const Parameters& parameters)
{
    return posemirrorcommands::SetMirrorSetting(*this, parameters, &command::Mirror::SetMirrorOperation);
}

MirrorReferencePlane::MirrorReferencePlane()
    : Callback("scene", "mirrorReferencePlane", { { "mode", "int" } }, "boolean")
{
}

std::string MirrorReferencePlane::Execute(const Parameters& parameters)
{
    return posemirrorcommands::SetMirrorSetting(*this, parameters, &command::Mirror::SetMirrorReferencePlane);
}

// Declares "name", as the pose panel always has; the key read is "poseName".
CreatePose::CreatePose()
    : Callback("scene", "createPose", { { "name", "string" } }, "void")
{
}

std::string CreatePose::Execute(const Parameters& parameters)
{
    OrderedKeys keys(*this, parameters);
    std::string name;
    // Returning here keeps the order that matters: no pose is created until its name has been
    // read.
    if (!keys.Text("poseName", "Need a pose name", name)) {
        return keys.Failure();
    }
    command::Scene::CreatePose(name);
    return Reply(true, "Done");
}

SetCurrentPoseAsRefPose::SetCurrentPoseAsRefPose()
    : Callback("scene", "setCurrentPoseAsRefPose", {}, "void")
{
}

std::string SetCurrentPoseAsRefPose::Execute(const Parameters& /*parameters*/)
{
    command::Scene::SetCurrentPoseAsRefPose();
    return Reply(true, "Done");
}

SetCurrentPoseAsPreferredPose::SetCurrentPoseAsPreferredPose()
    : Callback("scene", "setCurrentPoseAsPreferredPose", {}, "void")
{
}

// Answers what the user read: what it set, or why it set nothing.
std::string SetCurrentPoseAsPreferredPose::Execute(const Parameters& /*parameters*/)
{
    // Kept in a local so that both fields come from one call; asking twice would run the command
    // twice.
    const command::PreferredBends::Report report = command::Scene::SetCurrentPoseAsPreferredPose();
    // The flag follows the report, so unlike its neighbours this command can answer a failure
    // although it has no key to miss.
    return Reply(report.taken, report.what);
}

SetCurrentPoseInDefaultSequence::SetCurrentPoseInDefaultSequence()
    : Callback("scene", "setCurrentPoseInDefaultSequence", { { "poseIndex", "int" } }, "void")
{
}

std::string SetCurrentPoseInDefaultSequence::Execute(const Parameters& parameters)
{
    return ExecuteOneKey<Integer>(*this, parameters, "poseIndex", "need a poseIndex value", [](int poseIndex) {
        // The index is passed on without a range check, so -1 or a number past the last pose goes
        // to the command layer as it is.
        command::Scene::SetCurrentPoseInDefaultSequence(poseIndex);
        return std::string("Done");
    });
}

ApplyNextPoseInDefaultSequence::ApplyNextPoseInDefaultSequence()
    : Callback("scene", "applyNextPoseInDefaultSequence", {}, "void")
{
}

std::string ApplyNextPoseInDefaultSequence::Execute(const Parameters& /*parameters*/)
{
    // No index goes in or comes out. The place in the sequence is kept by the command layer, and
    // "Done" does not tell which pose is now applied.
    command::Scene::ApplyNextPoseInDefaultSequence();
    return Reply(true, "Done");
}

ApplyPreviousPoseInDefaultSequence::ApplyPreviousPoseInDefaultSequence()
    : Callback("scene", "applyPreviousPoseInDefaultSequence", {}, "void")
{
}

std::string ApplyPreviousPoseInDefaultSequence::Execute(const Parameters& /*parameters*/)
{
    // The counterpart of the next-pose command; whether the first pose wraps round to the last is
    // not decided here.
    command::Scene::ApplyPreviousPoseInDefaultSequence();
    return Reply(true, "Done");
}

} // namespace velk::jsonengine::scene

namespace velk::jsonengine {

// Appends twenty new objects behind the list's present entries and passes their ownership to it. A
// class left out here is not added by this function, even though it compiles.
void AddScenePoseMirrorCommands(CallbackList& list)
{
    using namespace scene;
    list.push_back(std::make_unique<AttachNumIKEffector>());
    list.push_back(std::make_unique<AttachSmartFoot>());
    list.push_back(std::make_unique<IncreaseSelectedJointsAndEffectorsUpInfluence>());
    list.push_back(std::make_unique<DecreaseSelectedJointsAndEffectorsUpInfluence>());
    list.push_back(std::make_unique<IncreaseSelectedJointsDefaultDownInfluence>());
    list.push_back(std::make_unique<DecreaseSelectedJointsDefaultDownInfluence>());
    list.push_back(std::make_unique<CopySelectedJoints>());
    list.push_back(std::make_unique<PasteSelectedJoints>());
    list.push_back(std::make_unique<ResetSelectedJoints>());
    list.push_back(std::make_unique<SetCopyPastable>());
    list.push_back(std::make_unique<Mirror>());
    list.push_back(std::make_unique<MirrorDirection>());
    list.push_back(std::make_unique<MirrorOperation>());
    list.push_back(std::make_unique<MirrorReferencePlane>());
    list.push_back(std::make_unique<CreatePose>());
    list.push_back(std::make_unique<SetCurrentPoseAsRefPose>());
    list.push_back(std::make_unique<SetCurrentPoseAsPreferredPose>());
    list.push_back(std::make_unique<SetCurrentPoseInDefaultSequence>());
    list.push_back(std::make_unique<ApplyNextPoseInDefaultSequence>());
    list.push_back(std::make_unique<ApplyPreviousPoseInDefaultSequence>());
}

} // namespace velk::jsonengine
