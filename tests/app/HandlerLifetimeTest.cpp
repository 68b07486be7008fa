// An item of the interface whose click handler saves the scene, let go by the events the save lets run (destroyed
// by a call, or dropped by its Loader, as a panel that closes or a list that is rebuilt lets its items go): it is
// deleted once its handler has returned, not in the middle of the save, where the mouse area and the window would
// use it on their way back. The file is written whole and the window goes on drawing and answering.

#include "support/AppHarness.h"

#include "command/CommandImpl.h"
#include "command/Scene.h"
#include "command/logger/Logger.h"
#include "importexport/StreamingTestPeer.h"
#include "jsengine/bus/GlobalSignals.h"
#include "scene/SceneEnumerations.h"
#include "support/DesktopRecorder.h"
#include "support/TestEnvironment.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace velk::test {
namespace {

// Long enough for a sanitizer build beside a busy machine; a passing wait ends as soon as its condition holds.
constexpr qint64 kWaitMs = 120000;

// A holder over the whole window making a mouse area that saves to `url` when clicked and then marks the holder:
// one of its own, or its Loader's item.
const char* const kHolder = R"(Qt.createQmlObject('
    import QtQuick 2.15
    Item {
        id: holder
        property bool returned: false
        property Item area: null
        anchors.fill: parent
        z: 1000
        Component {
            id: areaComponent
            MouseArea {
                anchors.centerIn: parent
                width: 60; height: 60
                property string url
                onClicked: { currentScene.save(url); holder.returned = true }
            }
        }
        Loader { id: loader; active: false; anchors.fill: parent; sourceComponent: areaComponent }
        function make(how) {
            if (how === "destroy") {
                area = areaComponent.createObject(holder)
            } else {
                loader.active = true
                area = loader.item
            }
        }
        function letGo(how) { if (how === "destroy") area.destroy(); else loader.active = false }
    }', mainWindow.contentItem, 'handlerLifetime'))";

class HandlerLifetimeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(AppHarness::Start(&error)) << error.toStdString();
        ASSERT_TRUE(AppHarness::WaitForFrames(2));
    }
};

TEST_F(HandlerLifetimeTest, AnItemLetGoDuringTheSaveItsClickStartedGoesAfterItsHandler)
{
    const QString folder = QString::fromStdString(MakeTempDir("handler-lifetime"));
    const struct {
        const char* what;
        const char* letGo;
    } rows[] = {
        { "destroyed by a call", "destroy" },
        { "dropped by its Loader", "inactive" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        auto* holder = qvariant_cast<QObject*>(AppHarness::Qml(QString::fromLatin1(kHolder)));
        ASSERT_NE(holder, nullptr);
        const QPointer<QObject> holderWatched(holder);
        QMetaObject::invokeMethod(holder, "make", Q_ARG(QVariant, QString::fromLatin1(row.letGo)));
        auto* area = qvariant_cast<QQuickItem*>(holder->property("area"));
        ASSERT_NE(area, nullptr);
        const QString path = folder + QStringLiteral("/%1.qnvr").arg(&row - rows);
        area->setProperty("url", QUrl::fromLocalFile(path).toString());

        // The item's deletion is asked from a call that the save's events run.
        bool asked = false;
        QObject receiver;
        QObject::connect(jsengine::GlobalSignals::GetInstance(), &jsengine::GlobalSignals::progressChanged, &receiver,
            [&](double, const QString&) {
                if (std::exchange(asked, true)) {
                    return;
                }
                const QString how = QString::fromLatin1(row.letGo);
                QMetaObject::invokeMethod(
                    &receiver,
                    [holderWatched, how] { QMetaObject::invokeMethod(holderWatched, "letGo", Q_ARG(QVariant, how)); },
                    Qt::QueuedConnection);
            });
        bool returnedBeforeDeleted = false;
        bool deleted = false;
        QObject::connect(area, &QObject::destroyed, &receiver, [&] {
            deleted = true;
            returnedBeforeDeleted = holderWatched != nullptr && holderWatched->property("returned").toBool();
        });

        const QPoint centre = area->mapToScene(QPointF(area->width() / 2, area->height() / 2)).toPoint();
        QTest::mouseClick(AppHarness::MainWindow(), Qt::LeftButton, Qt::NoModifier, centre);
        QElapsedTimer waited;
        waited.start();
        AppHarness::WaitUntil(
            [&] { return (holder->property("returned").toBool() && deleted) || waited.elapsed() > kWaitMs; });
        EXPECT_TRUE(asked);
        EXPECT_TRUE(deleted) << "the item was never let go";
        EXPECT_TRUE(returnedBeforeDeleted) << "the item was deleted inside the save its click started";
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(QJsonDocument::fromJson(qUncompress(file.readAll())).isObject()) << "the file is not whole";
        // The window goes on drawing.
        EXPECT_TRUE(AppHarness::WaitForFrames(2));
        delete holderWatched.data();
    }
}

// A playblast asked from the interface takes its pictures on the render thread while a streaming peer asks for a
// save and closes its connection, right after asking, while its save is refused, or after: the pictures and the
// video are made whole, the save is refused cleanly (no file), and the program goes on serving peers. A peer cannot
// ask for a playblast itself; it can only meet one.
TEST_F(HandlerLifetimeTest, APeerThatAsksAndClosesDuringAPlayblastLeavesItWhole)
{
    const importexport::test::OwnStreamingPort port;
    ASSERT_NE(port.Port(), 0U) << "no free loopback port for the streaming server";
    const QString folder = QString::fromStdString(MakeTempDir("peer-during-playblast"));
    enum class Closes { RightAfterAsking, WhenRefused, AfterTheVideo };
    const struct {
        const char* what;
        Closes closes;
    } rows[] = {
        { "closes right after asking", Closes::RightAfterAsking },
        { "closes when its save is refused", Closes::WhenRefused },
        { "closes after the video", Closes::AfterTheVideo },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        DesktopRecorder desktop;
        AppHarness::Qml(QStringLiteral("createNewScene()"));
        ASSERT_EQ(command::Scene::SetPlaybackEndFrame(2.0), 2.0);
        command::Scene::SetStreamingMode(static_cast<unsigned>(scene::StreamingMode::Manual));
        ASSERT_EQ(importexport::test::OwnServerPort(), port.Port()) << "the streaming server is not listening";
        auto peer = std::make_unique<importexport::test::TestPeer>();
        ASSERT_TRUE(peer->WaitConnected());
        const QString path = folder + QStringLiteral("/%1.qnvr").arg(&row - rows);
        const QJsonObject packet { { "Type", "QuenvarCommand" }, { "object", "scene" }, { "command", "save" },
            { "parameters", QJsonObject { { "URL", path } } } };

        bool asked = false;
        QObject receiver;
        QObject::connect(jsengine::GlobalSignals::GetInstance(), &jsengine::GlobalSignals::progressChanged, &receiver,
            [&](double, const QString&) {
                if (std::exchange(asked, true)) {
                    return;
                }
                peer->Send(QJsonDocument(packet).toJson(QJsonDocument::Compact) + "\n");
                if (row.closes == Closes::RightAfterAsking) {
                    peer->Socket().abort();
                }
            });
        bool refused = false;
        QObject::connect(&command::gLogger, &command::Logger::NewTextReported, &receiver, [&](const QVariant& text) {
            if (text.toString().contains(QStringLiteral("a playblast is being made"))) {
                refused = true;
                if (row.closes == Closes::WhenRefused) {
                    peer->Socket().abort();
                }
            }
        });
        AppHarness::Qml(QStringLiteral("actions.outputPlayblastAction.trigger()"));
        command::Scene::ForceRedraw();
        QElapsedTimer waited;
        waited.start();
        AppHarness::WaitUntil([&] {
            return (!desktop.m_Opened.isEmpty() && !command::CommandImpl::IsPlayblastUnderWayFromAnyThread())
                || waited.elapsed() > kWaitMs;
        });
        EXPECT_TRUE(asked);
        EXPECT_TRUE(refused) << "the peer's save was not refused while the playblast ran";
        ASSERT_EQ(desktop.m_Opened.size(), 1) << "the video was not made";
        EXPECT_GT(QFile(desktop.m_Opened.front().toLocalFile()).size(), 0);
        QFile::remove(desktop.m_Opened.front().toLocalFile());
        EXPECT_FALSE(QFile::exists(path)) << "a save refused wrote its file";
        peer.reset();
        // The program goes on serving peers.
        importexport::test::TestPeer next;
        EXPECT_TRUE(next.WaitConnected());
        command::Scene::SetStreamingMode(static_cast<unsigned>(scene::StreamingMode::Deactivated));
    }
}

} // namespace
} // namespace velk::test
