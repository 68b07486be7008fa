/*
 * Runs the scene commands that create, open, merge, import, save, export and version a scene, redo
 * a step, check the nodes and load or save the sketch state. Four of the file commands share
 * WithUrl, while ImportFile repeats its lookup because it must also carry a reason back. Replies
 * follow two conventions: the file commands put the outcome in the response and report success
 * once the URL was found, whereas CreateVersion and Redo turn a false result into a failed reply.
 */
#include "jsonengine/SceneFileCommands.h"

#include "jsonengine/CommandFamilies.h"
#include "jsonengine/ReplyForms.h"

#include "command/CheckedMutex.h"
#include "command/Scene.h"
#include "command/Sketch.h"

#include <memory>
#include <mutex>

namespace velk::jsonengine::scene {

namespace file_commands {

// The five file commands read "URL" (though they declare "url") and answer what the command layer answers:
// whether the file was loaded, the path written, or the export's message.
std::string WithUrl(const Callback& command, const Parameters& parameters, std::string (*operation)(const std::string&))
{
    const auto url = parameters.find("URL");
    if (url == parameters.end()) {
        return command.Reply(false, "need an URL");
    }
    // "succeeded" is true whatever the operation answers, so a caller has to look at the response
    // to learn whether a file was really loaded or written. An empty URL text counts as present
    // and is passed on.
    return command.Reply(true, operation(url->second));
}

// Shared by the constructors of all five file commands, ImportFile included.
const DeclaredParameters kUrl = { { "url", "string" } };

} // namespace file_commands

CreateNew::CreateNew()
    : Callback("scene", "createNew", {}, "void")
{
}

std::string CreateNew::Execute(const Parameters&)
{
    // There is nothing to look up, so this cannot fail for a missing parameter; the command
    // layer's answer becomes the response.
    return Reply(true, command::Scene::CreateNew());
}

OpenFile::OpenFile()
    : Callback("scene", "openFile", file_commands::kUrl, "void")
{
}

std::string OpenFile::Execute(const Parameters& parameters)
{
    return file_commands::WithUrl(*this, parameters, &command::Scene::OpenFile);
}

MergeFile::MergeFile()
    : Callback("scene", "mergeFile", file_commands::kUrl, "void")
{
}

std::string MergeFile::Execute(const Parameters& parameters)
{
    return file_commands::WithUrl(*this, parameters, &command::Scene::MergeFile);
}

ImportFile::ImportFile()
    : Callback("scene", "importFile", file_commands::kUrl, "void")
{
}

std::string ImportFile::Execute(const Parameters& parameters)
{
    const auto url = parameters.find("URL");
    if (url == parameters.end()) {
        return Reply(false, "need an URL");
    }
    // Stays empty unless the import fills it, and that emptiness alone decides below which form of
    // reply is sent.
    std::string reason;
    const std::string reply = command::Scene::ImportFile(url->second, &reason);
    // A refused file says why, for a script as for the information line.
    if (reason.empty()) {
        return Reply(true, reply);
    }
    // Here `reply` is dropped and "false" is answered in its place: the result reads
    // {"command":"importFile","object":"scene","reason":"...","response":"false","succeeded":true}.
    // The object word and name are written out again, so they must stay equal to those in the
    // constructor.
    return MakeReplyWithReason(true, "scene", "importFile", "false", reason);
}

Save::Save()
    : Callback("scene", "save", file_commands::kUrl, "void")
{
}

std::string Save::Execute(const Parameters& parameters)
{
    return file_commands::WithUrl(*this, parameters, &command::Scene::Save);
}

ExportAnimation::ExportAnimation()
    : Callback("scene", "exportAnimation", file_commands::kUrl, "void")
{
}

std::string ExportAnimation::Execute(const Parameters& parameters)
{
    return file_commands::WithUrl(*this, parameters, &command::Scene::ExportAnimation);
}

CreateVersion::CreateVersion()
    : Callback("scene", "createVersion", {}, "boolean")
{
}

std::string CreateVersion::Execute(const Parameters&)
{
    // A false result is the only sign of failure available here, so the reply has one fixed text
    // and no cause.
    if (!command::Scene::CreateVersion()) {
        return Reply(false, "Unable to create new version");
    }
    return Reply(true, "Created new version");
}

Redo::Redo()
    : Callback("scene", "redo", {}, "boolean")
{
}

std::string Redo::Execute(const Parameters&)
{
    // As with CreateVersion, a false result gives a failed reply, so a script can tell from
    // "succeeded" alone whether a step was redone.
    if (!command::Scene::Redo()) {
        return Reply(false, "Unable to redo");
    }
    return Reply(true, "Redone");
}

CheckSGNodesStatus::CheckSGNodesStatus()
    : Callback("scene", "checkSGNodesStatus", {}, "void")
{
}

std::string CheckSGNodesStatus::Execute(const Parameters&)
{
    // The check walks every node's dirty flags, which the render thread's update step changes under the mutex.
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    // The lock is held until the function returns. The other commands here call the command layer
    // without taking the mutex. The check hands nothing back to the reply, so "true" means that it
    // ran, not that the nodes were found in order.
    command::Scene::CheckSGNodesStatus();
    return Reply(true, "true");
}

// The sketch state's refusals reach the user from the command layer; the reply says only that it ran.
LoadState::LoadState()
    : Callback("scene", "loadState", {}, "boolean")
{
}

std::string LoadState::Execute(const Parameters&)
{
    command::Sketch::LoadState();
    return Reply(true, "true");
}

SaveState::SaveState()
    : Callback("scene", "saveState", {}, "boolean")
{
}

std::string SaveState::Execute(const Parameters&)
{
    command::Sketch::SaveState();
    return Reply(true, "true");
}

} // namespace velk::jsonengine::scene

namespace velk::jsonengine {

// The list takes ownership of each new command. The calls append in this order, after any commands
// other families have added.
void AddSceneFileCommands(CallbackList& list)
{
    using namespace scene;
    list.push_back(std::make_unique<CreateNew>());
    list.push_back(std::make_unique<OpenFile>());
    list.push_back(std::make_unique<MergeFile>());
    list.push_back(std::make_unique<ImportFile>());
    list.push_back(std::make_unique<Save>());
    list.push_back(std::make_unique<ExportAnimation>());
    list.push_back(std::make_unique<CreateVersion>());
    list.push_back(std::make_unique<Redo>());
    list.push_back(std::make_unique<CheckSGNodesStatus>());
    list.push_back(std::make_unique<LoadState>());
    list.push_back(std::make_unique<SaveState>());
}

} // namespace velk::jsonengine
