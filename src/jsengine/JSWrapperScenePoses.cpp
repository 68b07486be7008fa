/*
 * Handles poses, the reference pose and the keyframes of the timeline on behalf of scripts. Pose
 * methods mostly forward a command, and copy and paste read its answer as a yes or no. The
 * keyframe part keeps state: resetKeyframesModel rebuilds m_keyframesModel from the animation
 * layer and publishes it to QML, and offsetSelectedKeyframes later works on those same objects.
 * The offset therefore sees keyframes as they stood at the last reset, plus any changes made to
 * the objects since.
 */
#include "jsengine/JSWrapperScene.h"

#include "command/AnimLayer.h"
#include "command/Scene.h"
#include "jsengine/JSEngine.h"
#include "jsengine/JSWrapperKeyframe.h"
#include "jsengine/JSWrapperSceneAnswers.h"

#include <QQmlContext>
#include <QQmlEngine>

#include <algorithm>
#include <cmath>
#include <vector>

namespace velk::jsengine {

namespace scene_poses {

// Keyframes closer than this in time are one keyframe for the timeline.
constexpr double kSameTime = 1e-5;

// The previous list's objects go once the event loop has run, when QML holds the new list.
void ReleaseLater(QList<QObject*>& objects)
{
    for (QObject* object : objects)
        object->deleteLater();
    // Emptying the list at once leaves the caller no pointers to objects that are waiting to be
    // deleted.
    objects.clear();
}

} // namespace scene_poses

void JSWrapperScene::createPose(QString poseName)
{
    ForwardScene(QStringLiteral("createPose"), { { QStringLiteral("poseName"), poseName } });
}

void JSWrapperScene::applyFirstPoseInDefaultSequence()
{
    setCurrentPoseInDefaultSequence(0);
}

void JSWrapperScene::applyLastPoseInDefaultSequence()
{
    // -1 stands in for the last index, so the number of poses need not be known here.
    setCurrentPoseInDefaultSequence(-1);
}

void JSWrapperScene::applyNextPoseInDefaultSequence()
{
    ForwardScene(QStringLiteral("applyNextPoseInDefaultSequence"), {});
}

void JSWrapperScene::applyPreviousPoseInDefaultSequence()
{
    ForwardScene(QStringLiteral("applyPreviousPoseInDefaultSequence"), {});
}

void JSWrapperScene::setCurrentPoseInDefaultSequence(int poseIndex)
{
    ForwardScene(QStringLiteral("setCurrentPoseInDefaultSequence"),
        { { QStringLiteral("poseIndex"), scene_answers::Integer(poseIndex) } });
}

void JSWrapperScene::deleteCurrentKeyframeInDefaultSequence()
{
    command::Scene::DeleteCurrentKeyframeInDefaultSequence();
}

void JSWrapperScene::saveKeyframeToDefaultSequence()
{
    command::Scene::SaveKeyframeToDefaultSequence();
}

void JSWrapperScene::pushPosesModelFromGUIToSG(QStringList poses)
{
    std::vector<std::string> uuids;
    uuids.reserve(static_cast<std::size_t>(poses.size()));
    for (const QString& pose : poses)
        uuids.push_back(pose.toStdString());
    command::Scene::PushPosesModelFromGUIToSG(uuids);
}

void JSWrapperScene::resetKeyframesModel()
{
    QList<QObject*> previous;
    // The old objects move to a local list, so the member starts empty and they stay alive until
    // the new model has been published.
    previous.swap(m_keyframesModel);
    for (const auto& [time, keyframe] : command::AnimLayer::GetKeyframes()) {
        // An entry without keys gets no object, so it does not show up in the model.
        if (keyframe.keys.empty())
            continue;
        auto* object = new JSWrapperKeyframe(m_engine, time, keyframe.keys, keyframe.fullBody);
        // These objects have no parent set here, and QML could otherwise claim them and collect
        // them as garbage while m_keyframesModel still points to them. Their deletion is left to
        // ReleaseLater.
        QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
        m_keyframesModel.append(object);
    }
    // A plain list of QObject pointers cannot notify QML of changes, so the property has to be set
    // again after each rebuild.
    m_engine->GetQmlEngine()->rootContext()->setContextProperty(
        QStringLiteral("internalKeyframesModel"), QVariant::fromValue(m_keyframesModel));
    scene_poses::ReleaseLater(previous);
}

// Works in two passes: the times that would result are checked first, and keyframes move only if
// no two of them collide. A refusal thus leaves the whole model untouched, never half moved.
bool JSWrapperScene::offsetSelectedKeyframes(double deltaTime)
{
    if (std::abs(deltaTime) < scene_poses::kSameTime)
        return false;
    std::vector<double> times;
    std::vector<JSWrapperKeyframe*> moved;
    times.reserve(static_cast<std::size_t>(m_keyframesModel.size()));
    for (QObject* object : m_keyframesModel) {
        auto* keyframe = qobject_cast<JSWrapperKeyframe*>(object);
        if (!keyframe)
            continue;
        const bool selected = keyframe->isSelected();
        // Unselected keyframes enter with their present time. With times 1, 2, 3 and only 2
        // selected, a delta of 1 gives 1, 3, 3 and is refused, while a delta of 5 gives 1, 7, 3
        // and passes.
        times.push_back(keyframe->getTime() + (selected ? deltaTime : 0.0));
        if (selected)
            moved.push_back(keyframe);
    }
    // Once sorted, the closest times are neighbours, so comparing adjacent pairs is enough to find
    // a collision.
    std::sort(times.begin(), times.end());
    for (std::size_t i = 1; i < times.size(); ++i)
        if (std::abs(times[i] - times[i - 1]) < scene_poses::kSameTime)
            return false;
    for (JSWrapperKeyframe* keyframe : moved)
        keyframe->DragTo(keyframe->getTime() + deltaTime);
    // This is also reached when nothing is selected and the existing times are distinct, so true
    // does not prove that a keyframe moved.
    return true;
}

bool JSWrapperScene::copySelectedJoints()
{
    // Only the exact text "true" counts as success; an empty answer gives false.
    return ForwardScene(QStringLiteral("copySelectedJoints"), {}) == QLatin1String("true");
}

bool JSWrapperScene::pasteSelectedJoints()
{
    return ForwardScene(QStringLiteral("pasteSelectedJoints"), {}) == QLatin1String("true");
}

void JSWrapperScene::setCurrentPoseAsRefPose()
{
    ForwardScene(QStringLiteral("setCurrentPoseAsRefPose"), {});
}

void JSWrapperScene::setCurrentPoseAsPreferredPose()
{
    ForwardScene(QStringLiteral("setCurrentPoseAsPreferredPose"), {});
}

void JSWrapperScene::setRefPoseMode(int refPoseMode)
{
    ForwardScene(
        QStringLiteral("setRefPoseMode"), { { QStringLiteral("refPoseMode"), scene_answers::Integer(refPoseMode) } });
}

void JSWrapperScene::setRefPoseVisibility(bool visible)
{
    ForwardScene(
        QStringLiteral("setRefPoseVisibility"), { { QStringLiteral("visible"), scene_answers::Flag(visible) } });
}

} // namespace velk::jsengine
