/*
 * Passes sketching, curve editing, scene line and mirror requests from scripts on to the scene
 * commands. Small helpers build the argument maps as text, and IsTrue reads the answers of those
 * commands whose result is given back. Sketches and curve edits come as a start, added points and
 * an end, but no state is kept here, so the order of these calls is up to the script. Some methods
 * return a fixed value and ignore the answer, so their result says nothing about success.
 */
#include "jsengine/JSWrapperScene.h"

#include "jsengine/JSEngine.h"

namespace velk::jsengine {

namespace scene_object_sketching {

// Coordinates are whole numbers written in base 10, so a point at 12, -3 is sent as x "12" and y
// "-3". No range is checked.
std::map<QString, QString> Point(int x, int y)
{
    return { { QStringLiteral("x"), QString::number(x) }, { QStringLiteral("y"), QString::number(y) } };
}

// Builds a map with one entry. The key has to be the argument name the command reads, so it
// changes from caller to caller ("mode", "threshold").
std::map<QString, QString> Integer(const char* key, int value)
{
    return { { QString::fromLatin1(key), QString::number(value) } };
}

// Flags are spelled "true" and "false" here, whereas the selection commands get "1" and "0"; the
// two helpers cannot be swapped.
std::map<QString, QString> Flag(const char* key, bool value)
{
    return { { QString::fromLatin1(key), value ? QStringLiteral("true") : QStringLiteral("false") } };
}

bool IsTrue(const QString& response)
{
    // The match is exact and case-sensitive: "True", "1" and an empty answer all count as false.
    return response == QStringLiteral("true");
}

} // namespace scene_object_sketching

bool JSWrapperScene::startSketch(int x, int y)
{
    ForwardScene(QStringLiteral("startSketch"), scene_object_sketching::Point(x, y));
    // True is returned whatever the command answers, and endSketch does the same. Of the three
    // sketch steps, only addLine reports the command's own result.
    return true;
}

bool JSWrapperScene::addLine(int x, int y)
{
    return scene_object_sketching::IsTrue(ForwardScene(QStringLiteral("addLine"), scene_object_sketching::Point(x, y)));
}

bool JSWrapperScene::endSketch(int x, int y)
{
    ForwardScene(QStringLiteral("endSketch"), scene_object_sketching::Point(x, y));
    return true;
}

int JSWrapperScene::clicked(int x, int y)
{
    ForwardScene(QStringLiteral("clicked"), scene_object_sketching::Point(x, y));
    // The answer is dropped and the result is 0 for each click, so callers cannot use it to tell
    // what was hit.
    return 0;
}

// Takes no arguments, yet reports the command's answer, so false can mean that the command did not
// answer "true".
bool JSWrapperScene::clearStroke()
{
    return scene_object_sketching::IsTrue(ForwardScene(QStringLiteral("clearStroke"), {}));
}

// Nothing is returned, so a script cannot see from this call whether the setting took effect.
// verboseSketch is built the same way.
void JSWrapperScene::visualizeSketch(bool enable)
{
    ForwardScene(QStringLiteral("visualizeSketch"), scene_object_sketching::Flag("enable", enable));
}

void JSWrapperScene::verboseSketch(bool enable)
{
    ForwardScene(QStringLiteral("verboseSketch"), scene_object_sketching::Flag("enable", enable));
}

// The number is forwarded without a range check; a false result is the only sign that the command
// did not accept it.
bool JSWrapperScene::setSketchSketchingMode(int mode)
{
    return scene_object_sketching::IsTrue(
        ForwardScene(QStringLiteral("setSketchSketchingMode"), scene_object_sketching::Integer("mode", mode)));
}

bool JSWrapperScene::setSketchTrackingMode(int mode)
{
    return scene_object_sketching::IsTrue(
        ForwardScene(QStringLiteral("setSketchTrackingMode"), scene_object_sketching::Integer("mode", mode)));
}

bool JSWrapperScene::setSketchWidth(double width)
{
    // The width is a double, so the map is written out with ForwardedNumber; the Integer helper
    // would cut off the fraction.
    return scene_object_sketching::IsTrue(
        ForwardScene(QStringLiteral("setSketchWidth"), { { QStringLiteral("width"), ForwardedNumber(width) } }));
}

bool JSWrapperScene::setSketchColor(double r, double g, double b)
{
    // All three channels go in one command, so a colour is not changed one channel at a time. They
    // are not clamped here.
    return scene_object_sketching::IsTrue(ForwardScene(QStringLiteral("setSketchColor"),
        { { QStringLiteral("r"), ForwardedNumber(r) }, { QStringLiteral("g"), ForwardedNumber(g) },
            { QStringLiteral("b"), ForwardedNumber(b) } }));
}

bool JSWrapperScene::setBrushThreshold(int threshold)
{
    return scene_object_sketching::IsTrue(
        ForwardScene(QStringLiteral("setBrushThreshold"), scene_object_sketching::Integer("threshold", threshold)));
}

// Despite the name, the wanted state is sent along and nothing is flipped on this side. The other
// toggles below follow the same pattern, each with the key "checked".
bool JSWrapperScene::toggleCameraNormal(bool checked)
{
    return scene_object_sketching::IsTrue(
        ForwardScene(QStringLiteral("toggleCameraNormal"), scene_object_sketching::Flag("checked", checked)));
}

bool JSWrapperScene::toggleWindow(bool checked)
{
    return scene_object_sketching::IsTrue(
        ForwardScene(QStringLiteral("toggleWindow"), scene_object_sketching::Flag("checked", checked)));
}

bool JSWrapperScene::toggleRenormalization(bool checked)
{
    return scene_object_sketching::IsTrue(
        ForwardScene(QStringLiteral("toggleRenormalization"), scene_object_sketching::Flag("checked", checked)));
}

bool JSWrapperScene::toggleTwist(bool checked)
{
    return scene_object_sketching::IsTrue(
        ForwardScene(QStringLiteral("toggleTwist"), scene_object_sketching::Flag("checked", checked)));
}

bool JSWrapperScene::toggleAutoBranch(bool checked)
{
    return scene_object_sketching::IsTrue(
        ForwardScene(QStringLiteral("toggleAutoBranch"), scene_object_sketching::Flag("checked", checked)));
}

// The yes or no answer becomes 1 or 0 because this method returns an int. The next two curve edit
// steps do the same, so a script can test all three alike.
int JSWrapperScene::startCurveEdit(int x, int y)
{
    return scene_object_sketching::IsTrue(
               ForwardScene(QStringLiteral("startCurveEdit"), scene_object_sketching::Point(x, y)))
        ? 1
        : 0;
}

int JSWrapperScene::addLineCurveEdit(int x, int y)
{
    return scene_object_sketching::IsTrue(
               ForwardScene(QStringLiteral("addLineCurveEdit"), scene_object_sketching::Point(x, y)))
        ? 1
        : 0;
}

int JSWrapperScene::endCurveEdit(int x, int y)
{
    return scene_object_sketching::IsTrue(
               ForwardScene(QStringLiteral("endCurveEdit"), scene_object_sketching::Point(x, y)))
        ? 1
        : 0;
}

bool JSWrapperScene::setPartialCurveEdit(int mode)
{
    return scene_object_sketching::IsTrue(
        ForwardScene(QStringLiteral("setPartialCurveEdit"), scene_object_sketching::Integer("mode", mode)));
}

// The line is passed on one point per call; the points are not collected here, and clearSceneLines
// only forwards its own command.
void JSWrapperScene::addSceneLine(int x, int y)
{
    ForwardScene(QStringLiteral("addSceneLine"), scene_object_sketching::Point(x, y));
}

void JSWrapperScene::clearSceneLines()
{
    ForwardScene(QStringLiteral("clearSceneLines"), {});
}

// The mode goes out as given, negative values included, and the answer is dropped. The three
// mirror setters below differ only in the command name.
void JSWrapperScene::mirror(int mode)
{
    ForwardScene(QStringLiteral("mirror"), scene_object_sketching::Integer("mode", mode));
}

void JSWrapperScene::mirrorReferencePlane(int mode)
{
    ForwardScene(QStringLiteral("mirrorReferencePlane"), scene_object_sketching::Integer("mode", mode));
}

void JSWrapperScene::mirrorDirection(int mode)
{
    ForwardScene(QStringLiteral("mirrorDirection"), scene_object_sketching::Integer("mode", mode));
}

void JSWrapperScene::mirrorOperation(int mode)
{
    ForwardScene(QStringLiteral("mirrorOperation"), scene_object_sketching::Integer("mode", mode));
}

} // namespace velk::jsengine
