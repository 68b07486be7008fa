/*
 * Turns calls on an annotation into "annotation" commands, sent through the base class's Forward
 * with parameters as text. Strokes become nested bracketed lists and flags become digits. No
 * stroke or visibility state is kept here, and the commands' responses are dropped.
 */
#include "jsengine/JSWrapperAnnotation.h"

#include "jsengine/JSEngine.h"

namespace velk::jsengine {

namespace jswrapper_annotation {
const QString kAnnotation = QStringLiteral("annotation");

// The annotation commands read their visibility flags as integers.
QString Flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}
} // namespace jswrapper_annotation

JSWrapperAnnotation::JSWrapperAnnotation(JSEngine* engine, const std::string& uuid)
    : JSWrapperNode(engine, uuid)
{
}

JSWrapperAnnotation::~JSWrapperAnnotation() = default;

// Two segments (1,2,3,4) and (5,6,7,8) give "[[1,2,3,4],[5,6,7,8]]"; an empty stroke gives "[]".
QString JSWrapperAnnotation::StrokeText(const QVariantList& stroke)
{
    QString text = QStringLiteral("[");
    for (int i = 0; i < stroke.size(); ++i) {
        // The comma goes before each element but the first, so none trails at the end.
        if (i > 0)
            text += QLatin1Char(',');
        text += QLatin1Char('[');
        const QVariantList values = stroke[i].toList();
        for (int j = 0; j < values.size(); ++j) {
            if (j > 0)
                text += QLatin1Char(',');
            // Values are written without quotes or escapes, so they need to be numbers for the
            // text to read as a list of numbers.
            text += values[j].toString();
        }
        text += QLatin1Char(']');
    }
    text += QLatin1Char(']');
    return text;
}

void JSWrapperAnnotation::addStroke(QVariantList stroke)
{
    Forward(jswrapper_annotation::kAnnotation, QStringLiteral("addStroke"),
        { { QStringLiteral("stroke"), StrokeText(stroke) } });
}

void JSWrapperAnnotation::showAnnotationPlane(bool planeVisibility)
{
    Forward(jswrapper_annotation::kAnnotation, QStringLiteral("showAnnotationPlane"),
        { { QStringLiteral("planeVisibility"), jswrapper_annotation::Flag(planeVisibility) } });
}

void JSWrapperAnnotation::showAnnotationStrokes(bool strokesVisibility)
{
    Forward(jswrapper_annotation::kAnnotation, QStringLiteral("showAnnotationStrokes"),
        { { QStringLiteral("strokesVisibility"), jswrapper_annotation::Flag(strokesVisibility) } });
}

// Sends no camera values of its own; the caller cannot choose a position through this call.
void JSWrapperAnnotation::saveCameraPosition()
{
    Forward(jswrapper_annotation::kAnnotation, QStringLiteral("saveCameraPosition"), {});
}

void JSWrapperAnnotation::clearStrokes()
{
    Forward(jswrapper_annotation::kAnnotation, QStringLiteral("clearStrokes"), {});
}

} // namespace velk::jsengine
