/*
 * Decides whether a command is a query or a change by looking up its dotted name in one fixed
 * table. DeclaredKind searches a set made from the table and QueryCommandNames hands out the table
 * itself, so one new entry serves both.
 */
#include "jsonengine/CommandKinds.h"

#include <iterator>
#include <set>

namespace velk::jsonengine {

namespace {

constexpr const char* kQueries[] = {
    "animLayer.getAll",
    "animLayer.getCurrent",
    "camera.getName",
    "node.exists",
    "node.getAttributeInfos",
    "node.getConnectedNodes",
    "node.getInfos",
    "node.getName",
    "node.getType",
    "scene.checkSGNodesStatus",
    "scene.getAnnotationByName",
    "scene.getAnnotations",
    "scene.getCameraByName",
    "scene.getCameras",
    "scene.getDefaultAnimCurvesViewSettings",
    "scene.getDefaultCamera",
    "scene.getDefaultCopyPasteSettings",
    "scene.getDefaultDisplaySettings",
    "scene.getDefaultFbxOptionsSettings",
    "scene.getDefaultGhostsSettings",
    "scene.getDefaultMirrorSettings",
    "scene.getDefaultSceneSettings",
    "scene.getDefaultSketchSettings",
    "scene.getDefaultTime",
    "scene.getDefaultToolSettings",
    "scene.getJointByName",
    "scene.getJoints",
    "scene.getNodeByName",
    "scene.getNodes",
    "scene.getNumIKMaxIters",
};

} // namespace

CommandKind DeclaredKind(const std::string& objectWord, const std::string& commandName)
{
    // Built once, on the first call, and kept for later ones; the language makes that first build
    // safe between threads.
    static const std::set<std::string> gQueries(std::begin(kQueries), std::end(kQueries));
    // The whole name must match, case included: "scene" and "getNodes" give Query, "camera" and
    // "orbit" give Change.
    return gQueries.count(objectWord + "." + commandName) != 0 ? CommandKind::Query : CommandKind::Change;
}

const char* const* QueryCommandNames(int& count)
{
    // The array has no end marker, so the caller needs this count.
    count = static_cast<int>(std::size(kQueries));
    return kQueries;
}

} // namespace velk::jsonengine
