#include "support/AppHarness.h"

#include "app/Shell.h"
#include "command/SettingsFileCheck.h"
#include "command/logger/Logger.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace velk::test {

namespace {

std::unique_ptr<app::Shell> gShell;
std::atomic<int> gFrames { 0 };
std::atomic<bool> gSceneGraphFailed { false };
bool gStarted = false;

// How often a wait looks again at a condition that another thread changes without telling the GUI thread by an
// event (a frame the render thread swapped, a reader's end).
constexpr int kLookAgainMs = 5;

// Runs the events that are due, then sleeps until the next one comes, for at most `milliseconds`: a test that waits
// costs no processor time of its own, which on a machine with every core busy goes to the work it waits for.
void RunEventsOrSleep(int milliseconds)
{
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(milliseconds);
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// Takes the application down while the test's application object still exists.
class ShutDownEnvironment : public ::testing::Environment {
public:
    void TearDown() override
    {
        if (gShell) {
            gShell->ShutDown();
            gShell.reset();
        }
    }
};

} // namespace

bool AppHarness::Start(QString* error, const QStringList& arguments)
{
    if (gStarted) {
        return MainWindow() != nullptr;
    }
    gStarted = true;
    ::testing::AddGlobalTestEnvironment(new ShutDownEnvironment());
    // A fresh settings folder would open the welcome and consent panels over the window, in the tests' way. A store
    // that is no file to read (a test's FIFO) is left as the test made it.
    if (command::SettingsFileCheck::CheckStore(QStringLiteral("Velk Studio"), QStringLiteral("Quenvar")).isEmpty()) {
        QSettings settings(QStringLiteral("Velk Studio"), QStringLiteral("Quenvar"));
        if (!settings.contains(QStringLiteral("hideGettingStarted"))) {
            settings.setValue(QStringLiteral("hideGettingStarted"), true);
        }
        if (!settings.contains(QStringLiteral("collectUsageData"))) {
            settings.setValue(QStringLiteral("collectUsageData"), 0);
        }
        // The first start's large window would cost every frame of the tests several times the drawing.
        if (!settings.contains(QStringLiteral("nbLaunches"))) {
            settings.setValue(QStringLiteral("nbLaunches"), 2);
        }
    }
    gShell = std::make_unique<app::Shell>();
    const int status = gShell->Start(QStringList { QStringLiteral("quenvar") } + arguments);
    if (status != app::Shell::kContinue || MainWindow() == nullptr) {
        if (error != nullptr) {
            *error = QStringLiteral("start-up ended with status %1").arg(status);
        }
        return false;
    }
    QObject::connect(MainWindow(), &QQuickWindow::frameSwapped, [] { ++gFrames; });
    QObject::connect(MainWindow(), &QQuickWindow::sceneGraphError, [] { gSceneGraphFailed = true; });
    if (!WaitForFrames(1)) {
        if (error != nullptr) {
            *error = QStringLiteral("the main window drew no frame");
        }
        return false;
    }
    // The files named on the command line are read once the window has drawn.
    WaitUntil([] { return !gShell->IsCommandLinePending(); });
    return true;
}

app::Shell& AppHarness::GetShell()
{
    return *gShell;
}

QQuickWindow* AppHarness::MainWindow()
{
    return gShell ? gShell->GetMainWindow() : nullptr;
}

QObject* AppHarness::Find(const QString& objectName)
{
    QQuickWindow* window = MainWindow();
    if (window == nullptr) {
        return nullptr;
    }
    if (window->objectName() == objectName) {
        return window;
    }
    return window->findChild<QObject*>(objectName);
}

QQuickItem* AppHarness::FindItem(const QString& objectName)
{
    return qobject_cast<QQuickItem*>(Find(objectName));
}

QQuickItem* AppHarness::FindIn(QQuickItem* item, const QString& objectName)
{
    if (item == nullptr || item->objectName() == objectName) {
        return item;
    }
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = FindIn(child, objectName)) {
            return found;
        }
    }
    return nullptr;
}

QQuickWindow* AppHarness::FindWindow(const QString& objectName)
{
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->objectName() == objectName) {
            return qobject_cast<QQuickWindow*>(window);
        }
    }
    return nullptr;
}

QVariant AppHarness::Qml(const QString& expression)
{
    QQuickWindow* window = MainWindow();
    QQmlContext* context = QQmlEngine::contextForObject(window);
    QQmlExpression evaluated(context, window, expression);
    const QVariant value = evaluated.evaluate();
    if (evaluated.hasError()) {
        ADD_FAILURE() << "QML: " << expression.toStdString() << ": " << evaluated.error().toString().toStdString();
    }
    return value;
}

void AppHarness::Spin(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    for (qint64 left = milliseconds; left > 0; left = milliseconds - timer.elapsed()) {
        RunEventsOrSleep(static_cast<int>(left));
    }
}

void AppHarness::WaitUntil(const std::function<bool()>& condition)
{
    while (!condition()) {
        RunEventsOrSleep(kLookAgainMs);
    }
}

bool AppHarness::WaitForFrames(int frames)
{
    const int target = gFrames.load() + frames;
    QQuickWindow* window = MainWindow();
    int requested = -1;
    while (gFrames.load() < target) {
        if (window == nullptr || !window->isVisible() || gSceneGraphFailed) {
            return false;
        }
        // One update asks for one frame: ask again after each.
        if (requested != gFrames.load()) {
            requested = gFrames.load();
            window->update();
        }
        RunEventsOrSleep(kLookAgainMs);
    }
    return true;
}

QStringList AppHarness::CommandsSince(qint64 mark)
{
    QStringList commands;
    for (const QString& line : LogLinesSince(mark)) {
        if (line.startsWith(QLatin1String("Executing "))) {
            commands.append(line.mid(10).trimmed());
        }
    }
    return commands;
}

QImage AppHarness::GrabInterface()
{
    QQuickWindow* main = MainWindow();
    QImage image = main->grabWindow();
    QPainter painter(&image);
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        auto* tool = qobject_cast<QQuickWindow*>(window);
        if (tool == nullptr || tool == main || !tool->isVisible()) {
            continue;
        }
        const QPoint at = tool->position() - main->position();
        painter.drawImage(at, tool->grabWindow());
    }
    return image;
}

QString AppHarness::SaveScreenshot(const QImage& image, const QString& name)
{
    const QString folder = QStringLiteral(VELK_SCREENSHOT_DIR);
    if (!QDir().mkpath(folder)) {
        return QString();
    }
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    return image.save(path, "PNG") ? path : QString();
}

} // namespace velk::test
