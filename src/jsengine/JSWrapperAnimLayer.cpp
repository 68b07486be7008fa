/*
 * Shows one animation layer to the interface as properties. Reads and writes go to the command
 * layer under this wrapper's uuid, and no value is cached here. Setters emit nothing themselves:
 * changes come back over the shared signal bus, and the slots turn them into the property signals.
 */
#include "jsengine/JSWrapperAnimLayer.h"

#include "command/AnimLayer.h"
#include "command/Node.h"
#include "jsengine/bus/GlobalSignals.h"

namespace velk::jsengine {

JSWrapperAnimLayer::JSWrapperAnimLayer(JSEngine* engine, const QString& uuid)
    : JSWrapperNode(engine, uuid.toStdString())
{
    using Self = JSWrapperAnimLayer;
    // This wrapper is the receiver, so Qt drops these connections when it is destroyed.
    GlobalSignals* bus = GlobalSignals::GetInstance();
    connect(bus, &GlobalSignals::nodeNameChanged, this, &Self::ObservedLayerNameChanged);
    connect(bus, &GlobalSignals::animLayerCurrentChanged, this, &Self::ObservedCurrentLayerChanged);
    connect(bus, &GlobalSignals::animLayerBlendingTypeChanged, this, &Self::ObservedBlendingTypeChanged);
    connect(bus, &GlobalSignals::animLayerWeightChanged, this, &Self::ObservedWeightChanged);
}

JSWrapperAnimLayer::~JSWrapperAnimLayer() = default;

// Renaming is a node command, not a layer one, so its notice is the bus's nodeNameChanged.
void JSWrapperAnimLayer::setName(const QString& name)
{
    command::Node::SetName(GetUuid(), name.toStdString());
}

bool JSWrapperAnimLayer::isCurrent() const
{
    return command::AnimLayer::IsCurrent(GetUuid());
}

int JSWrapperAnimLayer::getBlendingType() const
{
    return command::AnimLayer::GetBlendingType(GetUuid());
}

void JSWrapperAnimLayer::setBlendingType(int blendingType)
{
    command::AnimLayer::SetBlendingType(GetUuid(), blendingType);
}

double JSWrapperAnimLayer::getWeight() const
{
    return command::AnimLayer::GetWeight(GetUuid());
}

void JSWrapperAnimLayer::setWeight(double weight)
{
    command::AnimLayer::SetWeight(GetUuid(), weight);
}

int JSWrapperAnimLayer::getLevel() const
{
    return command::AnimLayer::GetLevel(GetUuid());
}

void JSWrapperAnimLayer::ObservedLayerNameChanged(QString uuid)
{
    if (uuid == getUUID())
        emit nameChanged();
}

// The signal names no layer, so every wrapper tells its readers to ask isCurrent again; that
// covers both the layer that lost the role and the one that gained it.
void JSWrapperAnimLayer::ObservedCurrentLayerChanged()
{
    emit selectedChanged();
}

void JSWrapperAnimLayer::ObservedBlendingTypeChanged(QString uuid)
{
    if (uuid == getUUID())
        emit blendingTypeChanged();
}

void JSWrapperAnimLayer::ObservedWeightChanged(QString uuid)
{
    if (uuid == getUUID())
        emit weightChanged();
}

} // namespace velk::jsengine
