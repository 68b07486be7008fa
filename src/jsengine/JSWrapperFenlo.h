#pragma once

#include "jsengine/GAnalytics.h"

#include <QObject>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace velk::jsengine {

class JSEngine;
class JSWrapperScene;

// The application object, "quenvar" to QML and scripts: application-wide state that is not scene state,
// version queries, feature flags, the log and links, messages to the user and the update check. It owns the
// one scene object of the run.
class JSWrapperFenlo : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool active READ isActive WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(int dataCollectionStatus READ getDataCollectionStatus WRITE setDataCollectionStatus NOTIFY
            dataCollectionStatusChanged)
    Q_PROPERTY(
        QString currentScreenName READ getCurrentScreenName WRITE setCurrentScreenName NOTIFY currentScreenNameChanged)
    Q_PROPERTY(QString lastOpenedSavedFolder READ getLastOpenedSavedFolder WRITE setLastOpenedSavedFolder NOTIFY
            lastOpenedSavedFolderChanged)
    Q_PROPERTY(QString lastImportedFolder READ getLastImportedFolder WRITE setLastImportedFolder NOTIFY
            lastImportedFolderChanged)
    Q_PROPERTY(QString lastExportedFolder READ getLastExportedFolder WRITE setLastExportedFolder NOTIFY
            lastExportedFolderChanged)

public:
    explicit JSWrapperFenlo(JSEngine* engine);
    ~JSWrapperFenlo() override;

    // The process-wide values (one per process, GUI thread writes them).
    static bool IsActive();
    static int GetDataCollectionStatus();
    static QString GetCurrentScreenName();
    // The shell joins the shared application state here: called with every new value of `active`.
    static void SetActiveObserver(std::function<void(bool)> observer);

    JSWrapperScene* GetCurrentSceneObject() const { return m_Scene; }
    const CloudConnector& GetCloudConnector() const { return m_CloudConnector; }

    bool isActive() const { return IsActive(); }
    void setActive(bool active);
    int getDataCollectionStatus() const { return GetDataCollectionStatus(); }
    void setDataCollectionStatus(int status);
    QString getCurrentScreenName() const { return GetCurrentScreenName(); }
    void setCurrentScreenName(const QString& name);
    QString getLastOpenedSavedFolder() const;
    void setLastOpenedSavedFolder(const QString& url);
    QString getLastImportedFolder() const;
    void setLastImportedFolder(const QString& url);
    QString getLastExportedFolder() const;
    void setLastExportedFolder(const QString& url);

    Q_INVOKABLE bool createNewScene();
    Q_INVOKABLE QVariant getCurrentScene();
    Q_INVOKABLE QString getFullProgramName();
    Q_INVOKABLE QStringList getVersionInformation();
    Q_INVOKABLE QString getBuildDate();
    Q_INVOKABLE int getPlatformId();
    Q_INVOKABLE bool animationCurvesEnabled();
    Q_INVOKABLE bool ghostsViewEnabled();
    Q_INVOKABLE bool streamingEnabled();
    Q_INVOKABLE bool motionEditingEnabled();
    Q_INVOKABLE void reportToUser(QString error, QString solution, int errorLevel);
    Q_INVOKABLE void openLog();
    Q_INVOKABLE void openLink(QString link);
    Q_INVOKABLE bool checkForUpdate();
    // Opens only an installer the update client downloaded and verified; anything else is an Error.
    Q_INVOKABLE void installLatestUpdate(QString updatePath);

signals:
    void activeChanged();
    void dataCollectionStatusChanged();
    void currentScreenNameChanged();
    void lastOpenedSavedFolderChanged();
    void lastImportedFolderChanged();
    void lastExportedFolderChanged();

private:
    void ApplyScreenViews();

    JSEngine* m_Engine = nullptr;
    JSWrapperScene* m_Scene = nullptr;
    QSettings m_Settings;
    CloudConnector m_CloudConnector;
};

} // namespace velk::jsengine
