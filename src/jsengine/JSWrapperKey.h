#pragma once

#include "jsengine/JSWrapperNode.h"

#include <QVariant>

namespace velk::jsengine {

// One animation key for the key properties panel. Each write is one key command; the change signals come
// back from the signal bus, also when the command layer refused or clamped the value.
class JSWrapperKey : public JSWrapperNode {
    Q_OBJECT
    Q_PROPERTY(int xTangentMode READ getXTangentMode WRITE setXTangentMode NOTIFY tangentModeChanged)
    Q_PROPERTY(int yTangentMode READ getYTangentMode WRITE setYTangentMode NOTIFY tangentModeChanged)
    Q_PROPERTY(int zTangentMode READ getZTangentMode WRITE setZTangentMode NOTIFY tangentModeChanged)
    Q_PROPERTY(double tension READ getTension WRITE setTension NOTIFY tensionChanged)
    Q_PROPERTY(double continuity READ getContinuity WRITE setContinuity NOTIFY continuityChanged)
    Q_PROPERTY(double bias READ getBias WRITE setBias NOTIFY biasChanged)

public:
    JSWrapperKey(JSEngine* engine, const std::string& uuid);
    ~JSWrapperKey() override;

    int getXTangentMode() const;
    void setXTangentMode(int mode);
    int getYTangentMode() const;
    void setYTangentMode(int mode);
    int getZTangentMode() const;
    void setZTangentMode(int mode);
    double getTension() const;
    void setTension(double tension);
    double getContinuity() const;
    void setContinuity(double continuity);
    double getBias() const;
    void setBias(double bias);

signals:
    void tangentModeChanged();
    void tensionChanged();
    void continuityChanged();
    void biasChanged();

public slots:
    void ObservedTangentModeChanged(QString uuid);
    void ObservedTensionChanged(QString uuid);
    void ObservedContinuityChanged(QString uuid);
    void ObservedBiasChanged(QString uuid);

public:
    // The node the key animates, as a node wrapper; invalid when the key drives none.
    Q_INVOKABLE QVariant getAnimatedNode();
};

} // namespace velk::jsengine
