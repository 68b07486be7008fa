#pragma once

#include <QObject>
#include <QString>

class QEvent;

namespace velk::app {

// QML's file dialog shows a widget dialog in a widgets application but does not hand it its default suffix: a
// name typed without one would reach the interface bare, and an existing file of the filter's suffix would be
// replaced without the dialog's question. Installed on the application, this gives each save dialog, as it is
// shown, the suffix of its selected name filter, so that the dialog adds it to a bare name and asks before
// replacing the file that name stands for.
class SaveDialogSuffix : public QObject {
public:
    using QObject::QObject;

    // The suffix that a name filter's first pattern asks for: "qnvr" for "QNVR file (*.qnvr)"; empty when
    // that pattern is not "*." followed by a suffix without wildcards.
    static QString SuffixOfFilter(const QString& filter);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace velk::app
