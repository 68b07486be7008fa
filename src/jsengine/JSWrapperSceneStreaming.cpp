/*
 * Sends streaming settings from script to the scene as named commands with text arguments, one
 * command per call, and keeps no copy of them. sendJointsValues takes another path: it calls
 * command::Scene directly, so it does not pass through ForwardScene.
 */
#include "jsengine/JSWrapperScene.h"

#include "command/Scene.h"
#include "jsengine/JSWrapperSceneAnswers.h"

namespace velk::jsengine {

void JSWrapperScene::setStreamingMode(int streamingMode)
{
    ForwardScene(QStringLiteral("setStreamingMode"),
        { { QStringLiteral("streamingMode"), scene_answers::Integer(streamingMode) } });
}

void JSWrapperScene::setStreamingFPS(int streamingFPS)
{
    ForwardScene(QStringLiteral("setStreamingFPS"),
        { { QStringLiteral("streamingFPS"), scene_answers::Integer(streamingFPS) } });
}

void JSWrapperScene::setSendInactive(bool newVal)
{
    ForwardScene(
        QStringLiteral("setSendInactive"), { { QStringLiteral("sendInactive"), scene_answers::Flag(newVal) } });
}

void JSWrapperScene::setStreamInactive(bool newVal)
{
    ForwardScene(
        QStringLiteral("setStreamInactive"), { { QStringLiteral("streamInactive"), scene_answers::Flag(newVal) } });
}

void JSWrapperScene::setStreamingJointOrientMode(int jointsOrientMode)
{
    // The key says "jointOrientMode", singular, while the parameter says joints; the command name
    // and key must keep their spelling.
    ForwardScene(QStringLiteral("setStreamingJointOrientMode"),
        { { QStringLiteral("jointOrientMode"), scene_answers::Integer(jointsOrientMode) } });
}

void JSWrapperScene::setStreamingJointSpace(QString space)
{
    // The text goes out exactly as the script gave it, even when empty.
    ForwardScene(QStringLiteral("setStreamingJointSpace"), { { QStringLiteral("jointSpace"), space } });
}

void JSWrapperScene::sendJointsValues(bool selectedOnly)
{
    command::Scene::SendJointsValues(selectedOnly);
}

} // namespace velk::jsengine
