#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

class QMouseEvent;

namespace velk::fenlo {

// A frameless tool window for drop-down lists and the pop-ups of spin boxes. It is placed against a parent
// item of the main window, grabs the mouse while shown, closes on a press or release outside it or when the
// application stops being active, and passes the mouse events that fall outside it on to the window below. A
// release inside it is delivered as a whole click, so that a press on the opening control, a drag into the
// pop-up and a release on an entry select that entry.
class popupWindow : public QQuickWindow {
    Q_OBJECT
    Q_PROPERTY(QQuickItem* parentItem READ GetParentItem WRITE setParentItem)
    Q_PROPERTY(int yOffset READ GetYOffset WRITE setYOffset NOTIFY yOffsetChanged)
    Q_PROPERTY(int xOffset READ GetXOffset WRITE setXOffset NOTIFY xOffsetChanged)

public:
    explicit popupWindow(QWindow* parent = nullptr);

    QQuickItem* GetParentItem() const { return m_ParentItem; }
    int GetYOffset() const { return m_YOffset; }
    int GetXOffset() const { return m_XOffset; }

    virtual void setParentItem(QQuickItem* item);
    void setYOffset(int value);
    void setXOffset(int value);

signals:
    void geometryChanged();
    void yOffsetChanged();
    void xOffsetChanged();
    void popupDismissed();

public slots:
    virtual void show();
    void dismissPopup();

protected slots:
    void updateSize();
    void applicationStateChanged(Qt::ApplicationState state);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    bool IsInside(const QMouseEvent* event) const;
    void HandleOutside(QMouseEvent* event);

    QPointer<QQuickItem> m_ParentItem;
    int m_YOffset = 0;
    int m_XOffset = 0;
};

} // namespace velk::fenlo
