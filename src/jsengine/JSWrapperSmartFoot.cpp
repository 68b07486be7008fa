/*
 * Gives scripts the properties of one smart foot node. Getters read the command layer by uuid on
 * each call, so no value is cached here. Setters send a "smartFoot" command with text arguments
 * and emit nothing themselves. News of a change arrives as a bus signal carrying a uuid, and the
 * matching Observed slot passes it on as a property signal if the uuid is this node's own.
 */
#include "jsengine/JSWrapperSmartFoot.h"

#include "command/Effector.h"
#include "command/SmartFoot.h"
#include "jsengine/JSEngine.h"
#include "jsengine/bus/GlobalSignals.h"

namespace velk::jsengine {

namespace jswrapper_smartfoot {
// Shared first argument of every Forward call here; it names the command group, while the second
// argument names the command.
const QString kSmartFoot = QStringLiteral("smartFoot");

// QVector3D holds floats, so digits beyond float precision are lost: 0.1 reads back as about
// 0.100000001. Writing a pivot back after reading it can therefore alter the stored doubles
// slightly.
QVector3D Narrowed(const maths::Real3& v)
{
    return QVector3D(static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z));
}
} // namespace jswrapper_smartfoot

JSWrapperSmartFoot::JSWrapperSmartFoot(JSEngine* engine, const std::string& uuid)
    : JSWrapperNode(engine, uuid)
{
    using Self = JSWrapperSmartFoot;
    // Every smart foot wrapper listens to the same bus, so a change to one foot calls the slots of
    // all of them, and the uuid test in each slot picks the right one. Passing this as receiver
    // lets Qt drop the connections when the wrapper is destroyed.
    GlobalSignals* bus = GlobalSignals::GetInstance();
    connect(bus, &GlobalSignals::smartFootRollChanged, this, &Self::ObservedRollChanged);
    connect(bus, &GlobalSignals::smartFootMaxBendAngleChanged, this, &Self::ObservedMaxBendAngleChanged);
    connect(bus, &GlobalSignals::smartFootHeelStraightAngleChanged, this, &Self::ObservedHeelStraightAngleChanged);
    connect(bus, &GlobalSignals::smartFootToeStraightAngleChanged, this, &Self::ObservedToeStraightAngleChanged);
    connect(bus, &GlobalSignals::smartFootFootprintScaleChanged, this, &Self::ObservedFootprintScaleChanged);
    connect(
        bus, &GlobalSignals::smartFootHeelPivotTranslationChanged, this, &Self::ObservedHeelPivotTranslationChanged);
    connect(
        bus, &GlobalSignals::smartFootBallPivotTranslationChanged, this, &Self::ObservedBallPivotTranslationChanged);
    connect(bus, &GlobalSignals::smartFootToePivotTranslationChanged, this, &Self::ObservedToePivotTranslationChanged);
    // Pinning mode and up influence are announced by effector signals, not smart foot ones, so
    // these two slots listen under different names from the rest.
    connect(bus, &GlobalSignals::effectorPinningModeChanged, this, &Self::ObservedPinningModeChanged);
    connect(bus, &GlobalSignals::effectorUpInfluenceChanged, this, &Self::ObservedUpInfluenceChanged);
}

JSWrapperSmartFoot::~JSWrapperSmartFoot() = default;

double JSWrapperSmartFoot::getRoll() const
{
    return command::SmartFoot::GetRoll(GetUuid());
}

// The value is sent without comparing it to the current roll. rollChanged is emitted from
// ObservedRollChanged alone, so a binding updates once the bus reports the change. The other
// setters follow the same pattern.
void JSWrapperSmartFoot::setRoll(double roll)
{
    Forward(jswrapper_smartfoot::kSmartFoot, QStringLiteral("setRoll"),
        { { QStringLiteral("roll"), ForwardedNumber(roll) } });
}

double JSWrapperSmartFoot::getMaxBendAngle() const
{
    return command::SmartFoot::GetMaxBendAngle(GetUuid());
}

void JSWrapperSmartFoot::setMaxBendAngle(double maxBendAngle)
{
    Forward(jswrapper_smartfoot::kSmartFoot, QStringLiteral("setMaxBendAngle"),
        { { QStringLiteral("maxBendAngle"), ForwardedNumber(maxBendAngle) } });
}

double JSWrapperSmartFoot::getHeelStraightAngle() const
{
    // The angle stays a double all the way, unlike the pivots, which pass through float vectors.
    return command::SmartFoot::GetHeelStraightAngle(GetUuid());
}

void JSWrapperSmartFoot::setHeelStraightAngle(double heelStraightAngle)
{
    Forward(jswrapper_smartfoot::kSmartFoot, QStringLiteral("setHeelStraightAngle"),
        { { QStringLiteral("heelStraightAngle"), ForwardedNumber(heelStraightAngle) } });
}

double JSWrapperSmartFoot::getToeStraightAngle() const
{
    return command::SmartFoot::GetToeStraightAngle(GetUuid());
}

void JSWrapperSmartFoot::setToeStraightAngle(double toeStraightAngle)
{
    Forward(jswrapper_smartfoot::kSmartFoot, QStringLiteral("setToeStraightAngle"),
        { { QStringLiteral("toeStraightAngle"), ForwardedNumber(toeStraightAngle) } });
}

double JSWrapperSmartFoot::getFootprintScale() const
{
    return command::SmartFoot::GetFootprintScale(GetUuid());
}

void JSWrapperSmartFoot::setFootprintScale(double footprintScale)
{
    Forward(jswrapper_smartfoot::kSmartFoot, QStringLiteral("setFootprintScale"),
        { { QStringLiteral("footprintScale"), ForwardedNumber(footprintScale) } });
}

QVector3D JSWrapperSmartFoot::getHeelPivotTranslation() const
{
    return jswrapper_smartfoot::Narrowed(command::SmartFoot::GetHeelPivotTranslation(GetUuid()));
}

void JSWrapperSmartFoot::setHeelPivotTranslation(const QVector3D& translation)
{
    // The three pivot setters differ only in command name; SendPivot builds the same arguments for
    // each.
    SendPivot(QStringLiteral("setHeelPivotTranslation"), translation);
}

QVector3D JSWrapperSmartFoot::getBallPivotTranslation() const
{
    return jswrapper_smartfoot::Narrowed(command::SmartFoot::GetBallPivotTranslation(GetUuid()));
}

void JSWrapperSmartFoot::setBallPivotTranslation(const QVector3D& translation)
{
    SendPivot(QStringLiteral("setBallPivotTranslation"), translation);
}

QVector3D JSWrapperSmartFoot::getToePivotTranslation() const
{
    return jswrapper_smartfoot::Narrowed(command::SmartFoot::GetToePivotTranslation(GetUuid()));
}

void JSWrapperSmartFoot::setToePivotTranslation(const QVector3D& translation)
{
    SendPivot(QStringLiteral("setToePivotTranslation"), translation);
}

int JSWrapperSmartFoot::getPinningMode() const
{
    return command::SmartFoot::GetPinningMode(GetUuid());
}

void JSWrapperSmartFoot::setPinningMode(int pinningMode)
{
    // The mode is written as a plain decimal, so 2 becomes "2", and no check is made that it names
    // a known mode.
    Forward(jswrapper_smartfoot::kSmartFoot, QStringLiteral("setPinningMode"),
        { { QStringLiteral("pinningMode"), QString::number(pinningMode) } });
}

int JSWrapperSmartFoot::getUpInfluence() const
{
    // Read through command::Effector, while the pinning mode above comes from command::SmartFoot;
    // the setters for both still send "smartFoot" commands.
    return command::Effector::GetUpInfluence(GetUuid());
}

void JSWrapperSmartFoot::setUpInfluence(int upInfluence)
{
    Forward(jswrapper_smartfoot::kSmartFoot, QStringLiteral("setUpInfluence"),
        { { QStringLiteral("upInfluence"), QString::number(upInfluence) } });
}

// Sends all three components in one command, so the pivot moves in one step and not axis by axis.
// For (1, 0, -2.5) tx is 1, ty is 0 and tz is -2.5. Widening float to double is exact, so no
// further precision is lost here.
void JSWrapperSmartFoot::SendPivot(const QString& commandName, const QVector3D& translation)
{
    Forward(jswrapper_smartfoot::kSmartFoot, commandName,
        { { QStringLiteral("tx"), ForwardedNumber(static_cast<double>(translation.x())) },
            { QStringLiteral("ty"), ForwardedNumber(static_cast<double>(translation.y())) },
            { QStringLiteral("tz"), ForwardedNumber(static_cast<double>(translation.z())) } });
}

void JSWrapperSmartFoot::ObservedRollChanged(QString uuid)
{
    // A uuid of another node ends here. The signal carries no value; whoever receives it calls the
    // getter, which reads the current one.
    if (uuid.toStdString() == GetUuid())
        emit rollChanged();
}

void JSWrapperSmartFoot::ObservedMaxBendAngleChanged(QString uuid)
{
    if (uuid.toStdString() == GetUuid())
        emit maxBendAngleChanged();
}

void JSWrapperSmartFoot::ObservedHeelStraightAngleChanged(QString uuid)
{
    if (uuid.toStdString() == GetUuid())
        emit heelStraightAngleChanged();
}

void JSWrapperSmartFoot::ObservedToeStraightAngleChanged(QString uuid)
{
    if (uuid.toStdString() == GetUuid())
        emit toeStraightAngleChanged();
}

void JSWrapperSmartFoot::ObservedFootprintScaleChanged(QString uuid)
{
    if (uuid.toStdString() == GetUuid())
        emit footprintScaleChanged();
}

void JSWrapperSmartFoot::ObservedHeelPivotTranslationChanged(QString uuid)
{
    // Emitted for the pivot as a whole, since the bus signal does not say which axis changed.
    if (uuid.toStdString() == GetUuid())
        emit heelPivotTranslationChanged();
}

void JSWrapperSmartFoot::ObservedBallPivotTranslationChanged(QString uuid)
{
    if (uuid.toStdString() == GetUuid())
        emit ballPivotTranslationChanged();
}

void JSWrapperSmartFoot::ObservedToePivotTranslationChanged(QString uuid)
{
    if (uuid.toStdString() == GetUuid())
        emit toePivotTranslationChanged();
}

void JSWrapperSmartFoot::ObservedPinningModeChanged(QString uuid)
{
    // The bus signal is an effector one and may name a node that is no smart foot; the comparison
    // drops it like any other foreign uuid.
    if (uuid.toStdString() == GetUuid())
        emit pinningModeChanged();
}

void JSWrapperSmartFoot::ObservedUpInfluenceChanged(QString uuid)
{
    // Without this test, a change to another node's up influence would make bindings on this foot
    // read their value again for nothing.
    if (uuid.toStdString() == GetUuid())
        emit upInfluenceChanged();
}

} // namespace velk::jsengine
