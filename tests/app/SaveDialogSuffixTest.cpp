// The widget dialog that QML's file dialog shows in a widgets application, in one of the test's own: a save
// dialog takes the suffix of its filter, adds it to a bare name and asks before replacing that file.

#include "app/SaveDialogSuffix.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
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
    }

    static void TearDownTestSuite()
    {
        delete sApplication;
        sApplication = nullptr;
    }

    // A dialog as QML's shows it: its mode and filter set, then shown.
    std::unique_ptr<QFileDialog> Show(QFileDialog::AcceptMode mode)
    {
        auto dialog = std::make_unique<QFileDialog>(nullptr, QString(), m_Folder.path());
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setAcceptMode(mode);
        dialog->setNameFilters({ QStringLiteral("QNVR file (*.qnvr)") });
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

} // namespace

} // namespace velk::test
