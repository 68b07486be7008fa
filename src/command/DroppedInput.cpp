#include "command/DroppedInput.h"

#include "command/CommandImpl.h"
#include "command/SceneImpl.h"
#include "command/logger/Logger.h"
#include "jsengine/bus/GlobalSignals.h"

#include <QTimer>

#include <set>
#include <string>
#include <utility>

namespace velk::command {

namespace {

// How often a waiting press looks whether the operations have ended. Inside a pump the look comes at the pump's
// next turn; while another thread works (a playblast) the event loop is free, and a look at every turn of it
// would keep a core busy for the whole operation.
constexpr int kLookEveryMs = 50;

DroppedInput::Reading& InstalledReading()
{
    static DroppedInput::Reading gReading;
    return gReading;
}

// The portable keys queued and not yet run: a press repeated while it waits is told, but runs once.
std::set<QString>& Queued()
{
    static std::set<QString> gQueued;
    return gQueued;
}

void EmitWhenNoOperationIsUnderWay(const QString& shortcut)
{
    jsengine::GlobalSignals* bus = jsengine::GlobalSignals::GetInstance();
    QTimer::singleShot(kLookEveryMs, bus, [bus, shortcut] {
        if (DroppedInput::LongOperationUnderWay()) {
            EmitWhenNoOperationIsUnderWay(shortcut);
            return;
        }
        Queued().erase(shortcut);
        emit bus->shortcutAfterOperation(shortcut);
    });
}

void TellAndQueue(const DroppedInput::Press& press)
{
    gLogger.ReportHeldBack(QStringLiteral("%1 runs once the operation under way has finished.").arg(press.keys),
        QStringLiteral("Nothing else is needed: a modified scene asks first whether to save it."), Logger::Warning);
    if (Queued().insert(press.portableKeys).second) {
        EmitWhenNoOperationIsUnderWay(press.portableKeys);
    }
}

} // namespace

DroppedInput::Press DroppedInput::Press::Quit(const QString& quitKeys)
{
    return Press { Kind::Quit, QStringLiteral("Quit"), quitKeys, true };
}

void DroppedInput::SetReading(Reading reading)
{
    InstalledReading() = std::move(reading);
}

bool DroppedInput::Tell(const QObject* receiver, const QEvent& event, scenegraph::LongOperations::Kind kind)
{
    if (!InstalledReading()) {
        return false;
    }
    const std::optional<Press> press = InstalledReading()(receiver, event);
    if (!press) {
        return false;
    }
    if (press->waits) {
        TellAndQueue(*press);
        return true;
    }
    const std::string what
        = press->kind == Press::Kind::Key ? "The key " + press->keys.toStdString() : std::string("A click");
    SceneImpl::ReportHeldBack(kind, SceneImpl::HeldBack(kind, what));
    return true;
}

bool DroppedInput::LongOperationUnderWay()
{
    // The pictures and every file and solve are open long operations; the video is the playblast's alone.
    return SceneImpl::OpenOperations().IsAnyOpen() || CommandImpl::IsPlayblastUnderWayFromAnyThread();
}

bool DroppedInput::WaitsForOperation(const Press& press)
{
    if (!LongOperationUnderWay()) {
        return false;
    }
    TellAndQueue(press);
    return true;
}

} // namespace velk::command
