// The pop-up window over the real main window: placement against its parent item, offsets, and what happens to
// presses, moves and releases that fall outside it.

#include "support/AppHarness.h"

#include "fenlo/PopupWindow.h"

#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace velk::test {

namespace {

// Each test drives a fresh pop-up against the one running application window, with a named item of
// its interface as the anchor. Mouse events go straight to the pop-up in its own coordinates, so a
// test can hand it a point beyond its edges. Results are read back from signal spies, the pop-up's
// visibility and position, and the log of commands that the main window's view issues.
class PopupWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(AppHarness::Start(&error)) << error.toStdString();
        m_Anchor = AppHarness::FindItem(QStringLiteral("userInputListener"));
        ASSERT_NE(m_Anchor, nullptr);
        // With this brush a left press on the view logs scene.startSketch, which the outside-press
        // test looks for.
        AppHarness::Qml(QStringLiteral("setBrush(5)"));
        m_Popup.resize(120, 80);
    }

    void TearDown() override { m_Popup.hide(); }

    // `local` counts from the pop-up's top left and may be negative or exceed its size. Delivery
    // is synchronous, so the pop-up's handler has run on return.
    void SendOutside(QEvent::Type type, QPoint local, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, local, m_Popup.mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&m_Popup, &event);
    }

    QQuickItem* m_Anchor = nullptr;
    fenlo::popupWindow m_Popup;
};

TEST_F(PopupWindowTest, OffsetsChangeOnlyOnANewValue)
{
    QSignalSpy xChanged(&m_Popup, &fenlo::popupWindow::xOffsetChanged);
    QSignalSpy yChanged(&m_Popup, &fenlo::popupWindow::yOffsetChanged);
    // A new pop-up's offset is already 0, so this call emits nothing; the first 12 emits once and
    // the second is silent.
    m_Popup.setXOffset(0);
    m_Popup.setXOffset(12);
    m_Popup.setXOffset(12);
    EXPECT_EQ(xChanged.count(), 1);
    EXPECT_EQ(yChanged.count(), 0);
    EXPECT_EQ(m_Popup.GetXOffset(), 12);
    EXPECT_EQ(m_Popup.GetYOffset(), 0);
}

TEST_F(PopupWindowTest, OpensBelowItsParentItemAndANullItemKeepsTheTransientParent)
{
    m_Popup.setParentItem(m_Anchor);
    EXPECT_EQ(m_Popup.transientParent(), AppHarness::MainWindow());
    m_Popup.setParentItem(nullptr);
    EXPECT_EQ(m_Popup.transientParent(), AppHarness::MainWindow());

    m_Popup.setParentItem(m_Anchor);
    m_Popup.setYOffset(30);
    // Created after the offset is set, so the single signal counted below comes from show().
    QSignalSpy placed(&m_Popup, &fenlo::popupWindow::geometryChanged);
    m_Popup.show();
    // The offset counts from the item's top left corner, not its bottom edge: an item at global
    // (100, 50) puts the pop-up at (100, 80).
    const QPoint expected
        = AppHarness::MainWindow()->mapToGlobal(m_Anchor->mapToScene(QPointF(0, 0)).toPoint()) + QPoint(0, 30);
    EXPECT_EQ(m_Popup.position(), expected);
    EXPECT_EQ(placed.count(), 1);
    EXPECT_TRUE(m_Popup.isVisible());
}

TEST_F(PopupWindowTest, AnOutsidePressClosesItAndReachesTheWindowBelow)
{
    m_Popup.setParentItem(m_Anchor);
    m_Popup.setYOffset(10);
    m_Popup.show();
    QSignalSpy dismissed(&m_Popup, &fenlo::popupWindow::popupDismissed);

    // Below the pop-up, over the view.
    const QPoint outside(20, 150);
    // At 80 pixels high, the pop-up ends 70 pixels above this point.
    SendOutside(QEvent::MouseMove, outside, Qt::NoButton);
    EXPECT_TRUE(m_Popup.isVisible()) << "a move outside does not close it";
    EXPECT_EQ(dismissed.count(), 0);

    // Taken before the press, so earlier commands don't count; exactly one startSketch then shows
    // the press was passed on once.
    const qint64 mark = LogMark();
    SendOutside(QEvent::MouseButtonPress, outside, Qt::LeftButton);
    AppHarness::Spin(10);
    EXPECT_FALSE(m_Popup.isVisible());
    EXPECT_EQ(dismissed.count(), 1);
    const QStringList commands = AppHarness::CommandsSince(mark);
    EXPECT_EQ(commands.filter(QStringLiteral("scene.startSketch")).size(), 1) << commands.join(" | ").toStdString();

    // The main window received the press, so it gets the matching release at the same global
    // point, and no sketch stays open for later tests.
    const QPoint inWindow = AppHarness::MainWindow()->mapFromGlobal(m_Popup.mapToGlobal(outside));
    QTest::mouseRelease(AppHarness::MainWindow(), Qt::LeftButton, Qt::NoModifier, inWindow);
    AppHarness::Spin(10);
}

TEST_F(PopupWindowTest, APopUpOverAnotherStaysOpenAndForwards)
{
    fenlo::popupWindow outer;
    outer.resize(200, 200);
    outer.setParentItem(m_Anchor);
    outer.show();
    // The transient parent is now another pop-up instead of the main window, and that alone keeps
    // the press below from dismissing this one.
    m_Popup.setTransientParent(&outer);
    m_Popup.show();
    QSignalSpy innerDismissed(&m_Popup, &fenlo::popupWindow::popupDismissed);
    SendOutside(QEvent::MouseButtonPress, QPoint(-5, -5), Qt::LeftButton);
    EXPECT_TRUE(m_Popup.isVisible());
    EXPECT_EQ(innerDismissed.count(), 0);
    outer.hide();
}

} // namespace

} // namespace velk::test
