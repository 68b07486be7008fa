// The scene outliner, the animation-layer list and the information line on the real window, over a motion
// imported through the scene object as the File menu imports one.

#include "support/AppHarness.h"

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace velk::test {

namespace {

const char* const kWalk = "HIERARCHY\nROOT Hips\n{\n  OFFSET 0 0 0\n  CHANNELS 6 Xposition Yposition Zposition "
                          "Zrotation Xrotation Yrotation\n  JOINT Chest\n  {\n    OFFSET 0 10 0\n    CHANNELS 3 "
                          "Zrotation Xrotation Yrotation\n    JOINT Neck\n    {\n      OFFSET 0 10 0\n      CHANNELS 3 "
                          "Zrotation Xrotation Yrotation\n      End Site\n      {\n        OFFSET 0 5 0\n      }\n    "
                          "}\n  }\n}\nMOTION\nFrames: 2\nFrame Time: 0.04\n0 0 0 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 "
                          "0 0 0 0 0 0\n";

class PanelsTest : public ::testing::Test {
protected:
    // Once per process, in the first test's set-up: a failure there fails the test instead of skipping it.
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(AppHarness::Start(&error)) << error.toStdString();
        if (sImported)
            return;
        ASSERT_TRUE(sFolder.isValid());
        const QString path = sFolder.filePath(QStringLiteral("Walk.BVH"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kWalk);
        file.close();
        ASSERT_TRUE(AppHarness::Qml(QStringLiteral("currentScene.importAnimation(['%1'])")
                                        .arg(QUrl::fromLocalFile(path).toString()))
                        .toBool());
        sImported = true;
    }

    static QString Uuid(const char* joint)
    {
        return AppHarness::Qml(QStringLiteral("currentScene.getJointByName('%1').uuid").arg(QLatin1String(joint))).toString();
    }

    // Items of a tool window, through the visual tree: its content is reparented into the window's frame.
    static QQuickItem* FindIn(QQuickItem* item, const QString& objectName)
    {
        if (item == nullptr || item->objectName() == objectName)
            return item;
        for (QQuickItem* child : item->childItems()) {
            if (QQuickItem* found = FindIn(child, objectName))
                return found;
        }
        return nullptr;
    }

    static QQuickItem* ChildItem(QQuickWindow* window, const QString& objectName)
    {
        return window != nullptr ? FindIn(window->contentItem(), objectName) : nullptr;
    }

    static QTemporaryDir sFolder;
    static bool sImported;
};

QTemporaryDir PanelsTest::sFolder;
bool PanelsTest::sImported = false;

TEST_F(PanelsTest, InformationLineNamesTheSelectionInItsOrder)
{
    QObject* line = AppHarness::Find(QStringLiteral("informationLine"));
    ASSERT_NE(line, nullptr);
    AppHarness::Qml(QStringLiteral("currentScene.selectByUuid('%1', true, false)").arg(Uuid("Neck")));
    AppHarness::Qml(QStringLiteral("currentScene.selectByUuid('%1', false, true)").arg(Uuid("Hips")));
    EXPECT_EQ(line->property("text").toString(), QStringLiteral("Neck (Joint) | Hips (Joint)"));
    AppHarness::Qml(QStringLiteral("currentScene.selectByUuid('%1', false, true)").arg(Uuid("Neck")));
    EXPECT_EQ(line->property("text").toString(), QStringLiteral("Hips (Joint)"));
    AppHarness::Qml(QStringLiteral("currentScene.deselectAll()"));
    EXPECT_EQ(line->property("text").toString(), QString());
}

TEST_F(PanelsTest, LayerWeightIsTypedInPercent)
{
    AppHarness::Qml(QStringLiteral("animLayersLoader.shown = true"));
    QQuickWindow* layers = AppHarness::FindWindow(QStringLiteral("animLayersWindow"));
    ASSERT_NE(layers, nullptr);
    layers->setProperty("expanded", true);
    AppHarness::Spin(50);
    QObject* button = ChildItem(layers, QStringLiteral("newAnimLayerButton"));
    ASSERT_NE(button, nullptr);
    QMetaObject::invokeMethod(button, "clicked");
    AppHarness::Spin(20);
    QQuickItem* row = ChildItem(layers, QStringLiteral("animLayerRow:New anim layer"));
    ASSERT_NE(row, nullptr);
    QQuickItem* weight = FindIn(row, QStringLiteral("layerWeightField"));
    ASSERT_NE(weight, nullptr);
    EXPECT_EQ(weight->property("text").toString(), QStringLiteral("100.00"));

    weight->setProperty("text", QStringLiteral("37.5"));
    QMetaObject::invokeMethod(weight, "editingFinished");
    const QVariant layer = row->property("animLayer");
    EXPECT_DOUBLE_EQ(layer.value<QObject*>()->property("weight").toDouble(), 0.375);
    EXPECT_EQ(weight->property("text").toString(), QStringLiteral("37.50"));

    weight->setProperty("text", QStringLiteral("much"));
    QMetaObject::invokeMethod(weight, "editingFinished");
    EXPECT_DOUBLE_EQ(layer.value<QObject*>()->property("weight").toDouble(), 0.375);
    EXPECT_EQ(weight->property("text").toString(), QStringLiteral("37.50")) << "the field shows the weight in force";
}

TEST_F(PanelsTest, OutlinerClicksSelectAndAHoldOpensTheSubtree)
{
    QQuickWindow* viewer = AppHarness::FindWindow(QStringLiteral("sceneViewerWindow"));
    ASSERT_NE(viewer, nullptr);
    viewer->setProperty("expanded", true);
    AppHarness::Spin(50);
    QQuickItem* hips = ChildItem(viewer, QStringLiteral("outlinerRow:Hips"));
    ASSERT_NE(hips, nullptr);
    EXPECT_EQ(ChildItem(viewer, QStringLiteral("outlinerRow:Neck")), nullptr) << "collapsed at first";

    AppHarness::Qml(QStringLiteral("currentScene.deselectAll()"));
    const QPoint onHips = hips->mapToScene(QPointF(120, 11)).toPoint();
    QTest::mousePress(viewer, Qt::LeftButton, Qt::NoModifier, onHips);
    QTest::qWait(800);
    QTest::mouseRelease(viewer, Qt::LeftButton, Qt::NoModifier, onHips);
    AppHarness::Spin(50);
    EXPECT_NE(ChildItem(viewer, QStringLiteral("outlinerRow:Chest")), nullptr);
    EXPECT_NE(ChildItem(viewer, QStringLiteral("outlinerRow:Neck")), nullptr);
    EXPECT_TRUE(AppHarness::Qml(QStringLiteral("currentScene.getSelectedNodes().length")).toInt() == 0)
        << "the release after a hold selects nothing";

    QQuickItem* neck = ChildItem(viewer, QStringLiteral("outlinerRow:Neck"));
    ASSERT_NE(neck, nullptr);
    const QPoint onNeck = neck->mapToScene(QPointF(150, 11)).toPoint();
    QTest::mouseClick(viewer, Qt::LeftButton, Qt::NoModifier, onNeck);
    QTest::mouseClick(viewer, Qt::LeftButton, Qt::ShiftModifier, hips->mapToScene(QPointF(120, 11)).toPoint());
    AppHarness::Spin(20);
    EXPECT_EQ(AppHarness::Find(QStringLiteral("informationLine"))->property("text").toString(),
        QStringLiteral("Neck (Joint) | Hips (Joint)"));
    QTest::mouseClick(viewer, Qt::LeftButton, Qt::AltModifier, onNeck);
    AppHarness::Spin(20);
    EXPECT_EQ(AppHarness::Qml(QStringLiteral("currentScene.getSelectedNodes().length")).toInt(), 2);

    ASSERT_TRUE(AppHarness::WaitForFrames(2));
    AppHarness::SaveScreenshot(AppHarness::GrabInterface(), QStringLiteral("panels-outliner-and-layers"));
}

} // namespace

} // namespace velk::test
