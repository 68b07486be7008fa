#include "jsonengine/AnnotationCommands.h"

#include "jsonengine/CommandFamilies.h"

#include "command/Scene.h"
#include "jsonengine/OrderedKeys.h"
#include "jsonengine/Readings.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace velk::jsonengine::annotation {

namespace annotationcommands {

using Segments = std::vector<std::vector<int>>;

// A whole number within the 32-bit range gives its value; a fraction, a number beyond the range, a string, a
// boolean or null gives 0.
int Coordinate(const QJsonValue& value)
{
    if (!value.isDouble()) {
        return 0;
    }
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number || number < std::numeric_limits<int>::min()
        || number > std::numeric_limits<int>::max()) {
        return 0;
    }
    return static_cast<int>(number);
}

// The stroke text: a JSON array of segments, each an array of pixel coordinates (x1, y1, x2, y2). A text that
// is not such an array gives no segment, an element that is not an array an empty one; the command layer
// leaves out any segment without its four coordinates.
Segments ReadSegments(const std::string& text)
{
    Segments segments;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text));
    if (!document.isArray()) {
        return segments;
    }
    for (const QJsonValue& element : document.array()) {
        std::vector<int> segment;
        for (const QJsonValue& value : element.toArray()) {
            segment.push_back(Coordinate(value));
        }
        segments.push_back(std::move(segment));
    }
    return segments;
}

// The annotation's uuid alone: the command-layer call, then "Done".
std::string WithUuid(const Callback& command, const Parameters& parameters, void (*call)(const std::string&))
{
    OrderedKeys keys(command, parameters);
    std::string uuid;
    if (!keys.Text("uuid", "need a uuid value", uuid)) {
        return keys.Failure();
    }
    call(uuid);
    return command.Reply(true, "Done");
}

// A visibility flag sent as an integer (any number but 0 shows), read before the uuid.
std::string ShowWithFlag(const Callback& command, const Parameters& parameters, const char* key,
    const char* missingText, void (*call)(const std::string&, bool))
{
    OrderedKeys keys(command, parameters);
    int visibility = 0;
    std::string uuid;
    if (!keys.Read<Integer>(key, missingText, visibility) || !keys.Text("uuid", "need a uuid value", uuid)) {
        return keys.Failure();
    }
    call(uuid, visibility != 0);
    return command.Reply(true, "Done");
}

} // namespace annotationcommands

AddStroke::AddStroke()
    : Callback("annotation", "addStroke", { { "uuid", "string" }, { "stroke", "string" } }, "void")
{
}

std::string AddStroke::Execute(const Parameters& parameters)
{
    OrderedKeys keys(*this, parameters);
    std::string uuid;
    std::string stroke;
    if (!keys.Text("uuid", "need an id to find a annotation", uuid)
        || !keys.Text("stroke", "need a stroke value", stroke)) {
        return keys.Failure();
    }
    command::Scene::AddStroke(uuid, annotationcommands::ReadSegments(stroke));
    return Reply(true, "Done");
}

ClearStrokes::ClearStrokes()
    : Callback("annotation", "clearStrokes", { { "uuid", "string" } }, "void")
{
}

std::string ClearStrokes::Execute(const Parameters& parameters)
{
    return annotationcommands::WithUuid(*this, parameters, &command::Scene::ClearStrokes);
}

SaveCameraPosition::SaveCameraPosition()
    : Callback("annotation", "saveCameraPosition", { { "uuid", "string" } }, "void")
{
}

std::string SaveCameraPosition::Execute(const Parameters& parameters)
{
    return annotationcommands::WithUuid(*this, parameters, &command::Scene::SaveCameraPosition);
}

ShowAnnotationPlane::ShowAnnotationPlane()
    : Callback("annotation", "showAnnotationPlane", { { "uuid", "string" }, { "planeVisibility", "integer" } }, "void")
{
}

std::string ShowAnnotationPlane::Execute(const Parameters& parameters)
{
    return annotationcommands::ShowWithFlag(
        *this, parameters, "planeVisibility", "need a planeVisibility value", &command::Scene::ShowAnnotationPlane);
}

ShowAnnotationStrokes::ShowAnnotationStrokes()
    : Callback(
        "annotation", "showAnnotationStrokes", { { "uuid", "string" }, { "strokesVisibility", "integer" } }, "void")
{
}

std::string ShowAnnotationStrokes::Execute(const Parameters& parameters)
{
    return annotationcommands::ShowWithFlag(*this, parameters, "strokesVisibility", "need a strokesVisibility value",
        &command::Scene::ShowAnnotationStrokes);
}

} // namespace velk::jsonengine::annotation

namespace velk::jsonengine {

void AddAnnotationCommands(CallbackList& list)
{
    using namespace annotation;
    list.push_back(std::make_unique<AddStroke>());
    list.push_back(std::make_unique<ClearStrokes>());
    list.push_back(std::make_unique<SaveCameraPosition>());
    list.push_back(std::make_unique<ShowAnnotationPlane>());
    list.push_back(std::make_unique<ShowAnnotationStrokes>());
}

} // namespace velk::jsonengine
