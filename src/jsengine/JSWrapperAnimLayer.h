#pragma once

#include "jsengine/JSWrapperNode.h"

#include <QString>

namespace velk::jsengine {

// One animation layer of the layer list. Its `selected` means "the current layer", not the node selection,
// and its writers call the command layer directly (each makes its own undo version).
class JSWrapperAnimLayer : public JSWrapperNode {
    Q_OBJECT
    Q_PROPERTY(QString uuid READ getUUID CONSTANT)
    Q_PROPERTY(QString name READ getName WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(bool selected READ isCurrent NOTIFY selectedChanged)
    Q_PROPERTY(int blendingType READ getBlendingType WRITE setBlendingType NOTIFY blendingTypeChanged)
    Q_PROPERTY(double weight READ getWeight WRITE setWeight NOTIFY weightChanged)
    Q_PROPERTY(int level READ getLevel NOTIFY levelChanged)

public:
    JSWrapperAnimLayer(JSEngine* engine, const QString& uuid);
    ~JSWrapperAnimLayer() override;

    void setName(const QString& name);
    bool isCurrent() const;
    int getBlendingType() const;
    void setBlendingType(int blendingType);
    double getWeight() const;
    void setWeight(double weight);
    int getLevel() const;

signals:
    void nameChanged();
    void selectedChanged();
    void blendingTypeChanged();
    void weightChanged();
    void levelChanged();

public slots:
    void ObservedLayerNameChanged(QString uuid);
    void ObservedCurrentLayerChanged();
    void ObservedBlendingTypeChanged(QString uuid);
    void ObservedWeightChanged(QString uuid);
};

} // namespace velk::jsengine
