/*
 * Keeps the application-wide values that the interface binds to and passes their changes on to
 * analytics, the streaming side and the shell's observer. The active flag, the data collection
 * status and the screen name live in namespace variables, so the static getters and the property
 * setters share one value per process. Their setters return early on an unchanged value, store a
 * new one before telling anyone, and emit their signal last. The folder, version, message and
 * update calls mostly forward to the command layer, the logger, the desktop services or the cloud
 * connector.
 */
#include "jsengine/JSWrapperFenlo.h"

#include "command/CommandImpl.h"
#include "command/DroppedInput.h"
#include "command/Scene.h"
#include "command/SettingsFileCheck.h"
#include "command/logger/Logger.h"
#include "common/PrintMessage.h"
#include "jsengine/JSEngine.h"
#include "jsengine/JSWrapperScene.h"
#include "jsengine/state/ApplicationState.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>
#include <QWindow>

namespace velk::jsengine {

namespace application_object {
bool gActive = true;
// ApplyScreenViews resumes screen views only at status 2, so this starting value keeps them paused
// until the setter is given a 2.
int gDataCollectionStatus = 1;
QString gCurrentScreenName = QStringLiteral("CameraView");
std::function<void(bool)> gActiveObserver;
} // namespace application_object

bool JSWrapperFenlo::IsActive()
{
    return application_object::gActive;
}

int JSWrapperFenlo::GetDataCollectionStatus()
{
    return application_object::gDataCollectionStatus;
}

QString JSWrapperFenlo::GetCurrentScreenName()
{
    return application_object::gCurrentScreenName;
}

void JSWrapperFenlo::SetActiveObserver(std::function<void(bool)> observer)
{
    // There is one observer at a time: a new one replaces the last, and an empty function removes
    // it. It is not called with the present value here, so a caller that needs it must read
    // IsActive.
    application_object::gActiveObserver = std::move(observer);
}

JSWrapperFenlo::JSWrapperFenlo(JSEngine* engine)
    : m_Engine(engine)
    , m_Scene(new JSWrapperScene(engine, std::string()))
{
    const QString organization = QStringLiteral("Velk Studio");
    const QString application = QStringLiteral("Quenvar");
    // The store is checked by name first, because constructing QSettings already touches the file.
    // When a problem is returned, m_Settings stays null for the whole life of this object, so code
    // that uses it must test the pointer.
    const QString problem = command::SettingsFileCheck::CheckStore(organization, application);
    if (problem.isEmpty()) {
        m_Settings = std::make_unique<QSettings>(organization, application);
    } else {
        m_UnreadSettings = problem;
        // Printed at once for the console, while the stored reason waits for ReportUnreadSettings
        // to tell the user.
        common::PrintMessage(2, "The window settings were not read (%s).\n", qPrintable(problem));
    }
    // The cast gives null when there is no GUI application object, and focusWindow then never
    // notifies. The Qt signal carries the new window, but the connected signal takes no argument,
    // so listeners read the property again through getFocusWindow.
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(application, &QGuiApplication::focusWindowChanged, this, &JSWrapperFenlo::focusWindowChanged);
}

void JSWrapperFenlo::ReportUnreadSettings()
{
    if (m_UnreadSettings.isEmpty())
        return;
    command::gLogger.Report(QStringLiteral("The window settings were not read (%1).").arg(m_UnreadSettings),
        QStringLiteral("Move that settings file aside: until then the window opens at its usual place and its layout "
                       "is not kept."),
        command::Logger::Warning);
    // Clearing the reason is what makes the message appear once. HasUnreadSettings answers false
    // from here on, although the store itself is still null.
    m_UnreadSettings.clear();
}

JSWrapperFenlo::~JSWrapperFenlo()
{
    // The scene is created without a parent and held by a raw pointer, so it has to be deleted by
    // hand. Pointers handed out by GetCurrentSceneObject or getCurrentScene must not be used after
    // this.
    delete m_Scene;
}

// Works out the analytics state afresh from both values, which is why both setters call it. An
// active application with status 1 is paused, and so is an inactive one with status 2.
void JSWrapperFenlo::ApplyScreenViews()
{
    if (application_object::gActive && application_object::gDataCollectionStatus == 2)
        GAnalytics::GetInstance()->ResumeScreenViews();
    else
        GAnalytics::GetInstance()->PauseScreenViews();
}

void JSWrapperFenlo::setActive(bool active)
{
    // An unchanged value stops here, which spares the observer and the streaming calls below a
    // repeat and keeps a two-way binding from looping.
    if (active == application_object::gActive)
        return;
    application_object::gActive = active;
    // The streaming server reads the flag from its own thread.
    ApplicationState::SetActive(active);
    // The flag is already stored, so an observer that calls IsActive sees the new value. The test
    // is needed because calling an empty std::function throws.
    if (application_object::gActiveObserver)
        application_object::gActiveObserver(active);
    ApplyScreenViews();
    if (active)
        command::Scene::ResendStreamingMode();
    else
        command::Scene::SendJointsValues(false);
    emit activeChanged();
}

void JSWrapperFenlo::setDataCollectionStatus(int status)
{
    if (status == application_object::gDataCollectionStatus)
        return;
    application_object::gDataCollectionStatus = status;
    ApplyScreenViews();
    emit dataCollectionStatusChanged();
}

void JSWrapperFenlo::setCurrentScreenName(const QString& name)
{
    if (name == application_object::gCurrentScreenName)
        return;
    application_object::gCurrentScreenName = name;
    GAnalytics::GetInstance()->SetScreenName(name);
    emit currentScreenNameChanged();
}

QString JSWrapperFenlo::getLastOpenedSavedFolder() const
{
    return command::CommandImpl::GetLastOpenedSavedFolder();
}

// The command layer holds the value and the getter reads it back from there. Unlike the setters
// above, this one does not compare first, so the signal is emitted even for the same folder. The
// imported and exported folders work alike.
void JSWrapperFenlo::setLastOpenedSavedFolder(const QString& url)
{
    command::CommandImpl::SetLastOpenedSavedFolder(url);
    emit lastOpenedSavedFolderChanged();
}

QString JSWrapperFenlo::getLastImportedFolder() const
{
    return command::CommandImpl::GetLastImportedFolder();
}

void JSWrapperFenlo::setLastImportedFolder(const QString& url)
{
    command::CommandImpl::SetLastImportedFolder(url);
    emit lastImportedFolderChanged();
}

QString JSWrapperFenlo::getLastExportedFolder() const
{
    return command::CommandImpl::GetLastExportedFolder();
}

void JSWrapperFenlo::setLastExportedFolder(const QString& url)
{
    command::CommandImpl::SetLastExportedFolder(url);
    emit lastExportedFolderChanged();
}

bool JSWrapperFenlo::createNewScene()
{
    // The command answers in text, and only the exact answer "true" counts as success. Any other
    // answer leaves the context properties as they were.
    if (m_Engine->ExecuteWrapperCommand(QStringLiteral("scene"), QStringLiteral("createNew"), {})
        != QLatin1String("true"))
        return false;
    m_Engine->PublishContextProperties();
    return true;
}

QVariant JSWrapperFenlo::getCurrentScene()
{
    return QVariant::fromValue(m_Scene);
}

QString JSWrapperFenlo::getFullProgramName()
{
    return command::CommandImpl::GetFullProgramName();
}

QStringList JSWrapperFenlo::getVersionInformation()
{
    int major = 0;
    int minor = 0;
    int build = 0;
    QString revision;
    command::CommandImpl::GetVersionInformation(major, minor, build, revision);
    // Callers pick the parts by position: name, major, minor, build, revision. Version 2.1 build
    // 30 gives "Quenvar", "2", "1", "30" and then the revision text.
    return { QStringLiteral("Quenvar"), QString::number(major), QString::number(minor), QString::number(build),
        revision };
}

QString JSWrapperFenlo::getBuildDate()
{
    return command::CommandImpl::GetBuildDate();
}

int JSWrapperFenlo::getPlatformId()
{
    return 1;
}

bool JSWrapperFenlo::animationCurvesEnabled()
{
    return true;
}

bool JSWrapperFenlo::ghostsViewEnabled()
{
    return true;
}

bool JSWrapperFenlo::streamingEnabled()
{
    return true;
}

bool JSWrapperFenlo::motionEditingEnabled()
{
    return false;
}

void JSWrapperFenlo::reportToUser(QString error, QString solution, int errorLevel)
{
    command::gLogger.Report(error, solution, errorLevel);
}

QString JSWrapperFenlo::lastMessageOnPanel()
{
    return command::gLogger.GetLastMessage(command::Logger::Background::Light);
}

QString JSWrapperFenlo::levelColorOnPanel(int level)
{
    return command::Logger::LevelColor(level, command::Logger::Background::Light);
}

QString JSWrapperFenlo::richTextOf(QString plain)
{
    return command::Logger::ToRichText(plain);
}

bool JSWrapperFenlo::takesText(QObject* item)
{
    // Matching by class name needs no private Qt Quick header and also accepts derived types, such
    // as the text fields of Qt Quick Controls. A null item gives false.
    return item != nullptr && (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"));
}

QObject* JSWrapperFenlo::getFocusWindow() const
{
    return QGuiApplication::focusWindow();
}

bool JSWrapperFenlo::giveKeyboardToModalWindow()
{
    QWindow* modal = QGuiApplication::modalWindow();
    if (modal == nullptr) {
        return false;
    }
    if (QGuiApplication::focusWindow() != modal) {
        // This is only a request: the window system grants it later or not at all. The answer true
        // therefore means that a modal window exists, not that it already has the keyboard.
        modal->requestActivate();
    }
    return true;
}

bool JSWrapperFenlo::quitWaitsForOperation(QString quitKeys)
{
    return command::DroppedInput::WaitsForOperation(command::DroppedInput::Press::Quit(quitKeys));
}

void JSWrapperFenlo::openLog()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(command::CommandImpl::GetLogFilePath()));
}

void JSWrapperFenlo::openLink(QString link)
{
    // Tolerant parsing accepts links as people type them, for example by encoding a space as %20.
    QDesktopServices::openUrl(QUrl(link, QUrl::TolerantMode));
}

bool JSWrapperFenlo::checkForUpdate()
{
    m_CloudConnector.CheckForUpdate();
    // The answer is fixed and says nothing about whether an update was found.
    return true;
}

void JSWrapperFenlo::installLatestUpdate(QString updatePath)
{
    // Downloaded code never runs unchecked: only the update client's verified installer is opened.
    if (!m_CloudConnector.IsVerifiedInstaller(updatePath)) {
        command::gLogger.Report(QStringLiteral("Could not install update from ") + updatePath,
            QStringLiteral("The installer was not downloaded and verified by the update check. ")
                + command::gLogger.SupportLink,
            3);
        return;
    }
    command::gLogger.Report(
        QStringLiteral("Installing update from ") + updatePath, QStringLiteral("... in progress..."), 1);
    // A false answer means that the request could not be handed to the system, and a second
    // message at level 3 then follows the progress one. A true answer does not mean that the
    // installation succeeded.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(updatePath)))
        command::gLogger.Report(
            QStringLiteral("Could not install update from ") + updatePath, command::gLogger.SupportLink, 3);
}

} // namespace velk::jsengine
