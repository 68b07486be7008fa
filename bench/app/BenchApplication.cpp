/*
 * Starts the real application at most once per process and gives the benchmarks ways into it.
 * Application() makes the shell on its first call, and Qml() goes through it to reach the main
 * window's QML context. FindItem() and ProcessEvents() do not start it, so Application() or Qml()
 * has to run before them.
 */
#include "BenchApplication.h"

#include "support/TestEnvironment.h"

#include "app/Shell.h"

#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>

namespace velk::bench {

namespace {

// Depth-first over the visual children, the item itself first, so the first match wins when names
// repeat.
QQuickItem* FindIn(QQuickItem* item, const QString& objectName)
{
    if (item == nullptr || item->objectName() == objectName)
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = FindIn(child, objectName))
            return found;
    }
    return nullptr;
}

} // namespace

app::Shell* Application()
{
    static app::Shell* shell = [] {
        test::IsolateUserFolders();
        // QGuiApplication keeps references to argc and argv, so they must live as long as it does.
        static int argc = 1;
        static char name[] = "velk_app_bench";
        static char* argv[] = { name, nullptr };
        new QGuiApplication(argc, argv);
        auto* started = new app::Shell();
        started->Start({ QStringLiteral("quenvar") });
        QCoreApplication::processEvents();
        return started;
    }();
    return shell->GetMainWindow() != nullptr ? shell : nullptr;
}

QVariant Qml(const QString& expression)
{
    app::Shell* shell = Application();
    if (shell == nullptr)
        return {};
    QQuickWindow* window = shell->GetMainWindow();
    QQmlExpression evaluated(QQmlEngine::contextForObject(window), window, expression);
    const QVariant value = evaluated.evaluate();
    return evaluated.hasError() ? QVariant() : value;
}

QQuickItem* FindItem(const QString& objectName)
{
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (auto* quick = qobject_cast<QQuickWindow*>(window)) {
            if (QQuickItem* found = FindIn(quick->contentItem(), objectName))
                return found;
        }
    }
    return nullptr;
}

void ProcessEvents()
{
    QCoreApplication::processEvents();
    // processEvents() leaves deferred deletions pending, so they are delivered here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace velk::bench
