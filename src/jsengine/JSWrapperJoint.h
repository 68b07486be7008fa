#pragma once

#include "jsengine/JSWrapperNode.h"

#include <QVariantList>

namespace velk::jsengine {

// A joint for the joint properties panel: influences, pinning below it, weights and anatomical type.
class JSWrapperJoint : public JSWrapperNode {
    Q_OBJECT

public:
    JSWrapperJoint(JSEngine* engine, const std::string& uuid);
    ~JSWrapperJoint() override;

    Q_INVOKABLE void setUpInfluence(int newUpInfluence);
    Q_INVOKABLE void increaseUpInfluence();
    Q_INVOKABLE void decreaseUpInfluence();
    Q_INVOKABLE void setDownInfluence(int newDownInfluence);
    Q_INVOKABLE void increaseDownInfluence();
    Q_INVOKABLE void decreaseDownInfluence();
    Q_INVOKABLE void setDownPinningMode(int newDownPinningMode);
    // The keys of the joint's translation and rotation curves, as plain node wrappers.
    Q_INVOKABLE QVariantList getKeys();
    // True when the joint has no parent joint.
    Q_INVOKABLE bool isRoot();
    Q_INVOKABLE void setRotWeight(double newWeight);
    Q_INVOKABLE void setTransWeight(double newWeight);
    Q_INVOKABLE void setAnatomicalType(int anatomicalType);
    Q_INVOKABLE bool is6DoFs();
};

} // namespace velk::jsengine
