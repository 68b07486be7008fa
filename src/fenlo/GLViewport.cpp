/*
 * Ties the renderer to the window's frames. HandleWindowChanged makes the connections; from then
 * on afterSynchronizing runs GLSynchronization, which starts OpenGL, sizes the view and calls
 * RenderGL(2), and beforeRendering runs GLRender, which calls RenderGL(1). A size that cannot be
 * applied at once waits in m_ResizeWanted for the next synchronisation. A timer keeps asking for
 * frames for a limited span, and CleanUp ends the OpenGL side once.
 */
#include "fenlo/GLViewport.h"

#include "command/Command.h"
#include "command/CommandImpl.h"
#include "command/Sketch.h"
#include "common/ElapsedTimer.h"
#include "common/PrintMessage.h"
#include "common/Profiler.h"
#include "jsengine/bus/GlobalSignals.h"
#include "numik/NumIKOpenCL.h"

#include <QQuickWindow>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace velk::fenlo {

namespace {

// One flag for the whole process, so a second viewport skips InitializeGL. It is atomic because
// the thread that draws sets it while others may ask through IsFirstSynchronizationDone.
std::atomic<bool> gFirstSynchronizationDone { false };

constexpr int kRefreshPeriodMs = 25;
constexpr int kRefreshPeriods = 75;

} // namespace

bool IsFirstSynchronizationDone()
{
    return gFirstSynchronizationDone.load();
}

GLViewport::GLViewport(QQuickItem* parent)
    : QQuickItem(parent)
{
    connect(this, &QQuickItem::windowChanged, this, &GLViewport::HandleWindowChanged);
    setFlag(ItemHasContents, true);
}

GLViewport::~GLViewport()
{
    // Deleting the timer here also takes it off the view's list of children, so the QObject
    // destructor does not delete it a second time.
    delete m_RefreshTimer;
}

void GLViewport::HandleWindowChanged(QQuickWindow* win)
{
    // The signal also comes with null, when the item leaves its window. Only the first real window
    // is hooked, so the connections below are never doubled.
    if (win == nullptr || m_Hooked) {
        return;
    }
    // Direct connections run these slots on the emitting thread, inside the frame step they belong
    // to. Queued ones would run later on the GUI thread, outside that step.
    connect(win, &QQuickWindow::sceneGraphInvalidated, this, &GLViewport::CleanUp, Qt::DirectConnection);
    connect(win, &QQuickWindow::afterSynchronizing, this, &GLViewport::GLSynchronization, Qt::DirectConnection);
    connect(win, &QQuickWindow::beforeRendering, this, &GLViewport::GLRender, Qt::DirectConnection);
    jsengine::GlobalSignals* bus = jsengine::GlobalSignals::GetInstance();
    // Queued, so that the update runs on the thread that owns the item, whichever thread emits the
    // signal.
    connect(bus, &jsengine::GlobalSignals::glViewportChanged, this, &GLViewport::ScheduleUpdate, Qt::QueuedConnection);
    connect(bus, &jsengine::GlobalSignals::sceneViewResized, this, &GLViewport::ScheduleUpdate, Qt::DirectConnection);
    connect(bus, &jsengine::GlobalSignals::sceneFileOpened, this, &GLViewport::RequestResize);
    connect(win, &QWindow::widthChanged, this, qOverload<>(&GLViewport::Resize), Qt::DirectConnection);
    connect(win, &QWindow::heightChanged, this, qOverload<>(&GLViewport::Resize), Qt::DirectConnection);
    connect(win, &QWindow::screenChanged, this, qOverload<>(&GLViewport::Resize), Qt::DirectConnection);
    StartRefreshTimer();
    // The renderer draws the whole view itself, before Qt Quick draws the interface over it.
    win->setClearBeforeRendering(false);
    m_Hooked = true;
}

void GLViewport::GLSynchronization()
{
    QQuickWindow* win = window();
    if (win == nullptr) {
        return;
    }
    if (!m_DrawingThreadKnown) {
        m_DrawingThreadKnown = true;
        // The item lives on the GUI thread, so equal threads mean that the scene graph draws
        // there. The value is stored before the queued signal, so QML reads the final answer when
        // it hears of it.
        m_DrawsOnGuiThread.store(QThread::currentThread() == thread());
        QMetaObject::invokeMethod(this, &GLViewport::drawingThreadKnown, Qt::QueuedConnection);
    }
    if (!gFirstSynchronizationDone.load()) {
        // The ratio comes first because InitializeGL takes it. An item without a size yet is not
        // sized here; its geometryChanged asks for that later.
        StorePixelRatio(win->effectiveDevicePixelRatio());
        command::CommandImpl::InitializeGL(m_PixelRatio);
        gFirstSynchronizationDone.store(true);
        const int itemWidth = static_cast<int>(width());
        const int itemHeight = static_cast<int>(height());
        if (itemWidth > 0 && itemHeight > 0) {
            Resize(itemWidth, itemHeight);
        }
        if (numik::NumIKOpenCL::GetInstance()->IsInitialized()) {
            common::PrintMessage(3, "OpenCL Initialized!\n");
        }
    }
    if (!m_SketchInitialized) {
        // Any result but 0 leaves the flag false, and the next synchronisation tries again.
        m_SketchInitialized = command::Sketch::Initialize() == 0;
    }
    // The request is cleared before Resize runs, so that a refusal by ResizeView can set it again.
    // Clearing it afterwards would lose that new request.
    if (m_ResizeWanted.exchange(false)) {
        Resize();
    }
    command::Command::RenderGL(2);
}

void GLViewport::GLRender()
{
    common::Profiler profile("GLViewport::Render()");
    command::Command::RenderGL(1);
}

void GLViewport::Resize()
{
    const int itemWidth = static_cast<int>(width());
    const int itemHeight = static_cast<int>(height());
    // An item not laid out yet has no area, and the view keeps the size it had.
    if (itemWidth > 0 && itemHeight > 0) {
        Resize(itemWidth, itemHeight);
    }
}

void GLViewport::Resize(int width, int height)
{
    QQuickWindow* win = window();
    if (win != nullptr) {
        StorePixelRatio(win->effectiveDevicePixelRatio());
    }
    // The height the parent has beyond this item: a parent of 900 and an item of 700 give 200. The
    // view's own size goes to ResizeView in device pixels, so a width of 800 at a ratio of 1.5 is
    // passed as 1200.
    const int panelHeight = parentItem() != nullptr ? static_cast<int>(parentItem()->height() - this->height()) : 0;
    common::PrintMessage(3, "Resize to %d - %d, animPanelHeight %d\n", width, height, panelHeight);
    if (!command::Command::ResizeView(
            0, panelHeight, static_cast<int>(width * m_PixelRatio), static_cast<int>(height * m_PixelRatio))) {
        // A long operation holds the scene: the first synchronisation after it sizes the view.
        m_ResizeWanted.store(true);
    }
}

void GLViewport::geometryChanged(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChanged(newGeometry, oldGeometry);
    // A move alone leaves the view's size as it is and asks for nothing.
    if (newGeometry.size() != oldGeometry.size()) {
        RequestResize();
    }
}

void GLViewport::RequestResize()
{
    // The flag is set before the update, so the frame this asks for finds it.
    m_ResizeWanted.store(true);
    if (QQuickWindow* win = window()) {
        win->update();
    }
}

void GLViewport::StorePixelRatio(double ratio)
{
    if (ratio == m_PixelRatio) {
        return;
    }
    m_PixelRatio = ratio;
    QMetaObject::invokeMethod(this, &GLViewport::pixelRatioChanged, Qt::QueuedConnection);
}

void GLViewport::ForceResize(int width, int height)
{
    if (QQuickWindow* win = window()) {
        win->resize(width, height);
    }
}

void GLViewport::ScheduleUpdate()
{
    QQuickWindow* win = window();
    if (win == nullptr) {
        common::PrintMessage(3, "Cannot update window\n");
        return;
    }
    // The item's update marks its content as changed; the window's asks for a frame even if no
    // item has changed.
    update();
    win->update();
}

void GLViewport::StartRefreshTimer()
{
    if (!m_RefreshJoined) {
        m_RefreshJoined = true;
        connect(jsengine::GlobalSignals::GetInstance(), &jsengine::GlobalSignals::startGLViewportTimer, this,
            &GLViewport::StartRefreshTimer);
        MakeRefreshTimer();
        return;
    }
    // The timer and its counter are made and released together, so a timer that exists here means
    // the counter used below does too.
    if (m_RefreshTimer == nullptr) {
        MakeRefreshTimer();
    }
    m_RefreshCounter->Restart();
    m_RefreshTimer->start(kRefreshPeriodMs);
}

void GLViewport::MakeRefreshTimer()
{
    // A child of the view, so that it goes with the view at exit even when the release the clean-up asked
    // for never runs.
    m_RefreshTimer = new QTimer(this);
    m_RefreshTimer->setTimerType(Qt::PreciseTimer);
    connect(m_RefreshTimer, &QTimer::timeout, this, &GLViewport::EndGLViewportTimer, Qt::DirectConnection);
    m_RefreshCounter = std::make_unique<common::ElapsedTimer>("GLViewport refresh");
}

void GLViewport::ReleaseRefreshTimerLater()
{
    QMetaObject::invokeMethod(this, &GLViewport::ReleaseRefreshTimer, Qt::QueuedConnection);
}

void GLViewport::ReleaseRefreshTimer()
{
    delete m_RefreshTimer;
    // The null pointer makes the next StartRefreshTimer build a new timer, and keeps the
    // destructor from deleting this one again.
    m_RefreshTimer = nullptr;
    m_RefreshCounter.reset();
}

void GLViewport::EndGLViewportTimer()
{
    if (QQuickWindow* win = window()) {
        win->update();
    }
    if (m_RefreshCounter == nullptr || m_RefreshTimer == nullptr) {
        return;
    }
    const double elapsed = m_RefreshCounter->Elapsed(2);
    // The span is ended by measured time, not by counting ticks: on a busy machine late ticks give
    // fewer updates, not a longer span. Each startGLViewportTimer restarts the counter and so
    // extends a span still running.
    if (elapsed >= kRefreshPeriodMs * kRefreshPeriods) {
        m_RefreshTimer->stop();
    }
}

void GLViewport::CleanUp()
{
    // The threaded loop tells both ways, one after the other.
    if (m_CleanedUp.exchange(true)) {
        return;
    }
    command::Command::CleanUpGL();
    ReleaseRefreshTimerLater();
}

void GLViewport::invalidateSceneGraph()
{
    CleanUp();
}

} // namespace velk::fenlo
