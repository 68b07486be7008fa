#pragma once

#include <QObject>

class QEvent;

namespace velk::app {

// Qt turns the second of two presses that come within the double-click interval, at about the same place, into
// a double click as well as a press. The interface's buttons (the menu bar's titles, the timeline's and the tool
// windows' buttons) then take the press but drop the click of its release: a user clicking a button twice in a
// row, or a busy machine handing over two clicks late and together, loses the second click, and a menu title
// clicked so stays closed. Installed on the application, this lets a double click over the interface's windows
// reach no item, so that the second press and its release are one more click; a text field keeps its double
// click, which selects a word.
class DoubleClickAsClick : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace velk::app
