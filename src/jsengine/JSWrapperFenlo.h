#pragma once

#include "jsengine/CloudConnector.h"
#include "jsengine/GAnalytics.h"

#include <QObject>
#include <QQuickItem>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>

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
    // The window that has the keyboard, or null: a window counts as active while one of its tool windows has the
    // keyboard, so that is no measure of where typed keys go.
    Q_PROPERTY(QObject* focusWindow READ getFocusWindow NOTIFY focusWindowChanged)

public:
    explicit JSWrapperFenlo(JSEngine* engine);
    ~JSWrapperFenlo() override;

    // Whether the window settings store was left unread at start; the user is told why by ReportUnreadSettings,
    // which the shell calls once the window has drawn, after what its first frame reports, and which tells once.
    bool HasUnreadSettings() const { return !m_UnreadSettings.isEmpty(); }
    void ReportUnreadSettings();

    // The process-wide values (one per process, GUI thread writes them).
    static bool IsActive();
    static int GetDataCollectionStatus();
    static QString GetCurrentScreenName();
    // The shell joins the shared application state here: called with every new value of `active`.
    static void SetActiveObserver(std::function<void(bool)> observer);
    // The clock, in milliseconds from any origin, by which a long press and forceRedraw measure how long they let
    // events run; an empty function restores the steady clock. Tests install one that advances with each reading,
    // so that a loaded machine cannot stretch what they check.
    static void SetEventTimeClock(std::function<qint64()> clock);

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
    // The last message told to the user as a panel's light face shows it (the message line's own colours would
    // not stand out from it), and a level's colour there.
    Q_INVOKABLE QString lastMessageOnPanel();
    Q_INVOKABLE QString levelColorOnPanel(int level);
    // Outside text (a file's name or content, a reader's reason, a peer's words) as rich text that shows it as
    // it is spelt, for a line that mixes it with the interface's own markup.
    Q_INVOKABLE QString richTextOf(QString plain);
    // True for an item that takes typed text, a text field or a text pane, editable or not: its keys are its own.
    Q_INVOKABLE bool takesText(QObject* item);
    QObject* getFocusWindow() const;
    // Hands the keyboard to the dialog that blocks the others (a file dialog), where the window manager left it
    // with a window the dialog blocks, which takes no typed key; false when no dialog blocks them.
    Q_INVOKABLE bool giveKeyboardToModalWindow();
    // The interface's Quit, however it was asked: while a long operation is under way it waits for that
    // operation's end, when the Quit action (its keys `quitKeys`) runs again, and the answer is true (the user is
    // told); false when nothing is under way and the quit may go ahead now.
    Q_INVOKABLE bool quitWaitsForOperation(QString quitKeys);
    Q_INVOKABLE void openLog();
    Q_INVOKABLE void openLink(QString link);
    Q_INVOKABLE bool checkForUpdate();
    // Opens only an installer the update client downloaded and verified; anything else is an Error.
    Q_INVOKABLE void installLatestUpdate(QString updatePath);

    // The window layout and usage values kept between runs. Every write is synced at once: the interface
    // writes while it is torn down, after the event loop has ended.
    Q_INVOKABLE QVariant readMWSettings(int minWidth, int minHeight);
    Q_INVOKABLE void writeMWSettings(QVariant settings);
    Q_INVOKABLE void clearMWSettings();
    Q_INVOKABLE QVariant readPWSettings(int minWidth, int minHeight);
    Q_INVOKABLE void writePWSettings(QVariant settings);
    Q_INVOKABLE QVariant readBWSettings(int minWidth, int minHeight);
    Q_INVOKABLE void writeBWSettings(QVariant settings);
    Q_INVOKABLE QVariant readSVWSettings(int minWidth, int minHeight);
    Q_INVOKABLE void writeSVWSettings(QVariant settings);
    Q_INVOKABLE QVariant readALWSettings(int minWidth, int minHeight);
    Q_INVOKABLE void writeALWSettings(QVariant settings);
    // False, with the reason told to the user, when a settings store a file dialog reads as it is made is no file to
    // read: Qt's own ("QtProject", the widget dialog's) or the window settings store (the QML dialog's).
    Q_INVOKABLE bool canShowFileDialog();

    // Scripts, JSON text and the functional tests.
    Q_INVOKABLE QString executeJSScript(QString jsScript);
    // Only a local file whose suffix is "js" (any case) runs; otherwise "".
    Q_INVOKABLE QString executeJSFileScript(QUrl fileUrl);
    Q_INVOKABLE QString executeJsonCommand(QString command);
    // Runs the scripts of the "FunctionalTests" folder beside the program: [report XML, tests, failures].
    Q_INVOKABLE QVariantList runFunctionalTests();
    Q_INVOKABLE QString runGUITests();
    Q_INVOKABLE QVariant test();

    // Synthetic mouse input for the GUI tests, in the receiver's coordinates; a null receiver means the
    // interface's "userInputListener" item. A refused event is printed and ends the call.
    Q_INVOKABLE void normalLMBClick(QQuickItem* receiver, double x, double y);
    Q_INVOKABLE void normalLMBPress(QQuickItem* receiver, double x, double y);
    Q_INVOKABLE void normalLMBLongPress(QQuickItem* receiver, double x, double y);
    Q_INVOKABLE void normalLMBRelease(QQuickItem* receiver, double x, double y);
    Q_INVOKABLE void normalLMBMove(QQuickItem* receiver, double x, double y);
    Q_INVOKABLE void shiftLMBClick(QQuickItem* receiver, double x, double y);
    Q_INVOKABLE void shiftLMBPress(QQuickItem* receiver, double x, double y);
    Q_INVOKABLE void shiftLMBLongPress(QQuickItem* receiver, double x, double y);
    Q_INVOKABLE void shiftLMBRelease(QQuickItem* receiver, double x, double y);
    Q_INVOKABLE void shiftLMBMove(QQuickItem* receiver, double x, double y);
    Q_INVOKABLE void normalRMBClick(QQuickItem* receiver, double x, double y);
    Q_INVOKABLE void normalRMBPress(QQuickItem* receiver, double x, double y);
    Q_INVOKABLE void normalRMBLongPress(QQuickItem* receiver, double x, double y);
    Q_INVOKABLE void normalRMBRelease(QQuickItem* receiver, double x, double y);
    Q_INVOKABLE void normalRMBMove(QQuickItem* receiver, double x, double y);
    Q_INVOKABLE void shiftRMBClick(QQuickItem* receiver, double x, double y);
    Q_INVOKABLE void shiftRMBPress(QQuickItem* receiver, double x, double y);
    Q_INVOKABLE void shiftRMBLongPress(QQuickItem* receiver, double x, double y);
    Q_INVOKABLE void shiftRMBRelease(QQuickItem* receiver, double x, double y);
    Q_INVOKABLE void shiftRMBMove(QQuickItem* receiver, double x, double y);
    // The item named "userInputListener" under the interface's root, looked up once per run; null, with a
    // Warning, when there is none.
    QQuickItem* FindUserInputListener();

    // Developer and view utilities.
    Q_INVOKABLE QVariant getMousePos();
    // Blocks the GUI thread: no events run meanwhile.
    Q_INVOKABLE void pause(int ms);
    // Lets events run for one second, then asks for a redraw.
    Q_INVOKABLE void forceRedraw();
    Q_INVOKABLE void printIKManagers();
    Q_INVOKABLE void showShapedCursor(bool visible);
    Q_INVOKABLE void switchToShapedCursor();
    Q_INVOKABLE void toggleMsaaOnOff();
    Q_INVOKABLE int enableHovering(bool enable);
    Q_INVOKABLE int initWacom(int x, int y, int width, int height);
    Q_INVOKABLE void geometryChanged(int x, int y, int width, int height);
    Q_INVOKABLE bool changeGeometry(int x, int y, int width, int height);
    Q_INVOKABLE void saveUserRating(QString rating);
    Q_INVOKABLE void reloadGLSLShaders();

signals:
    void activeChanged();
    void dataCollectionStatusChanged();
    void currentScreenNameChanged();
    void lastOpenedSavedFolderChanged();
    void lastImportedFolderChanged();
    void lastExportedFolderChanged();
    void focusWindowChanged();

private:
    void ApplyScreenViews();
    QVariant ReadToolWindowSettings(const QString& prefix);
    void WriteToolWindowSettings(const QString& prefix, const QVariant& settings);
    // The window settings store's value of `key`, or `fallback` when it has none or was ignored.
    QVariant StoredValue(const QString& key, const QVariant& fallback) const;
    // Writes the store to its file now; a failure is reported, the values stay in memory.
    void SyncSettings();
    // Lets events run, each pass at most 100 ms, until that long has passed by the event-time clock.
    static void RunEventsFor(qint64 milliseconds);
    // Sends the events of one synthetic-input invokable; false once the receiver refused one.
    void SendMouse(QQuickItem* receiver, const char* action, Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
        double x, double y);

    JSEngine* m_Engine = nullptr;
    JSWrapperScene* m_Scene = nullptr;
    // The window settings store; null when its file could not be read safely at start (a FIFO, a folder, a device,
    // damaged values): QSettings opens and reads the file as it is made, so nothing opens it then.
    std::unique_ptr<QSettings> m_Settings;
    // Why it is null, until the user is told.
    QString m_UnreadSettings;
    CloudConnector m_CloudConnector;
};

} // namespace velk::jsengine
