#pragma once

#include <QQuickItem>

#include <atomic>
#include <memory>

class QQuickWindow;
class QTimer;

namespace velk::common {
class ElapsedTimer;
}

namespace velk::fenlo {

// The item that hosts the 3D view. It draws nothing through the Qt Quick scene graph: it hooks the window that
// renders it, so that every frame the renderer synchronises with the scene after Qt Quick's synchronisation
// and draws with OpenGL before Qt Quick draws its own items on top.
class GLViewport : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(double pixelRatio READ GetPixelRatio NOTIFY pixelRatioChanged)
    // Whether the window's scene graph draws on the GUI thread (Qt's basic and windows render loops), known from
    // the first synchronisation on. Those loops draw every window of the program with one context, made for the
    // first window to draw.
    Q_PROPERTY(bool drawsOnGuiThread READ DrawsOnGuiThread NOTIFY drawingThreadKnown)

public:
    explicit GLViewport(QQuickItem* parent = nullptr);
    ~GLViewport() override;

    double GetPixelRatio() const { return m_PixelRatio; }
    bool DrawsOnGuiThread() const { return m_DrawsOnGuiThread.load(); }

    // First call: joins the bus's startGLViewportTimer and makes the stopped timer. Later calls (each
    // startGLViewportTimer) restart the 1875 ms span of 25 ms window updates, making the timer again when a
    // clean-up released it.
    void StartRefreshTimer();
    // From any thread (the clean-up runs on the render thread): the GUI thread, which owns the timer and the
    // only code that reads it, releases it with its counter at its next event.
    void ReleaseRefreshTimerLater();

signals:
    void pixelRatioChanged();
    void drawingThreadKnown();

public slots:
    void GLSynchronization();
    void GLRender();
    void HandleWindowChanged(QQuickWindow* win);
    void Resize();
    void Resize(int width, int height);
    void ForceResize(int width, int height);
    // Once, with the window's context current, on the thread that renders it.
    void CleanUp();
    // Qt Quick calls the slot of this name on every item with contents of a window whose scene graph goes, with
    // the context current. The window's sceneGraphInvalidated alone is not enough: under the basic render loop
    // the context is shared by every window and goes only with the last one, after this window and its view.
    void invalidateSceneGraph();
    void ScheduleUpdate();
    void EndGLViewportTimer();

protected:
    void geometryChanged(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    // The next synchronisation sizes the view to the item. The window's own size signals can come before the
    // item has its new size (a window resized while hidden), and an open that lets the event loop run puts back
    // the view size it found when it started: the synchronisation, which sees the item as laid out and runs
    // while the GUI thread waits, catches both.
    void RequestResize();

    // Stores the window's ratio; QML hears of a change on the GUI thread, whichever thread found it.
    void StorePixelRatio(double ratio);
    void MakeRefreshTimer();
    void ReleaseRefreshTimer();

    double m_PixelRatio = 1.0;
    bool m_Hooked = false;
    // Joined to the bus once, whatever clean-ups come between.
    bool m_RefreshJoined = false;
    std::atomic<bool> m_ResizeWanted { false };
    // The sketch's state is made at the first synchronisation that no long operation holds back; on the render
    // thread only.
    bool m_SketchInitialized = false;
    // Set once, at the first synchronisation, on the thread that draws.
    bool m_DrawingThreadKnown = false;
    std::atomic<bool> m_DrawsOnGuiThread { false };
    std::atomic<bool> m_CleanedUp { false };
    // Made, read and released on the GUI thread only.
    QTimer* m_RefreshTimer = nullptr;
    std::unique_ptr<common::ElapsedTimer> m_RefreshCounter;
};

// Whether any viewport item of the process has had its first synchronisation (the renderer has started).
bool IsFirstSynchronizationDone();

} // namespace velk::fenlo
