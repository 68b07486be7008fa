// Two clicks in a row on a button of the interface are two clicks, however close together they come: a user who
// clicks a button twice, or a busy machine that hands two clicks over late and together, inside the double-click
// interval. A text field still takes them as a double click, which selects a word.

#include "support/AppHarness.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace velk::test {

namespace {

// Clicks at `at` of the window, each `apartMs` after the one before, stamped as the platform stamps them: Qt
// tells a double click by those stamps, not by when the events arrive. QTest's own clicks keep a double-click
// interval apart; these share its clock, and leave that interval after them too.
void ClicksInARow(QQuickWindow* window, QPoint at, int clicks, int apartMs)
{
    const QPoint global = window->mapToGlobal(at);
    for (int click = 0; click < clicks; ++click) {
        QTest::lastMouseTimestamp += apartMs;
        qt_handleMouseEvent(window, at, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress,
            Qt::NoModifier, ++QTest::lastMouseTimestamp);
        qt_handleMouseEvent(window, at, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease,
            Qt::NoModifier, ++QTest::lastMouseTimestamp);
    }
    QTest::lastMouseTimestamp += QGuiApplication::styleHints()->mouseDoubleClickInterval();
}

// Well inside the double-click interval.
int QuickMs()
{
    return QGuiApplication::styleHints()->mouseDoubleClickInterval() / 4;
}

QPoint CentreInWindow(const QQuickItem* item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

class RepeatedClicksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(AppHarness::Start(&error)) << error.toStdString();
    }

    // A window of the test's own with the QML item, shown and drawn; null with a failure when it could not be.
    std::unique_ptr<QQuickWindow> Show(const QByteArray& item)
    {
        QQmlComponent component(&m_Engine);
        component.setData("import QtQuick 2.15\nimport QtQuick.Controls 2.15\nimport QtQuick.Window 2.15\nWindow { "
                          "width: 320; height: 120; "
                          "visible: true\n"
                + item + "\n}",
            QUrl());
        std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow*>(component.create()));
        EXPECT_NE(window, nullptr) << component.errorString().toStdString();
        if (window != nullptr) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get(), 60000));
        }
        return window;
    }

    QQmlEngine m_Engine;
};

TEST_F(RepeatedClicksTest, TwoQuickClicksOnAButtonAreTwoClicks)
{
    const auto window = Show("Button { objectName: 'button'; property int clicks: 0; width: 200; height: 60; "
                             "onClicked: ++clicks }");
    ASSERT_NE(window, nullptr);
    auto* button = window->findChild<QQuickItem*>(QStringLiteral("button"));
    ASSERT_NE(button, nullptr);
    ClicksInARow(window.get(), CentreInWindow(button), 2, QuickMs());
    EXPECT_EQ(button->property("clicks").toInt(), 2);
    ClicksInARow(window.get(), CentreInWindow(button), 3, QuickMs());
    EXPECT_EQ(button->property("clicks").toInt(), 5);
}

TEST_F(RepeatedClicksTest, ADoubleClickInATextFieldStillSelectsAWord)
{
    const auto window
        = Show("TextField { objectName: 'field'; width: 300; text: 'first second'; selectByMouse: true }");
    ASSERT_NE(window, nullptr);
    auto* field = window->findChild<QQuickItem*>(QStringLiteral("field"));
    ASSERT_NE(field, nullptr);
    ClicksInARow(
        window.get(), field->mapToScene(QPointF(field->width() * 0.7, field->height() / 2)).toPoint(), 2, QuickMs());
    EXPECT_EQ(field->property("selectedText").toString(), QStringLiteral("second"));
}

// The interface's own buttons: the timeline's Next Frame steps twice, and a menu's title in the bar opens its
// menu and closes it again, as two separate clicks do.
TEST_F(RepeatedClicksTest, TheInterfacesButtonsCountEachOfTwoQuickClicks)
{
    QQuickWindow* window = AppHarness::MainWindow();
    AppHarness::Qml(QStringLiteral("currentScene.setCurrentFrame(0)"));
    QQuickItem* next = AppHarness::FindItem(QStringLiteral("nextFrameButton"));
    ASSERT_NE(next, nullptr);
    ClicksInARow(window, CentreInWindow(next), 2, QuickMs());
    QCoreApplication::processEvents();
    EXPECT_EQ(AppHarness::Qml(QStringLiteral("currentScene.getCurrentFrame()")).toDouble(), 2.0);

    // The bar toggles the menu as it takes each click: the menu is about to show, then about to hide, at once.
    auto* menu = qvariant_cast<QObject*>(AppHarness::Qml(QStringLiteral("mainMenuBar.menuAt(1)")));
    auto* title = qvariant_cast<QQuickItem*>(AppHarness::Qml(QStringLiteral("mainMenuBar.itemAt(1)")));
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(title, nullptr);
    QSignalSpy shows(menu, SIGNAL(aboutToShow()));
    QSignalSpy hides(menu, SIGNAL(aboutToHide()));
    ClicksInARow(window, CentreInWindow(title), 2, QuickMs());
    EXPECT_EQ(shows.count(), 1);
    EXPECT_EQ(hides.count(), 1) << "the second click left the menu open";
    AppHarness::Qml(QStringLiteral("mainMenuBar.closeShownMenu()"));
    AppHarness::WaitUntil([menu] { return !menu->property("visible").toBool(); });
    AppHarness::Qml(QStringLiteral("currentScene.setCurrentFrame(0)"));
}

} // namespace

} // namespace velk::test
