/*
 * Passes each event on after using a file dialog's Hide to close its completers' open popups.
 */
#include "app/FileDialogPopups.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QEvent>
#include <QFileDialog>

namespace velk::app {

bool FileDialogPopups::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Hide) {
        if (auto* dialog = qobject_cast<QFileDialog*>(watched)) {
            for (QCompleter* completer : dialog->findChildren<QCompleter*>()) {
                // An inline completer has no popup, so popup() can return null here.
                if (completer->popup() != nullptr && completer->popup()->isVisible())
                    completer->popup()->hide();
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace velk::app
