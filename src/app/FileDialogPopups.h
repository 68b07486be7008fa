#pragma once

#include <QObject>

class QEvent;

namespace velk::app {

// A file dialog's completion list (the names matching what is typed) is a window of its own. A dialog that closes
// while it shows (accepted by its button, or by the interface once a name is chosen) would leave it on the screen,
// drawn over the view where the dialog was. Installed on the application, this hides the list with its dialog.
class FileDialogPopups : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace velk::app
