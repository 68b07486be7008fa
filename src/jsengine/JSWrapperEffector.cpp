/*
 * Sends an effector's property changes as named text commands through the Forward call of the node
 * base class, while the pinning mode is read straight from the command layer by uuid.
 */
#include "jsengine/JSWrapperEffector.h"

#include "command/Effector.h"
#include "jsengine/JSEngine.h"

namespace velk::jsengine {

namespace jswrapper_effector {
const QString kEffector = QStringLiteral("effector");
} // namespace jswrapper_effector

JSWrapperEffector::JSWrapperEffector(JSEngine* engine, const std::string& uuid)
    : JSWrapperNode(engine, uuid)
{
}

JSWrapperEffector::~JSWrapperEffector() = default;

void JSWrapperEffector::setPinningMode(int newPinningMode)
{
    // Forward takes its arguments as pairs of name and text, so the integer becomes decimal
    // digits: mode 3 is sent as pinningMode "3". No range is checked here.
    Forward(jswrapper_effector::kEffector, QStringLiteral("setPinningMode"),
        { { QStringLiteral("pinningMode"), QString::number(newPinningMode) } });
}

int JSWrapperEffector::getPinningMode()
{
    return command::Effector::GetPinningMode(GetUuid());
}

void JSWrapperEffector::setUpInfluence(int newUpInfluence)
{
    Forward(jswrapper_effector::kEffector, QStringLiteral("setUpInfluence"),
        { { QStringLiteral("upInfluence"), QString::number(newUpInfluence) } });
}

void JSWrapperEffector::setPriority(int newPriority)
{
    Forward(jswrapper_effector::kEffector, QStringLiteral("setPriority"),
        { { QStringLiteral("priority"), QString::number(newPriority) } });
}

} // namespace velk::jsengine
