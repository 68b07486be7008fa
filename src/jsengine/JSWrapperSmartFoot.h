/*
 * Presents one smart foot to the script side as ten Qt properties, each built from the same four
 * parts: a getter, a setter, an argument-free notify signal and an Observed slot. A write goes out
 * through the setter as a command, and the news returns through the slot, which receives the uuid
 * of the changed node. The notify signal then makes bindings read the getter again. A new property
 * needs all four parts, or bindings on it go stale.
 */
#pragma once

#include "jsengine/JSWrapperNode.h"

#include <QVector3D>

namespace velk::jsengine {

// A smart foot's settings as notifying properties. Writers only send commands; the change signals come back
// from the signal bus, so every live wrapper of the same foot is notified, and a write that changes nothing
// notifies nobody.
class JSWrapperSmartFoot : public JSWrapperNode {
    Q_OBJECT
    Q_PROPERTY(double roll READ getRoll WRITE setRoll NOTIFY rollChanged)
    Q_PROPERTY(double maxBendAngle READ getMaxBendAngle WRITE setMaxBendAngle NOTIFY maxBendAngleChanged)
    Q_PROPERTY(
        double heelStraightAngle READ getHeelStraightAngle WRITE setHeelStraightAngle NOTIFY heelStraightAngleChanged)
    Q_PROPERTY(
        double toeStraightAngle READ getToeStraightAngle WRITE setToeStraightAngle NOTIFY toeStraightAngleChanged)
    Q_PROPERTY(double footprintScale READ getFootprintScale WRITE setFootprintScale NOTIFY footprintScaleChanged)
    Q_PROPERTY(QVector3D heelPivotTranslation READ getHeelPivotTranslation WRITE setHeelPivotTranslation NOTIFY
            heelPivotTranslationChanged)
    Q_PROPERTY(QVector3D ballPivotTranslation READ getBallPivotTranslation WRITE setBallPivotTranslation NOTIFY
            ballPivotTranslationChanged)
    Q_PROPERTY(QVector3D toePivotTranslation READ getToePivotTranslation WRITE setToePivotTranslation NOTIFY
            toePivotTranslationChanged)
    Q_PROPERTY(int pinningMode READ getPinningMode WRITE setPinningMode NOTIFY pinningModeChanged)
    Q_PROPERTY(int upInfluence READ getUpInfluence WRITE setUpInfluence NOTIFY upInfluenceChanged)

public:
    // The uuid arrives as std::string while the slots below receive a QString, so matching the two
    // takes a conversion.
    JSWrapperSmartFoot(JSEngine* engine, const std::string& uuid);
    ~JSWrapperSmartFoot() override;

    double getRoll() const;
    void setRoll(double roll);
    double getMaxBendAngle() const;
    void setMaxBendAngle(double maxBendAngle);
    double getHeelStraightAngle() const;
    void setHeelStraightAngle(double heelStraightAngle);
    double getToeStraightAngle() const;
    void setToeStraightAngle(double toeStraightAngle);
    double getFootprintScale() const;
    void setFootprintScale(double footprintScale);
    QVector3D getHeelPivotTranslation() const;
    // QVector3D stores floats, so pivots have single precision while the angles and the scale are
    // doubles: a component of 0.1 reads back as about 0.1000000015.
    void setHeelPivotTranslation(const QVector3D& translation);
    QVector3D getBallPivotTranslation() const;
    void setBallPivotTranslation(const QVector3D& translation);
    QVector3D getToePivotTranslation() const;
    void setToePivotTranslation(const QVector3D& translation);
    int getPinningMode() const;
    void setPinningMode(int pinningMode);
    int getUpInfluence() const;
    void setUpInfluence(int upInfluence);

signals:
    void rollChanged();
    void maxBendAngleChanged();
    void heelStraightAngleChanged();
    void toeStraightAngleChanged();
    void footprintScaleChanged();
    void heelPivotTranslationChanged();
    void ballPivotTranslationChanged();
    void toePivotTranslationChanged();
    void pinningModeChanged();
    void upInfluenceChanged();

public slots:
    // Bus signals reach every connected wrapper, whichever foot changed, so the uuid is what tells
    // a wrapper whether the news concerns its own foot.
    void ObservedRollChanged(QString uuid);
    void ObservedMaxBendAngleChanged(QString uuid);
    void ObservedHeelStraightAngleChanged(QString uuid);
    void ObservedToeStraightAngleChanged(QString uuid);
    void ObservedFootprintScaleChanged(QString uuid);
    void ObservedHeelPivotTranslationChanged(QString uuid);
    void ObservedBallPivotTranslationChanged(QString uuid);
    void ObservedToePivotTranslationChanged(QString uuid);
    // Beside the base's slot of the same name, which keeps the icon current.
    void ObservedPinningModeChanged(QString uuid);
    // The bus's smart-foot group has no signal for up influence or pinning mode; its effector
    // group carries both, by uuid.
    void ObservedUpInfluenceChanged(QString uuid);

private:
    // The command name is a parameter because the three pivots share one value type and differ in
    // the command they send.
    void SendPivot(const QString& commandName, const QVector3D& translation);
};

} // namespace velk::jsengine
