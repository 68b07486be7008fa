// The program's command line, on the real binary: the test mode end to end, the order of the file options,
// the argument trim and bad input. Each run copies the program into a folder of its own, since the test mode
// reads the scripts beside the program, and gives it fresh settings folders.

#include "support/BinaryFbx.h"
#include "support/GeneratedCharacter.h"
#include "support/TestEnvironment.h"

#include "app/Shell.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QUrl>

#include <gtest/gtest.h>

namespace velk::test {

namespace {

// How long one run of the program may last: the sanitizers and a busy machine slow its start-up and exit several
// times over; a run that ends sooner is not waited for either way.
constexpr int kRunMs = 240000;

struct Outcome {
    int status = -1;
    QString out;
    QString err;
};

class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Folder = QString::fromStdString(MakeTempDir("quenvar-cli"));
        m_Program = m_Folder + QStringLiteral("/quenvar");
        ASSERT_TRUE(QFile::copy(QStringLiteral(QUENVAR_PROGRAM), m_Program));
        ASSERT_TRUE(QDir().mkpath(m_Folder + QStringLiteral("/FunctionalTests")));
        ASSERT_TRUE(QDir().mkpath(m_Folder + QStringLiteral("/work")));
    }

    void WriteFile(const QString& path, const QByteArray& text)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    void AddTestScript(const QString& name, const QByteArray& script)
    {
        WriteFile(m_Folder + QStringLiteral("/FunctionalTests/") + name, script);
    }

    Outcome Start(const QStringList& arguments, const QString& workingFolder = QString(), bool display = true)
    {
        return Run(m_Program, arguments, workingFolder, display);
    }

    // The program started by a shell with `arguments` as bytes, which a list of texts cannot carry: each byte
    // outside printable ASCII, and each one printf would read as more than itself (a leading dash is an option to
    // it), is written as printf's octal escape.
    Outcome StartWithBytes(const QList<QByteArray>& arguments, const QString& workingFolder = QString())
    {
        QString script = QStringLiteral("exec \"$0\"");
        for (const QByteArray& argument : arguments) {
            QString escaped;
            for (const char byte : argument) {
                const auto value = static_cast<unsigned char>(byte);
                escaped += value >= 0x20 && value < 0x7f && byte != '\'' && byte != '\\' && byte != '%' && byte != '-'
                    ? QString(QLatin1Char(byte))
                    : QStringLiteral("\\%1").arg(value, 3, 8, QLatin1Char('0'));
            }
            script += QStringLiteral(" \"$(printf '%1')\"").arg(escaped);
        }
        return Run(QStringLiteral("/bin/sh"), { QStringLiteral("-c"), script, m_Program }, workingFolder, true);
    }

    Outcome Run(const QString& program, const QStringList& arguments, const QString& workingFolder, bool display)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (auto variable = m_Environment.constBegin(); variable != m_Environment.constEnd(); ++variable) {
            environment.insert(variable.key(), variable.value());
        }
        if (!display) {
            environment.remove(QStringLiteral("DISPLAY"));
            environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
            environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        }
        const QString home = m_Folder + QStringLiteral("/home");
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
        // A later start than the first, whose large window would cost every run's drawing several times over.
        const QString settings = home + QStringLiteral("/config/Velk Studio/Quenvar.conf");
        if (!QFileInfo::exists(settings) && QDir().mkpath(QFileInfo(settings).path())) {
            WriteFile(settings, "[General]\nnbLaunches=2\n");
        }
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(workingFolder.isEmpty() ? m_Folder + QStringLiteral("/work") : workingFolder);
        process.start(program, arguments);
        Outcome run;
        if (!process.waitForFinished(kRunMs)) {
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << "the program did not end: " << arguments.join(' ').toStdString();
            return run;
        }
        run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    QString ReadReport()
    {
        QFile file(m_Folder + QStringLiteral("/work/FunctionalTestsReport.xml"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Variables every start adds to the test's environment.
    QMap<QString, QString> m_Environment;
    QString m_Folder;
    QString m_Program;
};

TEST_F(CommandLineTest, TestModeWritesTheReportAndExitsWithTheFailuresCapped)
{
    const struct {
        const char* script;
        int status;
        const char* summary;
    } rows[] = {
        { "'2;0;<testcase name=\"a\"/>'", 0, "FUNCTIONAL TESTS RESULTS: 2 / 2 (# passed / # tests)" },
        { "'5;3;'", 3, "FUNCTIONAL TESTS RESULTS: 2 / 5 (# passed / # tests)" },
        { "'300;300;'", 255, "FUNCTIONAL TESTS RESULTS: 0 / 300 (# passed / # tests)" },
    };
    for (const auto& row : rows) {
        AddTestScript(QStringLiteral("case.js"), row.script);
        // A longer report of an earlier run must not leave its tail behind.
        WriteFile(m_Folder + QStringLiteral("/work/FunctionalTestsReport.xml"), QByteArray(20000, 'x'));
        const Outcome run = Start({ QStringLiteral("--runTests") });
        EXPECT_EQ(run.status, row.status) << row.script << "\n" << run.err.toStdString();
        const QStringList lines = run.out.split(QLatin1Char('\n'));
        const QString equals(80, QLatin1Char('='));
        const int mode = lines.indexOf(QStringLiteral("Functional Tests Mode"));
        const int summary
            = lines.indexOf(QStringLiteral("====================          ") + QLatin1String(row.summary));
        EXPECT_GE(mode, 0) << run.out.toStdString();
        ASSERT_GT(summary, 0) << run.out.toStdString();
        EXPECT_EQ(lines.value(summary - 1), equals);
        EXPECT_EQ(lines.value(summary + 1), equals);
        const QString report = ReadReport();
        EXPECT_TRUE(report.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")))
            << report.left(80).toStdString();
        EXPECT_TRUE(report.endsWith(QStringLiteral("</testsuites>\n")));
        EXPECT_FALSE(report.contains(QStringLiteral("xxx")));
    }
}

TEST_F(CommandLineTest, AnUnwritableReportEndsWithStatusOne)
{
    AddTestScript(QStringLiteral("case.js"), "'1;0;'");
    const QString locked = m_Folder + QStringLiteral("/work/FunctionalTestsReport.xml");
    ASSERT_TRUE(QDir().mkpath(locked)) << "a folder where the report would go";
    const Outcome run = Start({ QStringLiteral("--runTests") });
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.out.contains(QStringLiteral("ERROR: cannot generate functional tests report\n")));
    EXPECT_FALSE(run.out.contains(QStringLiteral("FUNCTIONAL TESTS RESULTS")));
}

TEST_F(CommandLineTest, OpenThenMergeThenImportEachOnceInThatOrder)
{
    // The scenes are made by the program itself: a test script saves one scene with NodeA, another with NodeB.
    const QString a = m_Folder + QStringLiteral("/a.qnvr");
    const QString b = m_Folder + QStringLiteral("/b.qnvr");
    AddTestScript(QStringLiteral("make.js"),
        QStringLiteral("var s = quenvar.getCurrentScene(); s.createNode('Transform', 'NodeA'); s.save('%1');"
                       "quenvar.createNewScene(); s = quenvar.getCurrentScene(); s.createNode('Transform', 'NodeB');"
                       "s.save('%2'); '1;0;'")
            .arg(QUrl::fromLocalFile(a).toString(), QUrl::fromLocalFile(b).toString())
            .toUtf8());
    ASSERT_EQ(Start({ QStringLiteral("--runTests") }).status, 0);
    ASSERT_TRUE(QFileInfo::exists(a) && QFileInfo::exists(b));
    QFile::remove(m_Folder + QStringLiteral("/FunctionalTests/make.js"));

    // Both nodes in the end means the merge went into the scene the open had replaced; the import of a file
    // that is no character is refused by the scene and the start-up goes on.
    AddTestScript(QStringLiteral("check.js"),
        "var s = quenvar.getCurrentScene();"
        "var a = s.getNodeByName('NodeA'), b = s.getNodeByName('NodeB');"
        "(a && b && a.exists() && b.exists()) ? '1;0;' : '1;1;'");
    const QStringList orders[] = {
        { "--open", a, "--merge", b, "--import", b, "--runTests" },
        { "--runTests", "--import", b, "--merge", b, "--open", a },
    };
    for (const QStringList& arguments : orders) {
        const Outcome run = Start(arguments);
        EXPECT_EQ(run.status, 0) << arguments.join(' ').toStdString() << "\n" << run.out.toStdString();
    }
}

// The program installs the FBX importer at start-up: a skinned character given with --import arrives whole.
TEST_F(CommandLineTest, ImportBringsASkinnedCharacterIn)
{
    const QString fbx = m_Folder + QStringLiteral("/Character.fbx");
    ASSERT_TRUE(ExportBinaryFbx(*MakeGeneratedCharacter(), fbx.toStdString()));
    AddTestScript(QStringLiteral("check.js"),
        "var s = quenvar.getCurrentScene();"
        "var hips = s.getJointByName('Hips'), head = s.getJointByName('Head');"
        "(hips && head && hips.exists() && head.exists()) ? '1;0;' : '1;1;'");
    const Outcome run = Start({ QStringLiteral("--import"), fbx, QStringLiteral("--runTests") });
    EXPECT_EQ(run.status, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("FUNCTIONAL TESTS RESULTS: 1 / 1"))) << run.out.toStdString();
}

// Motion capture given with --import comes in as a dropped motion file does, through the animation import, from a
// path relative to the folder the program was started in.
TEST_F(CommandLineTest, ImportOfAMotionFileBringsItsSkeletonIn)
{
    WriteFile(m_Folder + QStringLiteral("/work/take.bvh"),
        "HIERARCHY\nROOT Hips\n{\nOFFSET 0 0 0\nCHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation "
        "Yrotation\nJOINT Chest\n{\nOFFSET 0 10 0\nCHANNELS 3 Zrotation Xrotation Yrotation\nEnd Site\n{\nOFFSET "
        "0 10 0\n}\n}\n}\nMOTION\nFrames: 2\nFrame Time: 0.04\n0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 30 0\n");
    AddTestScript(QStringLiteral("check.js"),
        "var s = quenvar.getCurrentScene();"
        "var hips = s.getJointByName('Hips'), chest = s.getJointByName('Chest');"
        "(hips && chest && hips.exists() && chest.exists()) ? '1;0;' : '1;1;'");
    const Outcome run = Start({ QStringLiteral("--import"), QStringLiteral("take.bvh"), QStringLiteral("--runTests") });
    EXPECT_EQ(run.status, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("FUNCTIONAL TESTS RESULTS: 1 / 1"))) << run.out.toStdString();
    EXPECT_FALSE(run.out.contains(QStringLiteral("Unsupported file type."))) << run.out.toStdString();
}

// A character given with --import is found as the user named it: from the folder the program was started in,
// by the bytes the user typed when they are no UTF-8 text, and with TMPDIR naming a folder that is gone, where
// the model reader's private folder goes to /tmp instead.
TEST_F(CommandLineTest, ImportFindsTheFileTheUserNamed)
{
    AddTestScript(QStringLiteral("check.js"),
        "var s = quenvar.getCurrentScene();"
        "var hips = s.getJointByName('Hips'), head = s.getJointByName('Head');"
        "(hips && head && hips.exists() && head.exists()) ? '1;0;' : '1;1;'");
    const QString models = m_Folder + QStringLiteral("/work/models");
    ASSERT_TRUE(QDir().mkpath(models));
    const QByteArray latin1Name = QByteArray("Charact\xe9r.fbx");
    const QByteArray folderBytes = QFile::encodeName(models);
    ASSERT_TRUE(ExportBinaryFbx(*MakeGeneratedCharacter(), (folderBytes + "/" + latin1Name).toStdString()));
    ASSERT_TRUE(ExportBinaryFbx(*MakeGeneratedCharacter(), (folderBytes + "/Character.fbx").toStdString()));
    const auto expectImported = [](const Outcome& run) {
        EXPECT_EQ(run.status, 0) << run.out.toStdString() << run.err.toStdString();
        EXPECT_TRUE(run.out.contains(QStringLiteral("FUNCTIONAL TESTS RESULTS: 1 / 1"))) << run.out.toStdString();
    };
    {
        SCOPED_TRACE("relative to the current folder");
        expectImported(Start(
            { QStringLiteral("--import"), QStringLiteral("models/Character.fbx"), QStringLiteral("--runTests") }));
        expectImported(Start({ QStringLiteral("--import=Character.fbx"), QStringLiteral("--runTests") }, models));
    }
    {
        SCOPED_TRACE("a name of bytes that are no UTF-8");
        expectImported(StartWithBytes({ "--import", "models/" + latin1Name, "--runTests" }));
        expectImported(StartWithBytes({ "--import=" + latin1Name, "--runTests" }, models));
    }
    {
        SCOPED_TRACE("TMPDIR names a missing folder");
        m_Environment.insert(QStringLiteral("TMPDIR"), m_Folder + QStringLiteral("/gone"));
        expectImported(Start(
            { QStringLiteral("--import"), models + QStringLiteral("/Character.fbx"), QStringLiteral("--runTests") }));
    }
}

TEST_F(CommandLineTest, BadOptionsEndWithTheParsersMessage)
{
    const struct {
        QStringList arguments;
        const char* message;
    } rows[] = {
        { { "--frobnicate" }, "Unknown option 'frobnicate'." },
        { { "--open" }, "Missing value after '--open'." },
    };
    for (const auto& row : rows) {
        const Outcome run = Start(row.arguments);
        EXPECT_EQ(run.status, 1) << row.message;
        EXPECT_TRUE(run.err.contains(QString::fromLatin1(row.message))) << run.err.toStdString();
    }
}

// The list of options builds nothing of the program: no window is made, so none writes its place and size, and
// no log is opened; without a display it is printed all the same, and after Qt's own options too. A bad option
// beside it is still the parser's error.
TEST_F(CommandLineTest, HelpListsTheOptionsAndEndsWithoutAWindow)
{
    const QString settings = m_Folder + QStringLiteral("/home/config/Velk Studio/Quenvar.conf");
    const struct {
        const char* what;
        QStringList arguments;
        bool display;
    } rows[] = {
        { "on a display", { "--help" }, true },
        { "without a display", { "--help" }, false },
        { "after Qt's options", { "-style", "Fusion", "--help" }, true },
    };
    for (const auto& row : rows) {
        const Outcome run = Start(row.arguments, QString(), row.display);
        EXPECT_EQ(run.status, 0) << row.what << "\n" << run.err.toStdString();
        for (const char* option : { "--open <filename>", "--merge <filename>", "--import <filename>", "--runTests ",
                 "--runTestsInteractive", "--runScript <filename>", "--help" })
            EXPECT_TRUE(run.out.contains(QLatin1String(option))) << row.what << ": " << option;
        EXPECT_FALSE(run.err.contains(QStringLiteral("Unknown option"))) << row.what << "\n" << run.err.toStdString();
        QFile written(settings);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << row.what;
        EXPECT_EQ(written.readAll(), QByteArray("[General]\nnbLaunches=2\n")) << row.what;
        QDirIterator logs(m_Folder + QStringLiteral("/home"), { QStringLiteral("Quenvar.log.txt") }, QDir::Files,
            QDirIterator::Subdirectories);
        EXPECT_FALSE(logs.hasNext()) << row.what;
    }

    const Outcome bad = Start({ QStringLiteral("--help"), QStringLiteral("--frobnicate") });
    EXPECT_EQ(bad.status, 1);
    EXPECT_TRUE(bad.err.contains(QStringLiteral("Unknown option 'frobnicate'."))) << bad.err.toStdString();
}

TEST_F(CommandLineTest, ANonSceneFileToOpenIsRefusedAndStartUpGoesOn)
{
    AddTestScript(QStringLiteral("case.js"), "'1;0;'");
    WriteFile(m_Folder + QStringLiteral("/notes.txt"), "not a scene");
    const Outcome run
        = Start({ QStringLiteral("--open"), m_Folder + QStringLiteral("/notes.txt"), QStringLiteral("--runTests") });
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("FUNCTIONAL TESTS RESULTS: 1 / 1")));
}

TEST(ArgumentTrim, DropsOnlyATrailingDebuggerPair)
{
    const QString flag = QStringLiteral("-NSDocumentRevisionsDebugMode");
    const QString yes = QStringLiteral("YES");
    const QString program = QStringLiteral("quenvar");
    const QString open = QStringLiteral("--open");
    const struct {
        QStringList in;
        QStringList out;
    } rows[] = {
        { { program, flag, yes }, { program } },
        { { program, open, QStringLiteral("a.qnvr"), flag, yes }, { program, open, QStringLiteral("a.qnvr") } },
        { { program, flag, yes, open, QStringLiteral("a.qnvr") },
            { program, flag, yes, open, QStringLiteral("a.qnvr") } },
        { { flag, yes }, { flag, yes } },
        { { program, flag, QStringLiteral("NO") }, { program, flag, QStringLiteral("NO") } },
        { { program, yes, flag }, { program, yes, flag } },
    };
    for (const auto& row : rows) {
        EXPECT_EQ(app::TrimArguments(row.in), row.out) << row.in.join(' ').toStdString();
    }
}

TEST(TestModeStatus, KeepsEightBitsFromWrappingToSuccess)
{
    const struct {
        int failures;
        int status;
    } rows[] = { { 0, 0 }, { 3, 3 }, { 255, 255 }, { 256, 255 }, { 300, 255 }, { 9999, 255 } };
    for (const auto& row : rows) {
        EXPECT_EQ(app::TestModeStatus(row.failures), row.status) << row.failures;
    }
}

} // namespace

} // namespace velk::test
