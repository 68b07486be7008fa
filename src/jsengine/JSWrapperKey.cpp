/*
 * Gives QML a live view of one animation key. Getters ask command::Key by uuid on each call, and
 * setters forward a "key" command without emitting anything themselves. Change signals arrive from
 * GlobalSignals, and the Observed slots pass on those that carry this key's uuid. As no value is
 * cached, a binding that rereads after a signal gets what the command layer holds, not what was
 * last written.
 */
#include "jsengine/JSWrapperKey.h"

#include "command/Key.h"
#include "jsengine/JSEngine.h"
#include "jsengine/bus/GlobalSignals.h"

#include <QQmlEngine>

namespace velk::jsengine {

namespace jswrapper_key {
const QString kKey = QStringLiteral("key");
} // namespace jswrapper_key

JSWrapperKey::JSWrapperKey(JSEngine* engine, const std::string& uuid)
    : JSWrapperNode(engine, uuid)
{
    using Self = JSWrapperKey;
    // The bus reports changes for all keys, so each wrapper hears about every one and its slots
    // must filter. With this as the receiver, Qt drops the connections when the wrapper is
    // destroyed, and the destructor needs no disconnect.
    GlobalSignals* bus = GlobalSignals::GetInstance();
    connect(bus, &GlobalSignals::keyTangentModeChanged, this, &Self::ObservedTangentModeChanged);
    connect(bus, &GlobalSignals::keyTensionChanged, this, &Self::ObservedTensionChanged);
    connect(bus, &GlobalSignals::keyContinuityChanged, this, &Self::ObservedContinuityChanged);
    connect(bus, &GlobalSignals::keyBiasChanged, this, &Self::ObservedBiasChanged);
}

JSWrapperKey::~JSWrapperKey() = default;

int JSWrapperKey::getXTangentMode() const
{
    return command::Key::GetXTangentMode(GetUuid());
}

void JSWrapperKey::setXTangentMode(int mode)
{
    // Forward takes its arguments as text, so integers are converted with QString::number and the
    // double setters below use ForwardedNumber.
    Forward(jswrapper_key::kKey, QStringLiteral("setXTangentMode"),
        { { QStringLiteral("xTangentMode"), QString::number(mode) } });
}

int JSWrapperKey::getYTangentMode() const
{
    return command::Key::GetYTangentMode(GetUuid());
}

void JSWrapperKey::setYTangentMode(int mode)
{
    Forward(jswrapper_key::kKey, QStringLiteral("setYTangentMode"),
        { { QStringLiteral("yTangentMode"), QString::number(mode) } });
}

int JSWrapperKey::getZTangentMode() const
{
    return command::Key::GetZTangentMode(GetUuid());
}

void JSWrapperKey::setZTangentMode(int mode)
{
    Forward(jswrapper_key::kKey, QStringLiteral("setZTangentMode"),
        { { QStringLiteral("zTangentMode"), QString::number(mode) } });
}

double JSWrapperKey::getTension() const
{
    return command::Key::GetTension(GetUuid());
}

void JSWrapperKey::setTension(double tension)
{
    Forward(
        jswrapper_key::kKey, QStringLiteral("setTension"), { { QStringLiteral("tension"), ForwardedNumber(tension) } });
}

double JSWrapperKey::getContinuity() const
{
    return command::Key::GetContinuity(GetUuid());
}

void JSWrapperKey::setContinuity(double continuity)
{
    Forward(jswrapper_key::kKey, QStringLiteral("setContinuity"),
        { { QStringLiteral("continuity"), ForwardedNumber(continuity) } });
}

double JSWrapperKey::getBias() const
{
    return command::Key::GetBias(GetUuid());
}

void JSWrapperKey::setBias(double bias)
{
    Forward(jswrapper_key::kKey, QStringLiteral("setBias"), { { QStringLiteral("bias"), ForwardedNumber(bias) } });
}

// The report does not say which axis changed. The x, y and z properties share tangentModeChanged,
// so bindings to any of them are evaluated again.
void JSWrapperKey::ObservedTangentModeChanged(QString uuid)
{
    if (uuid == getUUID())
        emit tangentModeChanged();
}

void JSWrapperKey::ObservedTensionChanged(QString uuid)
{
    if (uuid == getUUID())
        emit tensionChanged();
}

void JSWrapperKey::ObservedContinuityChanged(QString uuid)
{
    if (uuid == getUUID())
        emit continuityChanged();
}

void JSWrapperKey::ObservedBiasChanged(QString uuid)
{
    if (uuid == getUUID())
        emit biasChanged();
}

// An empty uuid means that there is no node to wrap, and the invalid QVariant reaches QML as
// undefined. Otherwise each call makes a new wrapper, even for the same node.
QVariant JSWrapperKey::getAnimatedNode()
{
    const std::string uuid = command::Key::GetAnimatedNode(GetUuid());
    if (uuid.empty())
        return QVariant();
    auto* node = new JSWrapperNode(Engine(), uuid);
    // Leaves deletion to the QML garbage collector, as no pointer is kept here.
    QQmlEngine::setObjectOwnership(node, QQmlEngine::JavaScriptOwnership);
    return QVariant::fromValue(node);
}

} // namespace velk::jsengine
