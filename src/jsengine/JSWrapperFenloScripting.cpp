/*
 * Runs scripts, JSON commands and test suites for the application object, and holds its developer
 * and view helpers. A script file must pass checks of its suffix, kind and size before its text
 * goes to the engine together with its path, and ReportUnrunScript tells the user why one was
 * refused. The functional test run uses the same reader and gathers the engine's answers into one
 * XML report. Direct access to the scene graph is made under gSceneMutex, while the view helpers
 * hand their values to the renderer, the scene commands or the multitouch code.
 */
#include "jsengine/JSWrapperFenlo.h"

#include "app/multitouch/MultiTouch.h"
#include "command/CheckedMutex.h"
#include "command/CommandImpl.h"
#include "command/RendererFacade.h"
#include "command/Scene.h"
#include "command/logger/Logger.h"
#include "common/RegularFile.h"
#include "jsengine/GAnalytics.h"
#include "jsengine/JSEngine.h"
#include "jsengine/bus/GlobalSignals.h"
#include "maths/Matrix4x4.h"
#include "maths/QuatExpMap.h"
#include "scene/NodeType.h"
#include "scenegraph/SceneGraph.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QQmlApplicationEngine>
#include <QThread>

#include <cmath>
#include <iostream>
#include <mutex>
#include <optional>

namespace velk::jsengine {

namespace scripting {
const QString kFunctionalTestsFolder = QStringLiteral("FunctionalTests");

bool HasScriptSuffix(const QString& path)
{
    // Only the text after the last dot counts: "walk.test.JS" is accepted, "walk.js.txt" is not.
    return QFileInfo(path).suffix().compare(QLatin1String("js"), Qt::CaseInsensitive) == 0;
}

// Past this size a script is refused unread: its text, decoded into twice as many bytes, would pass the most a
// QString holds.
constexpr qint64 kMaxScriptBytes = qint64(1) << 30;

void ReportUnrunScript(const QString& path, const QString& reason)
{
    command::gLogger.Report(QStringLiteral("Script %1 cannot be run: %2.").arg(path, reason),
        QStringLiteral("Please choose a readable JavaScript (.js) file."), command::Logger::Error);
}

// The whole file as UTF-8; nothing, with the reason told to the user, when it cannot be read whole.
std::optional<QString> ReadText(const QString& path)
{
    // The kind is checked before the file is opened, since opening a FIFO, for instance, can block
    // until something writes to it. The path is encoded as the file system's own bytes for this
    // call.
    const common::FileCheck kind = common::CheckRegularFile(QFile::encodeName(path).toStdString());
    if (kind.kind == common::FileKind::Missing || kind.NamesNoFile()) {
        ReportUnrunScript(path, QString::fromStdString(kind.reason));
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ReportUnrunScript(path, QStringLiteral("the file cannot be opened (%1)").arg(file.errorString()));
        return std::nullopt;
    }
    // Looked at before and after the read: the file may grow meanwhile.
    const auto tooLarge = [&path](qint64 size) {
        if (size > kMaxScriptBytes) {
            ReportUnrunScript(path, QStringLiteral("the file is over 1 GiB, larger than any script"));
        }
        // A file of exactly 1 GiB still passes; one byte more is refused.
        return size > kMaxScriptBytes;
    };
    if (tooLarge(file.size())) {
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    // readAll returns what it got even after a failure, so the error state is the only sign that
    // the text was cut short. Without this test, half a script could run.
    if (file.error() != QFileDevice::NoError) {
        ReportUnrunScript(path, QStringLiteral("the file could not be read whole (%1)").arg(file.errorString()));
        return std::nullopt;
    }
    if (tooLarge(bytes.size())) {
        return std::nullopt;
    }
    // Bytes that are not valid UTF-8 become replacement characters, so a wrongly encoded file is
    // not refused here.
    return QString::fromUtf8(bytes);
}

QString Attribute(const char* name, const QString& value)
{
    return QLatin1String(name) + QStringLiteral("=\"") + value + QLatin1Char('"');
}

// Wraps the collected suites in one root element. The body is inserted as it stands, so it must
// already be XML. The time keeps six significant digits: 12.345678 seconds is written as 12.3457.
QString Report(int tests, int failures, double seconds, const QString& body)
{
    QString report = QStringLiteral("<?xml ") + Attribute("version", QStringLiteral("1.0")) + QLatin1Char(' ')
        + Attribute("encoding", QStringLiteral("UTF-8")) + QStringLiteral("?>\n");
    report += QStringLiteral("<testsuites ") + Attribute("tests", QString::number(tests)) + QLatin1Char(' ')
        + Attribute("failures", QString::number(failures)) + QLatin1Char(' ')
        + Attribute("disabled", QStringLiteral("0")) + QLatin1Char(' ') + Attribute("errors", QStringLiteral("0"))
        + QLatin1Char(' ') + Attribute("time", QString::number(seconds, 'g', 6)) + QLatin1Char(' ')
        + Attribute("name", QStringLiteral("AllTests")) + QStringLiteral(">\n");
    report += body;
    report += QStringLiteral("</testsuites>");
    return report;
}

const maths::QuatExpMap& TestRotation()
{
    // Built on the first call and then shared. The 45 degrees become about 0.785 radians in the
    // first of the three components.
    static const maths::QuatExpMap gRotation(45.0 * M_PI / 180.0, 0.0, 0.0);
    return gRotation;
}

void PrintWorldTransform(const std::string& uuid)
{
    maths::Matrix4x4 world;
    {
        // The inner scope releases the mutex before the matrix is printed, so slow console output
        // does not hold up other users of the scene.
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        scenegraph::SceneGraph::GetInstance()->GetAttributeValue(uuid, "WorldTransform", world);
    }
    std::cout << world << std::endl;
}

std::vector<std::string> ConnectedElements(const std::string& uuid, const char* arrayInput)
{
    std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
    // The list is returned by value, so callers can walk it after the lock is gone. The nodes it
    // names may have changed by then.
    return scenegraph::SceneGraph::GetInstance()->GetConnectedArrayElements(uuid, arrayInput);
}
} // namespace scripting

QString JSWrapperFenlo::executeJSScript(QString jsScript)
{
    return m_Engine->ExecuteJSScript(jsScript);
}

QString JSWrapperFenlo::executeJSFileScript(QUrl fileUrl)
{
    // toLocalFile gives an empty path for a URL that is not a local file, such as an http one, so
    // this test refuses remote scripts.
    const QString path = fileUrl.toLocalFile();
    if (path.isEmpty()) {
        scripting::ReportUnrunScript(fileUrl.toString(), QStringLiteral("it names no local file"));
        return QString();
    }
    if (!scripting::HasScriptSuffix(path)) {
        scripting::ReportUnrunScript(path, QStringLiteral("only files ending in .js are scripts"));
        return QString();
    }
    const std::optional<QString> script = scripting::ReadText(path);
    // An empty result can mean an unread script or one that returned nothing. ReadText has already
    // told the user in the first case.
    return script ? m_Engine->ExecuteJSScript(*script, path) : QString();
}

QString JSWrapperFenlo::executeJsonCommand(QString command)
{
    return m_Engine->ExecuteJsonCommand(command);
}

// Runs the scripts of the test folder one after another in the same engine, so whatever state one
// leaves in the engine or the scene is there for the next.
QVariantList JSWrapperFenlo::runFunctionalTests()
{
    const QDir folder(command::CommandImpl::GetFunctionalTestsPath());
    int tests = 0;
    int failures = 0;
    double milliseconds = 0.0;
    QString body;
    for (const QString& name : folder.entryList(QDir::Files)) {
        const QString path = folder.absoluteFilePath(name);
        // Logged before the two filters below, so files that are then skipped appear in the log as
        // well.
        command::gLogger.WriteLogLine(QStringLiteral("====================          Running test in ") + path, 1);
        if (!scripting::HasScriptSuffix(path))
            continue;
        // Only the path inside the folder counts: an installation under a "WIP" folder still runs its tests.
        if (folder.relativeFilePath(path).contains(QLatin1String("WIP")))
            continue;
        // A test that cannot be read runs as an empty one, which counts as failed.
        const QString script = scripting::ReadText(path).value_or(QString());
        QElapsedTimer timer;
        timer.start();
        const QString result = m_Engine->ExecuteJSScript(script, path);
        // Only the run in the engine is timed, not the reading of the file. Nanoseconds are added
        // as milliseconds, so 2,500,000 ns adds 2.5; the report gets the sum in seconds.
        milliseconds += static_cast<double>(timer.nsecsElapsed()) / 1e6;

        // A script answers with its test count, its failure count and then report text, separated
        // by semicolons. "5;1;<a/>;<b/>" adds 5 tests and 1 failure and appends "<a/><b/>" to the
        // body. Empty parts are dropped before the positions are counted.
        const QStringList parts = result.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        if (parts.size() < 2) {
            command::gLogger.WriteLogLine(QStringLiteral("testLog incorrectly formed. Setting nbFailure to 9999"), 4);
            command::gLogger.WriteLogLine(result, 4);
            // This replaces the failures summed so far, and later scripts still add theirs: one
            // with 2 failures brings the total to 10001. The test count and the body are left
            // alone.
            failures = 9999;
            continue;
        }
        tests += parts[0].toInt();
        failures += parts[1].toInt();
        body += parts.mid(2).join(QString());
    }
    return { scripting::Report(tests, failures, milliseconds / 1000.0, body), tests, failures };
}

QString JSWrapperFenlo::runGUITests()
{
    // The cast gives null when the engine is not an application engine, and the root list is empty
    // until the interface has loaded. Both cases answer with an empty string.
    auto* application = qobject_cast<QQmlApplicationEngine*>(m_Engine->GetQmlEngine());
    if (!application || application->rootObjects().isEmpty())
        return QString();
    QVariant log;
    // Functions written in QML return a QVariant, so the return argument must be of that type for
    // the call to match. If the root object has no such function, the log stays invalid and
    // becomes an empty string.
    QMetaObject::invokeMethod(application->rootObjects().front(), "runGUITests", Q_RETURN_ARG(QVariant, log));
    return log.toString();
}

// Turns the node named "joint3" by the test rotation and prints its world transform before and
// after. Each call adds another turn to the stored rotation.
QVariant JSWrapperFenlo::test()
{
    const std::string uuid = command::Scene::GetNodeByName("joint3");
    scripting::PrintWorldTransform(uuid);
    maths::QuatExpMap local;
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        // When the node has no readable local rotation, the turn starts from a default-constructed
        // one.
        if (!scenegraph::SceneGraph::GetInstance()->GetAttributeValue(uuid, "LocalRotation", local))
            local = maths::QuatExpMap();
    }
    // Rotations do not commute, so the order matters: the test rotation is the left factor. The
    // product is computed from a local copy, outside the lock.
    const maths::QuatExpMap rotated = scripting::TestRotation() * local;
    {
        std::lock_guard<command::CheckedMutex> lock(command::gSceneMutex);
        scenegraph::SceneGraph::GetInstance()->SetAttributeValue(uuid, "LocalRotation", rotated);
    }
    scripting::PrintWorldTransform(uuid);
    return QVariant();
}

QVariant JSWrapperFenlo::getMousePos()
{
    return QCursor::pos();
}

void JSWrapperFenlo::pause(int ms)
{
    // Zero and negative values return at once. Without the test, -1 cast to an unsigned type would
    // become an enormous sleep.
    if (ms > 0)
        QThread::msleep(static_cast<unsigned long>(ms));
}

void JSWrapperFenlo::forceRedraw()
{
    RunEventsFor(1000);
    command::Scene::ForceRedraw();
}

void JSWrapperFenlo::printIKManagers()
{
    const char* const banner = "==========          IKManagers          ==========";
    for (const std::string& manager : command::Scene::GetNodes(scene::NodeTypes::NumIKManager)) {
        // Both lists are fetched before anything is printed, each under its own short lock, so a
        // change to the scene between the two calls can show in one list and not in the other.
        const std::vector<std::string> joints = scripting::ConnectedElements(manager, "ControlledJoints");
        const std::vector<std::string> effectors = scripting::ConnectedElements(manager, "Effectors");
        std::cout << banner << std::endl << "IKManager uuid: " << manager << std::endl << "Joints uuids: " << std::endl;
        for (const std::string& joint : joints)
            std::cout << joint << std::endl;
        std::cout << "EEs uuids: " << std::endl;
        for (const std::string& effector : effectors)
            std::cout << effector << std::endl;
        std::cout << banner << std::endl;
    }
}

void JSWrapperFenlo::showShapedCursor(bool visible)
{
    command::CommandImpl::GetRenderer()->SetShapedCursorVisible(visible);
}

void JSWrapperFenlo::switchToShapedCursor()
{
    command::RendererFacade* renderer = command::CommandImpl::GetRenderer();
    // Toggles by reading the present state from the renderer, so it stays right when
    // showShapedCursor has changed that state in between.
    renderer->SetShapedCursorVisible(!renderer->IsShapedCursorVisible());
}

void JSWrapperFenlo::toggleMsaaOnOff()
{
    command::RendererFacade* renderer = command::CommandImpl::GetRenderer();
    renderer->SetMsaaEnabled(!renderer->IsMsaaEnabled());
}

int JSWrapperFenlo::enableHovering(bool enable)
{
    command::Scene::SetHovering(enable);
    // The same 0 is returned whether hovering was turned on or off.
    return 0;
}

int JSWrapperFenlo::initWacom(int x, int y, int width, int height)
{
    // Scripts get the outcome as a number: 1 when the multitouch code was initialised, 0 when it
    // was not.
    return app::MultiTouch::Initialize(x, y, width, height) ? 1 : 0;
}

void JSWrapperFenlo::geometryChanged(int x, int y, int width, int height)
{
    app::MultiTouch::UpdateViewRect(x, y, width, height);
}

bool JSWrapperFenlo::changeGeometry(int x, int y, int width, int height)
{
    // Nothing is resized here: the new rectangle is only announced, and a connected listener has
    // to apply it. The answer true does not confirm that one did.
    emit GlobalSignals::GetInstance()->windowGeometryChanged(x, y, width, height);
    return true;
}

void JSWrapperFenlo::saveUserRating(QString rating)
{
    GAnalytics::GetInstance()->SendEvent(QStringLiteral("Rating"), rating, false, false);
    command::gLogger.Report(QStringLiteral("Your rating (") + rating + QStringLiteral(") has been saved"),
        QStringLiteral("Thanks a lot for your help!"), command::Logger::Success);
}

void JSWrapperFenlo::reloadGLSLShaders() { }

} // namespace velk::jsengine
