#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QVariant>

#include <map>
#include <string>

namespace velk::jsengine {

class JSEngine;

// Registers the list of object pointers that the bridge hands to QML, with its sequential-iterable converter,
// and the wrapper pointer types. Called once by JSEngine::Create; repeated calls are harmless.
void RegisterObjectListType();

// What QML and scripts see of one scene-graph node: its uuid, with its name, selection state and icon kept
// current from the signal bus. Changes and most reads go through JSEngine::ExecuteWrapperCommand.
class JSWrapperNode : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString uuid READ getUUID CONSTANT)
    Q_PROPERTY(QString name READ getName NOTIFY nameChanged)
    Q_PROPERTY(bool selected READ isSelected NOTIFY selectedChanged)
    Q_PROPERTY(QString icon READ GetIcon NOTIFY iconChanged)

public:
    // Not bound to a node: for the QML type registrations only.
    JSWrapperNode();
    // A fatal check when uuid is empty: creators test first.
    JSWrapperNode(JSEngine* engine, const std::string& uuid);
    ~JSWrapperNode() override;

    const std::string& GetUuid() const { return m_Uuid; }
    QString GetIcon() const { return m_Icon; }
    // Chooses the icon from the node's type, joint kind or pinning mode and the cached selection.
    void UpdateIcon();

    Q_INVOKABLE QString getUUID() const;
    Q_INVOKABLE QJsonObject getInfos();
    Q_INVOKABLE QJsonObject getAttributeInfos(QString attributeName);
    Q_INVOKABLE bool setAttributeValue(QString attributeName, QString attributeValueStr);
    Q_INVOKABLE bool exists();
    Q_INVOKABLE QVariantList getConnectedNodes(QString selfAttName, QString othersAttName);
    Q_INVOKABLE bool select(bool eraseGroup, bool toggleIfSelected);
    Q_INVOKABLE void remove();
    Q_INVOKABLE QString getType();
    Q_INVOKABLE void setName(QString newName);
    Q_INVOKABLE QString getName();
    Q_INVOKABLE void setTranslation(double tx, double ty, double tz, int space);
    Q_INVOKABLE void setTranslation(double tx, double ty, double tz);
    Q_INVOKABLE QVariantList getTranslation(int space);
    Q_INVOKABLE QVariantList getTranslation();
    // Degrees, like getRotation: sent as a rotation vector in radians.
    Q_INVOKABLE void setRotation(double rx, double ry, double rz, int space);
    Q_INVOKABLE void setRotation(double rx, double ry, double rz);
    Q_INVOKABLE QVariantList getRotation(int space);
    Q_INVOKABLE QVariantList getRotation();
    Q_INVOKABLE void setVisible(bool visible);
    Q_INVOKABLE void setActive(bool active);
    Q_INVOKABLE bool isSelected();
    Q_INVOKABLE QVariant getUpstreamTransformNode();
    Q_INVOKABLE QVariantList getAnimCurves();
    Q_INVOKABLE QVariantList getKeys();
    Q_INVOKABLE void computeTrail();
    Q_INVOKABLE void addNewTrajectory();
    Q_INVOKABLE void addWaypoint();

signals:
    void nameChanged();
    void iconChanged();
    void selectedChanged();

public slots:
    void ObservedNameChanged(QString uuid);
    void ObservedSelectedChanged();
    void ObservedPinningModeChanged(QString uuid);

protected:
    // The forwarding rule: "uuid" is always sent; the reply's response is returned.
    QString Forward(const QString& objectWord, const QString& commandName, std::map<QString, QString> parameters);
    JSEngine* Engine() const { return m_Engine; }

private:
    JSEngine* m_Engine = nullptr;
    std::string m_Uuid;
    QString m_Name;
    QString m_Icon;
    bool m_Selected = false;
};

} // namespace velk::jsengine

Q_DECLARE_METATYPE(velk::jsengine::JSWrapperNode*)
