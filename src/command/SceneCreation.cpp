/*
 * Creates nodes, lights, annotations, strokes, scene lines and attribute connections by handing
 * each request to SceneImpl under the scene mutex. Apart from CreateLight, the commands go through
 * Locked, which announces nothing, so CreateNode adds its version and signal itself. CreateLight
 * hands its status to CommandRunner::Finish instead. When a worker stands back, a caller that
 * expects a result gets a neutral one: an empty string, an empty pair, false or -1.
 */
#include "command/Scene.h"

#include "command/CheckedMutex.h"
#include "command/CommandRunner.h"
#include "command/SceneImpl.h"
#include "jsengine/bus/GlobalSignals.h"
#include "maths/Real3.h"
#include "scene/Color.h"

#include <mutex>

namespace velk::command {

// Named rather than anonymous: the library is compiled in batches that share one translation unit.
namespace creationcommands {

jsengine::GlobalSignals* Bus()
{
    return jsengine::GlobalSignals::GetInstance();
}

// One hold of the scene mutex around a changing worker that announces nothing; while a file operation waits
// in its progress report the worker stands back and `neutral` answers.
template <typename Worker, typename Neutral> auto Locked(Worker&& worker, Neutral&& neutral)
{
    return CommandRunner::Change(
        FollowUp {}, [&](CommandStatus&) { return worker(); }, neutral, nullptr);
}

// Makes a void worker yield a bool, so that it can share the two-argument form, which passes a
// result back. That bool is dropped here, so a caller cannot tell a worker that stood back from
// one that ran.
template <typename Worker> void Locked(Worker&& worker)
{
    Locked(
        [&] {
            worker();
            return true;
        },
        [] { return false; });
}

} // namespace creationcommands

std::string Scene::CreateNode(const std::string& typeName, const std::string& name)
{
    const std::string uuid
        = creationcommands::Locked([&] { return SceneImpl::CreateNode(typeName, name); }, [] { return std::string(); });
    // A type outside the table created nothing: no version, no announcement of an empty uuid.
    if (!uuid.empty()) {
        // Runs after Locked has let go of its hold, and the version is made before listeners of
        // the signal hear of the uuid.
        CreateVersion();
        emit creationcommands::Bus()->sceneNodeCreated(QString::fromStdString(uuid));
    }
    return uuid;
}

std::pair<std::string, std::string> Scene::CreateLight(const std::string& name)
{
    // Change fills this through its last argument and Finish reads it afterwards. The two are
    // split because the announcement needs created.second, which is known only once Change has
    // returned.
    CommandStatus status = status::NothingDone;
    const auto created = CommandRunner::Change(
        FollowUp {}, [&](CommandStatus& outcome) { return SceneImpl::CreateLight(name, outcome); },
        [] { return std::pair<std::string, std::string>(); }, nullptr, &status);
    // The signal goes out only on a change, while the two rules set to Always apply whatever the
    // status says.
    const FollowUp followUp { false, SignalRule::Always, SignalRule::OnChange, SignalRule::Always };
    CommandRunner::Finish(followUp, status,
        [&] { emit creationcommands::Bus()->sceneNodeCreated(QString::fromStdString(created.second)); });
    return created;
}

std::string Scene::CreateNewAnnotation()
{
    return creationcommands::Locked(&SceneImpl::CreateNewAnnotation, [] { return std::string(); });
}

void Scene::CreateSelectionGroup()
{
    creationcommands::Locked(&SceneImpl::CreateSelectionGroup);
}

bool Scene::Connect(const std::string& sourceNode, const std::string& sourceAttribute,
    const std::string& destinationNode, const std::string& destinationAttribute)
{
    // False can also mean that the worker stood back, not just that SceneImpl::Connect answered
    // so.
    return creationcommands::Locked(
        [&] { return SceneImpl::Connect(sourceNode, sourceAttribute, destinationNode, destinationAttribute); },
        [] { return false; });
}

int Scene::AddSceneLine(int x, int y)
{
    // -1 tells the caller that the worker stood back and no line was added.
    return creationcommands::Locked([&] { return SceneImpl::AddSceneLine(x, y); }, [] { return -1; });
}

void Scene::ClearSceneLines()
{
    creationcommands::Locked(&SceneImpl::ClearSceneLines);
}

std::string Scene::Draw3DLine(double planeX, double planeY, double planeZ, int x1, int y1, int x2, int y2, double red,
    double green, double blue, double alpha)
{
    return creationcommands::Locked(
        [&] {
            return SceneImpl::Draw3DLine(
                maths::Real3(planeX, planeY, planeZ), x1, y1, x2, y2, scene::Color(red, green, blue, alpha));
        },
        [] { return std::string(); });
}

void Scene::AddStroke(const std::string& annotation, const std::vector<std::vector<int>>& segments)
{
    creationcommands::Locked([&] { SceneImpl::AddStroke(annotation, segments); });
}

void Scene::ClearStrokes(const std::string& annotation)
{
    creationcommands::Locked([&] { SceneImpl::ClearStrokes(annotation); });
}

void Scene::ShowAnnotationPlane(const std::string& annotation, bool visible)
{
    creationcommands::Locked([&] { SceneImpl::ShowAnnotationPlane(annotation, visible); });
}

void Scene::ShowAnnotationStrokes(const std::string& annotation, bool visible)
{
    creationcommands::Locked([&] { SceneImpl::ShowAnnotationStrokes(annotation, visible); });
}

bool Scene::StoreAnnotationAffectedNodes(const std::string& annotation, const std::vector<std::string>& nodes)
{
    return creationcommands::Locked(
        [&] { return SceneImpl::StoreAnnotationAffectedNodes(annotation, nodes); }, [] { return false; });
}

} // namespace velk::command
