/*
 * Turns calls from QML into "joint" commands and answers questions about the joint. Every change
 * goes through the inherited Forward as a method name with named text arguments, and nothing is
 * stored in the wrapper. Queries skip that route and ask command::Joint by uuid, so each answer
 * reflects the joint at the time of the call.
 */
#include "jsengine/JSWrapperJoint.h"

#include "command/Joint.h"
#include "jsengine/JSEngine.h"

#include <QQmlEngine>

namespace velk::jsengine {

namespace jswrapper_joint {
const QString kJoint = QStringLiteral("joint");
} // namespace jswrapper_joint

JSWrapperJoint::JSWrapperJoint(JSEngine* engine, const std::string& uuid)
    : JSWrapperNode(engine, uuid)
{
}

JSWrapperJoint::~JSWrapperJoint() = default;

void JSWrapperJoint::setUpInfluence(int newUpInfluence)
{
    Forward(jswrapper_joint::kJoint, QStringLiteral("setUpInfluence"),
        { { QStringLiteral("upInfluence"), QString::number(newUpInfluence) } });
}

void JSWrapperJoint::increaseUpInfluence()
{
    // Sends no value: the wrapper does not read the current influence first, so the step is worked
    // out by whoever carries out the command. The other increase and decrease calls do the same.
    Forward(jswrapper_joint::kJoint, QStringLiteral("increaseUpInfluence"), {});
}

void JSWrapperJoint::decreaseUpInfluence()
{
    Forward(jswrapper_joint::kJoint, QStringLiteral("decreaseUpInfluence"), {});
}

void JSWrapperJoint::setDownInfluence(int newDownInfluence)
{
    Forward(jswrapper_joint::kJoint, QStringLiteral("setDownInfluence"),
        { { QStringLiteral("downInfluence"), QString::number(newDownInfluence) } });
}

void JSWrapperJoint::increaseDownInfluence()
{
    Forward(jswrapper_joint::kJoint, QStringLiteral("increaseDownInfluence"), {});
}

void JSWrapperJoint::decreaseDownInfluence()
{
    Forward(jswrapper_joint::kJoint, QStringLiteral("decreaseDownInfluence"), {});
}

void JSWrapperJoint::setDownPinningMode(int newDownPinningMode)
{
    Forward(jswrapper_joint::kJoint, QStringLiteral("setDownPinningMode"),
        { { QStringLiteral("downPinningMode"), QString::number(newDownPinningMode) } });
}

// Builds new wrappers on each call, so two calls give different objects for the same key; compare
// their uuids, not the objects. Empty uuids are skipped, and a joint without keys gives an empty
// list.
QVariantList JSWrapperJoint::getKeys()
{
    QVariantList keys;
    for (const std::string& uuid : command::Joint::GetKeys(GetUuid())) {
        if (uuid.empty())
            continue;
        auto* key = new JSWrapperNode(Engine(), uuid);
        // No pointer to the wrapper is kept here, so the QML engine's garbage collector has to
        // delete it.
        QQmlEngine::setObjectOwnership(key, QQmlEngine::JavaScriptOwnership);
        keys.append(QVariant::fromValue(key));
    }
    return keys;
}

bool JSWrapperJoint::isRoot()
{
    return !command::Joint::HasParent(GetUuid());
}

void JSWrapperJoint::setRotWeight(double newWeight)
{
    // The argument names of the two weights start with a capital, unlike the others in this class.
    // They are sent as spelled, so changing the case changes the command.
    Forward(jswrapper_joint::kJoint, QStringLiteral("setRotWeight"),
        { { QStringLiteral("RotWeight"), ForwardedNumber(newWeight) } });
}

void JSWrapperJoint::setTransWeight(double newWeight)
{
    Forward(jswrapper_joint::kJoint, QStringLiteral("setTransWeight"),
        { { QStringLiteral("TransWeight"), ForwardedNumber(newWeight) } });
}

void JSWrapperJoint::setAnatomicalType(int anatomicalType)
{
    Forward(jswrapper_joint::kJoint, QStringLiteral("setAnatomicalType"),
        { { QStringLiteral("anatomicalType"), QString::number(anatomicalType) } });
}

bool JSWrapperJoint::is6DoFs()
{
    return command::Joint::Is6DoFs(GetUuid());
}

} // namespace velk::jsengine
