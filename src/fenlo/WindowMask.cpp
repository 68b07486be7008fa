/*
 * Builds a window's mask from a list of rectangles. Both setters store, apply, then signal, so
 * listeners find the new mask in place.
 */
#include "fenlo/WindowMask.h"

#include <QRectF>
#include <QRegion>

namespace velk::fenlo {

namespace {

QRegion RegionOf(const QVariantList& rects)
{
    QRegion region;
    for (const QVariant& rect : rects) {
        // Rounded outwards to whole pixels: x = 0.5 with width 10 covers 0 to 11.
        region += rect.toRectF().toAlignedRect();
    }
    return region;
}

} // namespace

WindowMask::WindowMask(QObject* parent)
    : QObject(parent)
{
}

void WindowMask::SetWindow(QWindow* window)
{
    if (window == m_Window) {
        return;
    }
    m_Window = window;
    Apply();
    emit windowChanged();
}

void WindowMask::SetRects(const QVariantList& rects)
{
    if (rects == m_Rects) {
        return;
    }
    m_Rects = rects;
    Apply();
    emit rectsChanged();
}

void WindowMask::Apply()
{
    // The QPointer turns null when the window is destroyed.
    if (m_Window != nullptr) {
        m_Window->setMask(RegionOf(m_Rects));
    }
}

} // namespace velk::fenlo
