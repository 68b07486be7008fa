#include "app/SaveDialogSuffix.h"

#include <QEvent>
#include <QFileDialog>
#include <QRegularExpression>

namespace velk::app {

QString SaveDialogSuffix::SuffixOfFilter(const QString& filter)
{
    static const QRegularExpression firstPattern(QStringLiteral("\\(\\s*\\*\\.([^\\s*?\\[\\]().]+)[\\s)]"));
    const QRegularExpressionMatch match = firstPattern.match(filter);
    return match.hasMatch() ? match.captured(1) : QString();
}

bool SaveDialogSuffix::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show) {
        auto* dialog = qobject_cast<QFileDialog*>(watched);
        if (dialog != nullptr && dialog->acceptMode() == QFileDialog::AcceptSave && dialog->defaultSuffix().isEmpty())
            dialog->setDefaultSuffix(SuffixOfFilter(dialog->selectedNameFilter()));
    }
    return QObject::eventFilter(watched, event);
}

} // namespace velk::app
