#pragma once

#include <QObject>
#include <QString>

class QDir;
class QEvent;

namespace velk::app {

// QML's file dialog shows a widget dialog in a widgets application but does not hand it its default suffix: a
// name typed without one would reach the interface bare, and an existing file of the filter's suffix would be
// replaced without the dialog's question. Installed on the application, this gives each save dialog, as it is
// shown, the suffix of its selected name filter, so that the dialog adds it to a bare name and asks before
// replacing the file that name stands for.
//
// The dialog itself adds its suffix only to a name without any dot, folders included: for "takes.v2/walk" or
// "../walk" it would ask about "walk", absent, while the interface then writes "walk.qnvr". So the typed name is
// completed in the dialog's name field as its Save button is clicked or Return is pressed in it, before the
// dialog looks at it.
class SaveDialogSuffix : public QObject {
public:
    using QObject::QObject;

    // The suffix that a name filter's first pattern asks for: "qnvr" for "QNVR file (*.qnvr)"; empty when
    // that pattern is not "*." followed by a suffix without wildcards.
    static QString SuffixOfFilter(const QString& filter);
    // The name typed in a save dialog showing `folder`, with `suffix` added when its last part has no dot and
    // it names no existing folder; several quoted names, an empty suffix or last part are left as typed.
    static QString CompleteTypedName(const QString& typed, const QString& suffix, const QDir& folder);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace velk::app
