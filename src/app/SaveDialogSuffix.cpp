/*
 * Watches for save dialogs being shown, fills in a missing default suffix from the selected name
 * filter, and hooks the dialog's button box and name field. From then on a click on an accepting
 * button or Return in the field rewrites the typed name before the dialog's accept() reads it. The
 * two static helpers work on text and a folder alone; the hooks apply them to the live widgets.
 */
#include "app/SaveDialogSuffix.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>

namespace velk::app {

namespace {

const char* const kCompletesTypedName = "velkCompletesTypedName";
const char* const kNameField = "fileNameEdit";

void CompleteTypedNameOf(QFileDialog* dialog, QLineEdit* name)
{
    // Tested at acceptance too, since a dialog hooked once may have changed its mode.
    if (dialog->acceptMode() != QFileDialog::AcceptSave)
        return;
    const QString completed
        = SaveDialogSuffix::CompleteTypedName(name->text(), dialog->defaultSuffix(), dialog->directory());
    // setText() clears the field's undo history and selection, so an unchanged name is not written
    // back.
    if (completed != name->text())
        name->setText(completed);
}

// Before the dialog's own accept, which the button box's accepted signal reaches after its clicked signal, and
// the name field's returnPressed signal reaches as it is connected: the dialog's own connection is made again
// after ours. Return comes to the field from the completion list too, which hands it on without any filter.
void CompleteBeforeAccepting(QFileDialog* dialog)
{
    if (dialog->property(kCompletesTypedName).toBool())
        return;
    auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    auto* name = dialog->findChild<QLineEdit*>(QLatin1String(kNameField));
    if (buttons == nullptr || name == nullptr)
        return;
    // Set only once both widgets are found: a dialog lacking them is tried again at its next show,
    // and a hooked one is not connected twice.
    dialog->setProperty(kCompletesTypedName, true);
    QPointer<QFileDialog> watched(dialog);
    QObject::connect(buttons, &QDialogButtonBox::clicked, name, [watched, buttons, name](QAbstractButton* button) {
        if (!watched.isNull() && buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
            CompleteTypedNameOf(watched, name);
    });
    // Slots run in the order they were connected, so accept() is moved behind the completion. If
    // it was not connected, disconnect() returns false and nothing is added.
    if (QObject::disconnect(name, SIGNAL(returnPressed()), dialog, SLOT(accept()))) {
        QObject::connect(
            name, &QLineEdit::returnPressed, dialog, [dialog, name] { CompleteTypedNameOf(dialog, name); });
        QObject::connect(name, SIGNAL(returnPressed()), dialog, SLOT(accept()));
    }
}

} // namespace

QString SaveDialogSuffix::SuffixOfFilter(const QString& filter)
{
    // "Image (*.png *.jpg)" gives "png"; "(*.tar.gz)" gives nothing, as a dot follows "tar" where
    // a space or bracket must.
    static const QRegularExpression firstPattern(QStringLiteral("\\(\\s*\\*\\.([^\\s*?\\[\\]().]+)[\\s)]"));
    const QRegularExpressionMatch match = firstPattern.match(filter);
    return match.hasMatch() ? match.captured(1) : QString();
}

QString SaveDialogSuffix::CompleteTypedName(const QString& typed, const QString& suffix, const QDir& folder)
{
    // Without a slash, lastIndexOf() gives -1 and the whole text is the last part.
    const QString last = typed.mid(typed.lastIndexOf(QLatin1Char('/')) + 1);
    if (suffix.isEmpty() || last.isEmpty() || last.contains(QLatin1Char('.')) || typed.contains(QLatin1Char('"')))
        return typed;
    QString path = typed;
    // Expanded for the folder test only; the returned name keeps its "~".
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + path.mid(1);
    if (QFileInfo(folder.absoluteFilePath(path)).isDir())
        return typed;
    return typed + QLatin1Char('.') + suffix;
}

bool SaveDialogSuffix::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show) {
        auto* dialog = qobject_cast<QFileDialog*>(watched);
        if (dialog != nullptr && dialog->acceptMode() == QFileDialog::AcceptSave) {
            if (dialog->defaultSuffix().isEmpty())
                dialog->setDefaultSuffix(SuffixOfFilter(dialog->selectedNameFilter()));
            CompleteBeforeAccepting(dialog);
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace velk::app
