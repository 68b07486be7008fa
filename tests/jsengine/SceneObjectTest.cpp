/*
 * Checks how the scene object behind currentScene is set up: its playback timer, the outliner
 * model it publishes to QML, and what an instance made without an engine leaves alone.
 */
#include "jsengine/BridgeFixture.h"

#include "jsengine/JSEngine.h"
#include "jsengine/JSWrapperFenlo.h"
#include "jsengine/JSWrapperScene.h"
#include "jsengine/bus/GlobalSignals.h"

#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QSignalSpy>

namespace velk::test {

namespace scene_object_test {

using SceneObjectTest = BridgeFixture;

TEST_F(SceneObjectTest, ThePlaybackClockStartsAtFortyMillisecondsPrecise)
{
    const QTimer& timer = sHost->GetApplicationObject()->GetCurrentSceneObject()->GetPlaybackTimer();
    EXPECT_EQ(timer.interval(), 40);
    EXPECT_EQ(timer.timerType(), Qt::PreciseTimer);
    EXPECT_FALSE(timer.isActive());
}

// Publishing again must refill the existing model, one reset per call, because QML keeps pointers
// to the scene object and its model. The spy has to be connected before the first call.
TEST_F(SceneObjectTest, PublishingTwiceRebuildsTheOutlinerTwiceOnTheSameObject)
{
    jsengine::JSWrapperScene* scene = sHost->GetApplicationObject()->GetCurrentSceneObject();
    QSignalSpy resets(&scene->GetSceneViewerModel(), &QAbstractItemModel::modelReset);
    sHost->PublishContextProperties();
    sHost->PublishContextProperties();
    EXPECT_EQ(resets.count(), 2);
    EXPECT_EQ(sQml->rootContext()->contextProperty("currentScene").value<QObject*>(), scene);
    EXPECT_EQ(sQml->rootContext()->contextProperty("internalSceneViewerModel2").value<QObject*>(),
        &scene->GetSceneViewerModel());
}

TEST_F(SceneObjectTest, ADefaultConstructedSceneObjectHasNoEngineAndPublishesNothing)
{
    // Noted before the standalone object exists, to show afterwards that neither its construction
    // nor its end replaced the published model.
    QObject* published = sQml->rootContext()->contextProperty("internalSceneViewerModel2").value<QObject*>();
    {
        jsengine::JSWrapperScene standalone;
        // Compared with a fresh QTimer, so the interval is whatever Qt starts with and not the 40
        // of the published object.
        EXPECT_EQ(standalone.GetPlaybackTimer().interval(), QTimer().interval());
        EXPECT_EQ(standalone.GetSceneViewerModel().rowCount(), 0);
        // Sent while the standalone object is alive, so a slot of it that needed an engine would
        // be reached here.
        emit jsengine::GlobalSignals::GetInstance()->timelineFPSChanged();
    }
    EXPECT_EQ(sQml->rootContext()->contextProperty("internalSceneViewerModel2").value<QObject*>(), published);
}

} // namespace scene_object_test

} // namespace velk::test
