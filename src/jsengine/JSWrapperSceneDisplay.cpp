/*
 * Turns the scene object's display calls into commands: the setters pack their arguments as a map
 * of texts and hand it to ForwardScene under the command's name. The helpers in scene_display
 * build the maps that several commands share, so a key is spelt in one place. From forceRedraw on,
 * the calls skip that path and go straight to static functions of command::Scene. No state is kept
 * and no range is checked here, and only whiteBackground reads the answer a command gives.
 */
#include "jsengine/JSWrapperScene.h"

#include "command/Scene.h"
#include "jsengine/JSEngine.h"
#include "jsengine/JSWrapperSceneAnswers.h"

namespace velk::jsengine {

namespace scene_display {

// Serves the commands whose key is "visible". setGhostsVisibility sends its flag under
// "visibility" and showTrajectories under "checked", so neither can use this map.
std::map<QString, QString> Visible(bool visible)
{
    return { { QStringLiteral("visible"), scene_answers::Flag(visible) } };
}

// Without "a": the command's colour reader takes 1 for it.
std::map<QString, QString> Rgb(double r, double g, double b)
{
    return { { QStringLiteral("r"), ForwardedNumber(r) }, { QStringLiteral("g"), ForwardedNumber(g) },
        { QStringLiteral("b"), ForwardedNumber(b) } };
}

// Starts from the three entries of Rgb and adds "a", so an alpha of 0 is sent as such and does not
// fall back to the reader's 1.
std::map<QString, QString> Rgba(double r, double g, double b, double a)
{
    std::map<QString, QString> colour = Rgb(r, g, b);
    colour[QStringLiteral("a")] = ForwardedNumber(a);
    return colour;
}

// The key is read as Latin-1, so pass plain literals. The value goes on unchanged and must already
// be text: numbers through ForwardedNumber or Integer, flags through Flag.
std::map<QString, QString> One(const char* key, const QString& value)
{
    return { { QString::fromLatin1(key), value } };
}

} // namespace scene_display

// The command's answer is dropped, here and in the visibility setters below, so QML cannot learn
// from these calls whether the scene took the command.
void JSWrapperScene::setGridVisibility(bool visible)
{
    ForwardScene(QStringLiteral("setGridVisibility"), scene_display::Visible(visible));
}

void JSWrapperScene::setJointsVisibility(bool visible)
{
    ForwardScene(QStringLiteral("setJointsVisibility"), scene_display::Visible(visible));
}

void JSWrapperScene::setMeshesVisibility(bool visible)
{
    ForwardScene(QStringLiteral("setMeshesVisibility"), scene_display::Visible(visible));
}

void JSWrapperScene::setWireframeVisibility(bool visible)
{
    ForwardScene(QStringLiteral("setWireframeVisibility"), scene_display::Visible(visible));
}

void JSWrapperScene::setShadowsVisibility(bool visible)
{
    ForwardScene(QStringLiteral("setShadowsVisibility"), scene_display::Visible(visible));
}

void JSWrapperScene::setSkinWeightsVisibility(bool visible)
{
    ForwardScene(QStringLiteral("setSkinWeightsVisibility"), scene_display::Visible(visible));
}

void JSWrapperScene::setEffectorsVisibility(bool visible)
{
    ForwardScene(QStringLiteral("setEffectorsVisibility"), scene_display::Visible(visible));
}

void JSWrapperScene::setLightsVisibility(bool visible)
{
    ForwardScene(QStringLiteral("setLightsVisibility"), scene_display::Visible(visible));
}

void JSWrapperScene::setGroundVisibility(bool visible)
{
    ForwardScene(QStringLiteral("setGroundVisibility"), scene_display::Visible(visible));
}

void JSWrapperScene::setEffTripodsVisibility(bool visible)
{
    ForwardScene(QStringLiteral("setEffTripodsVisibility"), scene_display::Visible(visible));
}

void JSWrapperScene::setTexturesVisibility(bool visible)
{
    ForwardScene(QStringLiteral("setTexturesVisibility"), scene_display::Visible(visible));
}

void JSWrapperScene::setFlashlightVisibility(bool visible)
{
    ForwardScene(QStringLiteral("setFlashlightVisibility"), scene_display::Visible(visible));
}

void JSWrapperScene::setTrajectoryVisibility(bool visible)
{
    ForwardScene(QStringLiteral("setTrajectoryVisibility"), scene_display::Visible(visible));
}

// Takes no alpha and sends none; the command then works with 1.
void JSWrapperScene::setAmbientColor(double r, double g, double b)
{
    ForwardScene(QStringLiteral("setAmbientColor"), scene_display::Rgb(r, g, b));
}

// The command is spelt "setBackgroundUpColor", with the words in another order than in the
// method's name. Keep the two apart when renaming: the text is what the command is found by.
void JSWrapperScene::setBackgroundColorUp(double r, double g, double b)
{
    ForwardScene(QStringLiteral("setBackgroundUpColor"), scene_display::Rgb(r, g, b));
}

// Here too the command's name, "setBackgroundDownColor", differs from the method's.
void JSWrapperScene::setBackgroundColorDown(double r, double g, double b)
{
    ForwardScene(QStringLiteral("setBackgroundDownColor"), scene_display::Rgb(r, g, b));
}

void JSWrapperScene::setJointsSize(double jointsSize)
{
    ForwardScene(QStringLiteral("setJointsSize"), scene_display::One("jointsSize", ForwardedNumber(jointsSize)));
}

void JSWrapperScene::setGizmosSize(double gizmosSize)
{
    ForwardScene(QStringLiteral("setGizmosSize"), scene_display::One("gizmosSize", ForwardedNumber(gizmosSize)));
}

void JSWrapperScene::setGizmosSensitivity(double gizmosSensitivity)
{
    ForwardScene(QStringLiteral("setGizmosSensitivity"),
        scene_display::One("gizmosSensitivity", ForwardedNumber(gizmosSensitivity)));
}

// Both names go on as given, even when empty; only the flag is turned into text.
void JSWrapperScene::setCopyPastable(QString nodeType, QString attName, bool copyPastable)
{
    ForwardScene(QStringLiteral("setCopyPastable"),
        { { QStringLiteral("nodeType"), nodeType }, { QStringLiteral("attName"), attName },
            { QStringLiteral("copyPastable"), scene_answers::Flag(copyPastable) } });
}

// The mode travels as decimal text, 2 as "2", and is not checked against a range here.
void JSWrapperScene::setSceneMode(int sceneMode)
{
    ForwardScene(QStringLiteral("setSceneMode"), scene_display::One("sceneMode", scene_answers::Integer(sceneMode)));
}

// Returns the command's answer, not the value of enable: exactly "true" gives true, and any other
// text, the empty one included, gives false.
bool JSWrapperScene::whiteBackground(bool enable)
{
    return ForwardScene(QStringLiteral("whiteBackground"), scene_display::One("checked", scene_answers::Flag(enable)))
        == QLatin1String("true");
}

void JSWrapperScene::showTrajectories(bool checked)
{
    ForwardScene(QStringLiteral("showTrajectories"), scene_display::One("checked", scene_answers::Flag(checked)));
}

void JSWrapperScene::createTrails()
{
    ForwardScene(QStringLiteral("createTrails"), {});
}

// The key is "visibility" here, not the "visible" of the setters above.
void JSWrapperScene::setGhostsVisibility(bool newVisibility)
{
    ForwardScene(
        QStringLiteral("setGhostsVisibility"), scene_display::One("visibility", scene_answers::Flag(newVisibility)));
}

void JSWrapperScene::setGhostsViewMode(int ghostsMode)
{
    ForwardScene(
        QStringLiteral("setGhostsViewMode"), scene_display::One("ghostsMode", scene_answers::Integer(ghostsMode)));
}

// The frame is a double and is not rounded here. Start and end go as two separate commands, and
// neither method compares one with the other.
void JSWrapperScene::setGhostsStartFrame(double frame)
{
    ForwardScene(QStringLiteral("setGhostsStartFrame"), scene_display::One("startFrame", ForwardedNumber(frame)));
}

void JSWrapperScene::setGhostsEndFrame(double frame)
{
    ForwardScene(QStringLiteral("setGhostsEndFrame"), scene_display::One("endFrame", ForwardedNumber(frame)));
}

void JSWrapperScene::setGhostsSnapping(double snapping)
{
    ForwardScene(QStringLiteral("setGhostsSnapping"), scene_display::One("snapping", ForwardedNumber(snapping)));
}

void JSWrapperScene::setGhostsIntensity(double intensity)
{
    ForwardScene(QStringLiteral("setGhostsIntensity"), scene_display::One("intensity", ForwardedNumber(intensity)));
}

// The four ghost colours carry their own alpha, so they use Rgba where the ambient and background
// colours use Rgb.
void JSWrapperScene::setGhostsPrecedingStartColor(double r, double g, double b, double a)
{
    ForwardScene(QStringLiteral("setGhostsPrecedingStartColor"), scene_display::Rgba(r, g, b, a));
}

void JSWrapperScene::setGhostsPrecedingEndColor(double r, double g, double b, double a)
{
    ForwardScene(QStringLiteral("setGhostsPrecedingEndColor"), scene_display::Rgba(r, g, b, a));
}

void JSWrapperScene::setGhostsFollowingStartColor(double r, double g, double b, double a)
{
    ForwardScene(QStringLiteral("setGhostsFollowingStartColor"), scene_display::Rgba(r, g, b, a));
}

void JSWrapperScene::setGhostsFollowingEndColor(double r, double g, double b, double a)
{
    ForwardScene(QStringLiteral("setGhostsFollowingEndColor"), scene_display::Rgba(r, g, b, a));
}

// A command of its own without parameters; none of the ghost setters above calls it.
void JSWrapperScene::updateSceneGhosts()
{
    ForwardScene(QStringLiteral("updateSceneGhosts"), {});
}

// Called directly: no command name, no parameter map and no answer text are involved, here and in
// the methods below.
void JSWrapperScene::forceRedraw()
{
    command::Scene::ForceRedraw();
}

// The coordinates stay doubles all the way, without the detour through text that ForwardScene
// would need.
void JSWrapperScene::updateMousePos(double x, double y)
{
    command::Scene::UpdateMousePosition(x, y);
}

void JSWrapperScene::takeScreenShot()
{
    command::Scene::TakeScreenShot();
}

void JSWrapperScene::outputPlayblast()
{
    command::Scene::OutputPlayblast();
}

void JSWrapperScene::rendererTrigger1()
{
    command::Scene::RendererTrigger1();
}

void JSWrapperScene::rendererTrigger2()
{
    command::Scene::RendererTrigger2();
}

void JSWrapperScene::rendererTrigger3()
{
    command::Scene::RendererTrigger3();
}

void JSWrapperScene::rendererTrigger4()
{
    command::Scene::RendererTrigger4();
}

} // namespace velk::jsengine
