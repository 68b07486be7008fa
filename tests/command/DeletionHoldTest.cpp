// An object whose handler starts a long operation may be let go by the events the operation lets run (a peer's
// socket as its connection closes, a dialog or a delegate a handler destroys, a Loader's item): it stays alive
// until its handler has returned, as Qt and the handler still use it then, and goes once the event loop is back.

#include "command/DeletionHold.h"

#include "command/Scene.h"
#include "jsengine/bus/GlobalSignals.h"
#include "support/CommandHarness.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

namespace velk::command {
namespace {

// Runs the event loop until `done` holds, for two minutes at most.
bool RunUntil(const std::function<bool()>& done)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done() && elapsed.elapsed() < 120000) {
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

using DeletionHoldTest = test::CommandHarness;

TEST_F(DeletionHoldTest, WhatAnOperationsEventsLetGoOutlivesTheHandlerThatStartedIt)
{
    const std::string folder = test::MakeTempDir("deletion-hold");
    // How the events the save lets run ask for the deletion of the object whose handler runs the save.
    struct Row {
        const char* what;
        std::function<void(QObject* handlerObject)> letGo;
    };
    const Row rows[] = {
        { "a queued call asks for its deletion",
            [](QObject* object) {
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [object] { object->deleteLater(); }, Qt::QueuedConnection);
            } },
        { "a timer asks for its parent's deletion",
            [](QObject* object) {
                QTimer::singleShot(0, object->parent(), [object] { object->parent()->deleteLater(); });
            } },
        { "an event loop of its own inside the events asks for it",
            [](QObject* object) {
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [object] {
                        QEventLoop loop;
                        QTimer::singleShot(0, object, [object] { object->deleteLater(); });
                        QTimer::singleShot(5, &loop, &QEventLoop::quit);
                        loop.exec();
                    },
                    Qt::QueuedConnection);
            } },
        { "a hold of its own inside the events lets it go as it ends",
            [](QObject* object) {
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [object] {
                        const DeletionHold inner;
                        QMetaObject::invokeMethod(
                            QCoreApplication::instance(), [object] { object->deleteLater(); }, Qt::QueuedConnection);
                        // The second pass delivers what the first one's call asked for.
                        QCoreApplication::processEvents();
                        QCoreApplication::processEvents();
                    },
                    Qt::QueuedConnection);
            } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string path = folder + "/" + std::to_string(&row - rows) + ".qnvr";
        auto* parent = new QObject();
        const QPointer<QObject> parentWatched(parent);
        auto* trigger = new QTimer(parent);
        trigger->setSingleShot(true);
        const QPointer<QTimer> watched(trigger);
        bool handled = false;
        bool aliveAsItsHandlerReturned = false;
        QObject receiver;
        bool asked = false;
        QObject::connect(jsengine::GlobalSignals::GetInstance(), &jsengine::GlobalSignals::progressChanged, &receiver,
            [&](double, const QString&) {
                if (!std::exchange(asked, true)) {
                    row.letGo(trigger);
                }
            });
        QObject::connect(trigger, &QTimer::timeout, [&] {
            EXPECT_EQ(Scene::Save(path), path);
            aliveAsItsHandlerReturned = !watched.isNull();
            handled = true;
        });
        trigger->start(0);
        ASSERT_TRUE(RunUntil([&] { return handled; }));
        EXPECT_TRUE(asked);
        EXPECT_TRUE(aliveAsItsHandlerReturned) << "deleted inside the save it started";
        EXPECT_TRUE(RunUntil([&] { return watched.isNull(); })) << "never deleted";
        delete parentWatched.data();
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(QJsonDocument::fromJson(qUncompress(file.readAll())).isObject()) << "the file is not whole";
    }
}

} // namespace
} // namespace velk::command
