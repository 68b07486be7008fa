#pragma once

#include <QObject>
#include <QPointer>

#include <vector>

namespace velk::command {

// While it lives, events that run on the application's thread below a handler still on the stack (a long
// operation's pump, a script's wait) delete nothing by deleteLater: a peer's socket as its connection closes, the
// item a Loader lets go, a dialog or a delegate a handler destroys, a finished network reply. Deleted there, the
// object could be the one whose handler started the operation, and that handler, or Qt delivering its signal, would
// use it once they return. Each deletion asked for meanwhile is asked for again as the hold ends, from the handler's
// own level, so that the object goes once the event loop is back below that handler, where nothing is using it.
//
// Made on the application's thread; elsewhere it holds nothing. Holds nest.
class DeletionHold : public QObject {
public:
    DeletionHold();
    ~DeletionHold() override;
    DeletionHold(const DeletionHold&) = delete;
    DeletionHold& operator=(const DeletionHold&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_Installed = false;
    // In the order their deletions were asked for; one gone meanwhile (its parent deleted) is a null entry.
    std::vector<QPointer<QObject>> m_Held;
};

} // namespace velk::command
