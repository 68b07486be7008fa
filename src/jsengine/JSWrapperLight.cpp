/*
 * Forwards each light setting as a "light" command with text arguments. It keeps no copy of any
 * value and offers no getters, so a change takes effect only through the inherited Forward.
 */
#include "jsengine/JSWrapperLight.h"

#include "jsengine/JSEngine.h"

namespace velk::jsengine {

namespace jswrapper_light {
const QString kLight = QStringLiteral("light");

// Spells switches as words; QString::number would send 1 or 0 instead.
QString Switch(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}
} // namespace jswrapper_light

JSWrapperLight::JSWrapperLight(JSEngine* engine, const std::string& uuid)
    : JSWrapperNode(engine, uuid)
{
}

JSWrapperLight::~JSWrapperLight() = default;

void JSWrapperLight::setType(int lightType)
{
    Forward(jswrapper_light::kLight, QStringLiteral("setType"),
        { { QStringLiteral("lightType"), QString::number(lightType) } });
}

void JSWrapperLight::setColor(double r, double g, double b)
{
    // All three channels travel in one command, so a colour change is never applied as three
    // separate steps. The values are not clamped here.
    Forward(jswrapper_light::kLight, QStringLiteral("setColor"),
        { { QStringLiteral("r"), ForwardedNumber(r) }, { QStringLiteral("g"), ForwardedNumber(g) },
            { QStringLiteral("b"), ForwardedNumber(b) } });
}

void JSWrapperLight::setCastShadows(bool castShadows)
{
    Forward(jswrapper_light::kLight, QStringLiteral("setCastShadows"),
        { { QStringLiteral("castShadows"), jswrapper_light::Switch(castShadows) } });
}

void JSWrapperLight::setCastLight(bool castLight)
{
    Forward(jswrapper_light::kLight, QStringLiteral("setCastLight"),
        { { QStringLiteral("castLight"), jswrapper_light::Switch(castLight) } });
}

} // namespace velk::jsengine
