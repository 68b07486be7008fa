/*
 * Turns mouse and menu actions into selection, brush and manipulation commands. Most methods write
 * their arguments as text and forward one command, with flags as "1" or "0". A drag runs through
 * startNodesManipulation, any number of move calls with deltas, and endNodesManipulation. The
 * brush in the tool settings decides at the start whether the drag is an IK one, and m_IkDragOpen
 * remembers that until the end, because the brush can change in between.
 */
#include "jsengine/JSWrapperScene.h"

#include "command/CheckedMutex.h"
#include "command/Scene.h"
#include "jsengine/JSEngine.h"
#include "scene/SceneEnumerations.h"
#include "scenegraph/SceneGraph.h"

namespace velk::jsengine {

namespace scene_object_selection {

// The selection commands read their flags as integers.
QString Digit(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// These two brushes send startNodesManipulation down the IK path; every other brush starts a plain
// node drag.
bool IsIkBrush(scene::Brush brush)
{
    return brush == scene::Brush::TranslateIK || brush == scene::Brush::RotateIK;
}

// The tool settings' brush. The node's name is asked for first: that query locks the mutex itself.
scene::Brush CurrentBrush()
{
    const std::string toolSettings = command::Scene::GetDefaultToolSettings();
    scene::Brush brush = scene::Brush::Selection;
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    // A failed read gives Selection, which is not an IK brush, so a scene without readable tool
    // settings falls back to the plain drag.
    if (!scenegraph::SceneGraph::GetInstance()->GetAttributeValue(toolSettings, "Brush", brush))
        return scene::Brush::Selection;
    return brush;
}

// The three drag methods share this map, so their commands must all read the keys deltaX and
// deltaY.
std::map<QString, QString> Delta(double deltaX, double deltaY)
{
    return { { QStringLiteral("deltaX"), ForwardedNumber(deltaX) },
        { QStringLiteral("deltaY"), ForwardedNumber(deltaY) } };
}

// The answer's leading number as std::stoi reads it; `fallback` when it holds none.
int LeadingInteger(const QString& text, int fallback)
{
    // Surrounding blanks go first, then an optional sign and the digits are measured: " 3 abc"
    // gives 3 and "-2x" gives -2.
    const QString trimmed = text.trimmed();
    int end = 0;
    if (end < trimmed.size() && (trimmed[end] == QLatin1Char('-') || trimmed[end] == QLatin1Char('+')))
        ++end;
    const int digitsStart = end;
    // isDigit also accepts digits of other scripts, so the limit of 128 keeps the scan to 0 to 9.
    while (end < trimmed.size() && trimmed[end].isDigit() && trimmed[end].unicode() < 128)
        ++end;
    // No digit was found, as in "", "abc" or a lone "+".
    if (end == digitsStart)
        return fallback;
    bool ok = false;
    const int value = trimmed.left(end).toInt(&ok);
    // A number too large for int, such as 99999999999, makes toInt fail and gives the fallback;
    // std::stoi would throw here.
    return ok ? value : fallback;
}

} // namespace scene_object_selection

void JSWrapperScene::selectByClick(
    double mouseX, double mouseY, bool eraseGroup, bool selectChildren, bool toggleIfSelected)
{
    ForwardScene(QStringLiteral("selectByClick"),
        { { QStringLiteral("mouseX"), ForwardedNumber(mouseX) }, { QStringLiteral("mouseY"), ForwardedNumber(mouseY) },
            { QStringLiteral("eraseGroup"), scene_object_selection::Digit(eraseGroup) },
            { QStringLiteral("selectChildren"), scene_object_selection::Digit(selectChildren) },
            { QStringLiteral("toggleIfSelected"), scene_object_selection::Digit(toggleIfSelected) } });
}

void JSWrapperScene::selectByRect(
    double startX, double startY, double endX, double endY, bool eraseGroup, bool drawRect)
{
    ForwardScene(QStringLiteral("selectByRect"),
        { { QStringLiteral("startX"), ForwardedNumber(startX) }, { QStringLiteral("startY"), ForwardedNumber(startY) },
            { QStringLiteral("endX"), ForwardedNumber(endX) }, { QStringLiteral("endY"), ForwardedNumber(endY) },
            { QStringLiteral("eraseGroup"), scene_object_selection::Digit(eraseGroup) },
            { QStringLiteral("drawRect"), scene_object_selection::Digit(drawRect) } });
}

// The shorter form exists for callers that do not want the rectangle drawn; drawRect is fixed to
// false.
void JSWrapperScene::selectByRect(double startX, double startY, double endX, double endY, bool eraseGroup)
{
    selectByRect(startX, startY, endX, endY, eraseGroup, false);
}

void JSWrapperScene::startSelectByRect(bool eraseGroup)
{
    ForwardScene(QStringLiteral("startSelectByRect"),
        { { QStringLiteral("eraseGroup"), scene_object_selection::Digit(eraseGroup) } });
}

void JSWrapperScene::endSelectByRect()
{
    ForwardScene(QStringLiteral("endSelectByRect"), {});
}

void JSWrapperScene::deselectAll()
{
    command::Scene::DeselectAll();
}

void JSWrapperScene::deselectByUUID(QString uuid)
{
    ForwardScene(QStringLiteral("deselectByUUID"), { { QStringLiteral("uuid"), uuid } });
}

void JSWrapperScene::clearDefaultNodesSelectionGroup()
{
    ForwardScene(QStringLiteral("clearDefaultNodesSelectionGroup"), {});
}

void JSWrapperScene::moveDefaultNodesSelectionGroup(QString direction, bool eraseGroup)
{
    ForwardScene(QStringLiteral("moveDefaultNodesSelectionGroup"),
        { { QStringLiteral("direction"), direction },
            { QStringLiteral("eraseGroup"), scene_object_selection::Digit(eraseGroup) } });
}

void JSWrapperScene::createSelectionGroup()
{
    ForwardScene(QStringLiteral("createSelectionGroup"), {});
}

void JSWrapperScene::toggleSelectionGroup()
{
    ForwardScene(QStringLiteral("toggleSelectionGroup"), {});
}

void JSWrapperScene::toggleRootSelectionGroup()
{
    ForwardScene(QStringLiteral("toggleRootSelectionGroup"), {});
}

void JSWrapperScene::setDefaultSelectedNodesLeader(QString leaderUuid)
{
    ForwardScene(QStringLiteral("setDefaultSelectedNodesLeader"), { { QStringLiteral("leaderUuid"), leaderUuid } });
}

void JSWrapperScene::frameSelection()
{
    ForwardScene(QStringLiteral("frameSelection"), {});
}

void JSWrapperScene::keySelected()
{
    ForwardScene(QStringLiteral("keySelected"), {});
}

void JSWrapperScene::deleteSelectedNodes()
{
    ForwardScene(QStringLiteral("deleteSelectedNodes"), {});
}

void JSWrapperScene::resetSelectedJoints()
{
    ForwardScene(QStringLiteral("resetSelectedJoints"), {});
}

// The last argument picks the layer commands, because "select" is not meant for the default group
// here.
void JSWrapperScene::selectAnimLayer(QString uuid)
{
    ForwardScene(QStringLiteral("select"), { { QStringLiteral("uuid"), uuid } }, QStringLiteral("animlayer"));
}

void JSWrapperScene::setBrush(int brush)
{
    ForwardScene(QStringLiteral("setBrush"), { { QStringLiteral("brush"), QString::number(brush) } });
}

// Returns the number of the new brush as the command reports it. If the answer holds no number,
// the brush read from the tool settings is returned, so the caller gets a brush value either way.
// switchToPreviousBrush works alike.
int JSWrapperScene::switchToNextBrush()
{
    return scene_object_selection::LeadingInteger(ForwardScene(QStringLiteral("switchToNextBrush"), {}),
        static_cast<int>(scene_object_selection::CurrentBrush()));
}

int JSWrapperScene::switchToPreviousBrush()
{
    return scene_object_selection::LeadingInteger(ForwardScene(QStringLiteral("switchToPreviousBrush"), {}),
        static_cast<int>(scene_object_selection::CurrentBrush()));
}

void JSWrapperScene::setManipulationMode(int mode)
{
    ForwardScene(QStringLiteral("setManipulationMode"), { { QStringLiteral("mode"), QString::number(mode) } });
}

void JSWrapperScene::switchToNextManipulationMode()
{
    ForwardScene(QStringLiteral("switchToNextManipulationMode"), {});
}

void JSWrapperScene::switchToPreviousManipulationMode()
{
    ForwardScene(QStringLiteral("switchToPreviousManipulationMode"), {});
}

void JSWrapperScene::setManipulationSpace(int space)
{
    ForwardScene(QStringLiteral("setManipulationSpace"), { { QStringLiteral("space"), QString::number(space) } });
}

void JSWrapperScene::switchToNextManipulationSpace()
{
    ForwardScene(QStringLiteral("switchToNextManipulationSpace"), {});
}

void JSWrapperScene::switchToPreviousManipulationSpace()
{
    ForwardScene(QStringLiteral("switchToPreviousManipulationSpace"), {});
}

// Only the mouse position is sent; the command's answer is dropped, so a caller learns nothing
// about the resulting mode from this call.
void JSWrapperScene::updateManipulationMode(double mouseX, double mouseY)
{
    ForwardScene(QStringLiteral("updateManipulationMode"),
        { { QStringLiteral("mouseX"), ForwardedNumber(mouseX) },
            { QStringLiteral("mouseY"), ForwardedNumber(mouseY) } });
}

void JSWrapperScene::startNodesManipulation()
{
    // The brush is read, and the mutex released, before any call that takes the mutex again.
    if (scene_object_selection::IsIkBrush(scene_object_selection::CurrentBrush())) {
        // A press that was never released must not leave its effectors behind.
        if (m_IkDragOpen)
            command::Scene::EndNodesManipulation();
        // The flag takes the result of the start, so a start that returns false leaves no IK drag
        // to be closed later.
        m_IkDragOpen = command::Scene::StartNodesManipulation();
    } else {
        // m_IkDragOpen is not touched on this path. If an IK drag is still open, the flag stays
        // set and endNodesManipulation passes true for it.
        command::Scene::StartNodeDrag();
    }
    // Set for both kinds of drag, and only after the start call has returned.
    command::Scene::SetManipulating(true);
}

// The two values are sent as given, and no state of this class is read or changed. The rotate and
// translate variants differ only in the command they name.
void JSWrapperScene::manipulateSelectedNodes(double deltaX, double deltaY)
{
    ForwardScene(QStringLiteral("manipulateSelectedNodes"), scene_object_selection::Delta(deltaX, deltaY));
}

void JSWrapperScene::rotateSelectedNodes(double deltaX, double deltaY)
{
    ForwardScene(QStringLiteral("rotateSelectedNodes"), scene_object_selection::Delta(deltaX, deltaY));
}

void JSWrapperScene::translateSelectedNodes(double deltaX, double deltaY)
{
    ForwardScene(QStringLiteral("translateSelectedNodes"), scene_object_selection::Delta(deltaX, deltaY));
}

void JSWrapperScene::endNodesManipulation()
{
    // The brush may have changed during the drag: the effectors its start hung go all the same.
    const bool ikStart = m_IkDragOpen || scene_object_selection::IsIkBrush(scene_object_selection::CurrentBrush());
    // Cleared only after ikStart has read it; the other way round, the end of an IK drag would
    // depend on the current brush alone. If a drag starts with TranslateIK and the brush then
    // changes to Selection, the flag still makes ikStart true. When the flag is set, the brush is
    // not queried at all.
    m_IkDragOpen = false;
    command::Scene::FinishNodeDrag(ikStart);
}

void JSWrapperScene::setSelectionFontSize(double fontSize)
{
    ForwardScene(QStringLiteral("setSelectionFontSize"), { { QStringLiteral("fontSize"), ForwardedNumber(fontSize) } });
}

} // namespace velk::jsengine
