#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QWindow>

namespace velk::fenlo {

// The part of a window that it takes on the screen: rectangles in the window's own coordinates, outside which the
// window neither draws nor takes the mouse, so that whatever lies below shows through and takes the clicks there.
// Without a compositor, a window's see-through parts are drawn black and would hide the windows below. No
// rectangles: the whole window.
class WindowMask : public QObject {
    Q_OBJECT
    Q_PROPERTY(QWindow* window READ GetWindow WRITE SetWindow NOTIFY windowChanged)
    Q_PROPERTY(QVariantList rects READ GetRects WRITE SetRects NOTIFY rectsChanged)

public:
    explicit WindowMask(QObject* parent = nullptr);

    QWindow* GetWindow() const { return m_Window; }
    QVariantList GetRects() const { return m_Rects; }
    void SetWindow(QWindow* window);
    void SetRects(const QVariantList& rects);

signals:
    void windowChanged();
    void rectsChanged();

private:
    void Apply();

    QPointer<QWindow> m_Window;
    QVariantList m_Rects;
};

} // namespace velk::fenlo
