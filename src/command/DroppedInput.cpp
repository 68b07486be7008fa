#include "command/DroppedInput.h"

#include "command/SceneImpl.h"
#include "command/logger/Logger.h"
#include "jsengine/bus/GlobalSignals.h"

#include <QTimer>

#include <string>
#include <utility>

namespace velk::command {

namespace {

DroppedInput::Reading& InstalledReading()
{
    static DroppedInput::Reading gReading;
    return gReading;
}

// A timer that fires inside another operation's pump finds it open and waits again.
void EmitWhenNoOperationIsOpen(const QString& shortcut)
{
    jsengine::GlobalSignals* bus = jsengine::GlobalSignals::GetInstance();
    QTimer::singleShot(0, bus, [bus, shortcut] {
        if (SceneImpl::OpenOperations().OutermostOfThisThread() != nullptr) {
            EmitWhenNoOperationIsOpen(shortcut);
            return;
        }
        emit bus->shortcutAfterOperation(shortcut);
    });
}

} // namespace

void DroppedInput::SetReading(Reading reading)
{
    InstalledReading() = std::move(reading);
}

void DroppedInput::Tell(const QEvent& event, scenegraph::LongOperations::Kind kind)
{
    if (!InstalledReading()) {
        return;
    }
    const std::optional<Press> press = InstalledReading()(event);
    if (!press) {
        return;
    }
    if (press->waits) {
        gLogger.Report(QStringLiteral("%1 runs once the operation under way has finished.").arg(press->keys),
            QStringLiteral("Nothing else is needed."), Logger::Warning);
        EmitWhenNoOperationIsOpen(press->portableKeys);
        return;
    }
    const std::string what
        = press->kind == Press::Kind::Key ? "The key " + press->keys.toStdString() : std::string("A click");
    const SceneImpl::UserWords words = SceneImpl::HeldBack(kind, what);
    gLogger.Report(QString::fromStdString(words.error), QString::fromStdString(words.solution), Logger::Warning);
}

} // namespace velk::command
