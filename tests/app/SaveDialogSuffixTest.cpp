// The widget dialog that QML's file dialog shows in a widgets application, in one of the test's own: a save
// dialog takes the suffix of its filter, adds it to a bare name and asks before replacing that file; the list of
// names completing what is typed goes with the dialog.

#include "app/SaveDialogSuffix.h"
#include "app/FileDialogPopups.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace velk::test {

namespace {

TEST(SaveDialogSuffixTest, TheFirstPatternOfTheFilterNamesTheSuffix)
{
    const struct {
        const char* filter;
        const char* suffix;
    } rows[] = { { "QNVR file (*.qnvr)", "qnvr" }, { "FBX file (*.fbx)", "fbx" }, { "JS file (*.js )", "js" },
        { "Animation files (*.bvh *.htr)", "bvh" }, { "Any file (*)", "" }, { "Archives (*.tar.gz)", "" },
        { "Pictures (shot*.jpg)", "" }, { "No pattern", "" } };
    for (const auto& row : rows)
        EXPECT_EQ(app::SaveDialogSuffix::SuffixOfFilter(QLatin1String(row.filter)).toStdString(), row.suffix)
            << row.filter;
}

class SaveDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "velk_app_save_dialog_tests";
        static char* argv[] = { name, nullptr };
        sApplication = new QApplication(argc, argv);
        sApplication->installEventFilter(new app::SaveDialogSuffix(sApplication));
        sApplication->installEventFilter(new app::FileDialogPopups(sApplication));
    }

    static void TearDownTestSuite()
    {
        delete sApplication;
        sApplication = nullptr;
    }

    // A dialog as QML's shows it: its mode and filter set, then shown.
    std::unique_ptr<QFileDialog> Show(QFileDialog::AcceptMode mode,
        const QString& filter = QStringLiteral("QNVR file (*.qnvr)"), const QString& folder = QString())
    {
        auto dialog = std::make_unique<QFileDialog>(nullptr, QString(), folder.isEmpty() ? m_Folder.path() : folder);
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setAcceptMode(mode);
        dialog->setNameFilters({ filter });
        dialog->show();
        QApplication::processEvents();
        return dialog;
    }

    static void Type(QFileDialog& dialog, const QString& text)
    {
        QLineEdit* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(text);
    }

    QTemporaryDir m_Folder;
    static QApplication* sApplication;
};

QApplication* SaveDialogTest::sApplication = nullptr;

TEST_F(SaveDialogTest, ASaveDialogAddsTheSuffixOfItsFilterToABareName)
{
    ASSERT_TRUE(m_Folder.isValid());
    ASSERT_TRUE(QDir(m_Folder.path()).mkpath(QStringLiteral("takes")));
    const struct {
        const char* typed;
        const char* chosen;
    } rows[] = { { "x", "x.qnvr" }, { "x.txt", "x.txt" }, { "X.QNVR", "X.QNVR" }, { "takes/walk", "takes/walk.qnvr" } };
    for (const auto& row : rows) {
        const auto dialog = Show(QFileDialog::AcceptSave);
        EXPECT_EQ(dialog->defaultSuffix().toStdString(), "qnvr");
        Type(*dialog, QLatin1String(row.typed));
        EXPECT_EQ(dialog->selectedFiles().join(QLatin1Char(' ')).toStdString(),
            m_Folder.filePath(QLatin1String(row.chosen)).toStdString())
            << row.typed;
    }
    const auto open = Show(QFileDialog::AcceptOpen);
    EXPECT_TRUE(open->defaultSuffix().isEmpty()) << "an open dialog names existing files as they are";
}

// The question names the file the bare name stands for; answered "No", nothing is chosen and the dialog stays.
TEST_F(SaveDialogTest, ABareNameOfAnExistingFileIsNotReplacedWithoutAsking)
{
    ASSERT_TRUE(m_Folder.isValid());
    QFile existing(m_Folder.filePath(QStringLiteral("x.qnvr")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    const auto dialog = Show(QFileDialog::AcceptSave);
    QStringList chosen;
    QObject::connect(
        dialog.get(), &QFileDialog::filesSelected, [&chosen](const QStringList& files) { chosen = files; });
    Type(*dialog, QStringLiteral("x"));

    QString question;
    QTimer::singleShot(0, [&question] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box != nullptr && box->isVisible()) {
                question = box->text();
                box->button(QMessageBox::No)->click();
            }
        }
    });
    // As the dialog's own Save button accepts it.
    static_cast<QDialog*>(dialog.get())->accept();
    EXPECT_TRUE(question.contains(QStringLiteral("x.qnvr"))) << question.toStdString();
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_TRUE(dialog->isVisible());
}

// The dialog adds its suffix only to a name without any dot, folders included: a typed name whose folder has one,
// or goes up with "..", is completed as its Save button is clicked or Return is pressed in its field, so that the
// question names the file that is then chosen, and an existing one is never chosen without the question.
TEST_F(SaveDialogTest, TheReplaceQuestionNamesTheFileChosenWhateverTheFoldersNames)
{
    ASSERT_TRUE(m_Folder.isValid());
    const QDir root(m_Folder.path());
    for (const char* folder : { "takes.v2", "jo.doe", "sub" })
        ASSERT_TRUE(root.mkpath(QLatin1String(folder)));
    const struct {
        const char* filter;
        const char* suffix;
    } kinds[] = { { "QNVR file (*.qnvr)", "qnvr" }, { "FBX file (*.fbx)", "fbx" } };
    const struct {
        const char* shown; // the folder the dialog shows, under the test's own
        QString typed;
        const char* named; // the file the typed name stands for, without its suffix
    } rows[] = { { "", QStringLiteral("takes.v2/walk"), "takes.v2/walk" }, { "sub", QStringLiteral("../walk"), "walk" },
        { "", m_Folder.filePath(QStringLiteral("jo.doe/walk")), "jo.doe/walk" },
        { "takes.v2", QStringLiteral("walk"), "takes.v2/walk" }, { "", QStringLiteral("walk"), "walk" } };
    enum class Route { SaveButton, ReturnKey };
    for (const auto& kind : kinds) {
        for (const auto& row : rows) {
            for (const Route route : { Route::SaveButton, Route::ReturnKey }) {
                SCOPED_TRACE(std::string(kind.suffix) + " " + row.typed.toStdString()
                    + (route == Route::SaveButton ? " by the button" : " by Return"));
                const QString file = root.filePath(QLatin1String(row.named)) + QLatin1Char('.') + kind.suffix;
                const QString fileName = QFileInfo(file).fileName();
                // Absent, it is chosen without a question; present, only once the question is answered "Yes".
                for (const QMessageBox::StandardButton answer :
                    { QMessageBox::NoButton, QMessageBox::No, QMessageBox::Yes }) {
                    QFile::remove(file);
                    if (answer != QMessageBox::NoButton) {
                        QFile existing(file);
                        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
                    }
                    const auto dialog = Show(
                        QFileDialog::AcceptSave, QLatin1String(kind.filter), root.filePath(QLatin1String(row.shown)));
                    QStringList chosen;
                    QObject::connect(dialog.get(), &QFileDialog::filesSelected,
                        [&chosen](const QStringList& files) { chosen = files; });
                    Type(*dialog, row.typed);
                    QString question;
                    QTimer::singleShot(0, [&question, answer] {
                        for (QWidget* widget : QApplication::topLevelWidgets()) {
                            auto* box = qobject_cast<QMessageBox*>(widget);
                            if (box != nullptr && box->isVisible()) {
                                question = box->text();
                                box->button(answer != QMessageBox::NoButton ? answer : QMessageBox::No)->click();
                            }
                        }
                    });
                    if (route == Route::SaveButton) {
                        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
                        ASSERT_NE(buttons, nullptr);
                        buttons->button(QDialogButtonBox::Save)->click();
                    } else {
                        QTest::keyClick(dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")), Qt::Key_Return);
                    }
                    QApplication::processEvents();
                    if (answer == QMessageBox::NoButton) {
                        EXPECT_TRUE(question.isEmpty()) << question.toStdString();
                    } else {
                        EXPECT_TRUE(question.startsWith(fileName + QLatin1Char(' '))) << question.toStdString();
                    }
                    const bool kept = answer == QMessageBox::No;
                    EXPECT_EQ(
                        QDir::cleanPath(chosen.join(QLatin1Char(' '))).toStdString(), kept ? "" : file.toStdString());
                    EXPECT_EQ(dialog->isVisible(), kept);
                }
                QFile::remove(file);
            }
        }
    }
    // A folder's name is left as typed, and the dialog enters the folder, as it does with a name without a dot.
    ASSERT_TRUE(root.mkpath(QStringLiteral("takes.v2/inner")));
    const auto dialog = Show(QFileDialog::AcceptSave);
    Type(*dialog, QStringLiteral("takes.v2/inner"));
    dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Save)->click();
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath().toStdString(),
        QDir(root.filePath(QStringLiteral("takes.v2/inner"))).canonicalPath().toStdString());
    EXPECT_TRUE(dialog->isVisible());
}

// The names that complete what is typed show in a window of their own; a dialog closed while it shows (accepted
// by the interface, or by its button) takes it along instead of leaving it drawn over the view.
TEST_F(SaveDialogTest, TheCompletionListGoesWithItsDialog)
{
    ASSERT_TRUE(m_Folder.isValid());
    for (const char* existing : { "scene.qnvr", "scene-older.qnvr" }) {
        QFile file(m_Folder.filePath(QLatin1String(existing)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const struct {
        const char* how;
        void (*close)(QFileDialog&);
    } rows[] = {
        { "accepted", [](QFileDialog& dialog) { static_cast<QDialog&>(dialog).accept(); } },
        { "hidden", [](QFileDialog& dialog) { dialog.hide(); } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.how);
        const auto dialog = Show(QFileDialog::AcceptSave);
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        ASSERT_NE(name->completer(), nullptr);
        QAbstractItemView* list = name->completer()->popup();
        name->setFocus();
        QTest::keyClicks(name, QStringLiteral("sce"));
        // The folder's names are read on a thread of the dialog's model: the list shows once they are in.
        while (!list->isVisible()) {
            QTest::qWait(10);
            name->completer()->complete();
        }
        row.close(*dialog);
        QApplication::processEvents();
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_FALSE(list->isVisible());
    }
}

} // namespace

} // namespace velk::test
