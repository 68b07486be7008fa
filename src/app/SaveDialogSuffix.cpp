#include "app/SaveDialogSuffix.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>

namespace velk::app {

namespace {

const char* const kCompletesTypedName = "velkCompletesTypedName";
const char* const kNameField = "fileNameEdit";

void CompleteTypedNameOf(QFileDialog* dialog, QLineEdit* name)
{
    if (dialog->acceptMode() != QFileDialog::AcceptSave)
        return;
    const QString completed
        = SaveDialogSuffix::CompleteTypedName(name->text(), dialog->defaultSuffix(), dialog->directory());
    if (completed != name->text())
        name->setText(completed);
}

// Before the dialog's own accept, which the button box's accepted signal reaches after its clicked signal.
void CompleteOnAcceptingButton(QFileDialog* dialog)
{
    if (dialog->property(kCompletesTypedName).toBool())
        return;
    auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    auto* name = dialog->findChild<QLineEdit*>(QLatin1String(kNameField));
    if (buttons == nullptr || name == nullptr)
        return;
    dialog->setProperty(kCompletesTypedName, true);
    QPointer<QFileDialog> watched(dialog);
    QObject::connect(buttons, &QDialogButtonBox::clicked, name, [watched, buttons, name](QAbstractButton* button) {
        if (!watched.isNull() && buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
            CompleteTypedNameOf(watched, name);
    });
}

// Return in the name field accepts the dialog straight from the field's returnPressed signal: the key is seen
// here, before the field has it.
void CompleteOnReturn(QObject* watched, const QKeyEvent& key)
{
    if (key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter)
        return;
    auto* name = qobject_cast<QLineEdit*>(watched);
    if (name == nullptr || name->objectName() != QLatin1String(kNameField))
        return;
    for (QObject* parent = name->parent(); parent != nullptr; parent = parent->parent()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(parent)) {
            CompleteTypedNameOf(dialog, name);
            return;
        }
    }
}

} // namespace

QString SaveDialogSuffix::SuffixOfFilter(const QString& filter)
{
    static const QRegularExpression firstPattern(QStringLiteral("\\(\\s*\\*\\.([^\\s*?\\[\\]().]+)[\\s)]"));
    const QRegularExpressionMatch match = firstPattern.match(filter);
    return match.hasMatch() ? match.captured(1) : QString();
}

QString SaveDialogSuffix::CompleteTypedName(const QString& typed, const QString& suffix, const QDir& folder)
{
    const QString last = typed.mid(typed.lastIndexOf(QLatin1Char('/')) + 1);
    if (suffix.isEmpty() || last.isEmpty() || last.contains(QLatin1Char('.')) || typed.contains(QLatin1Char('"')))
        return typed;
    QString path = typed;
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + path.mid(1);
    if (QFileInfo(folder.absoluteFilePath(path)).isDir())
        return typed;
    return typed + QLatin1Char('.') + suffix;
}

bool SaveDialogSuffix::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        CompleteOnReturn(watched, *static_cast<QKeyEvent*>(event));
    } else if (event->type() == QEvent::Show) {
        auto* dialog = qobject_cast<QFileDialog*>(watched);
        if (dialog != nullptr && dialog->acceptMode() == QFileDialog::AcceptSave) {
            if (dialog->defaultSuffix().isEmpty())
                dialog->setDefaultSuffix(SuffixOfFilter(dialog->selectedNameFilter()));
            CompleteOnAcceptingButton(dialog);
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace velk::app
