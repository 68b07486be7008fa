/*
 * Runs the loader's version checks on sample versions, expecting 0 from each call, and judges the
 * file check's warnings by the text each call adds to the log file.
 */
#include "importexport/versions/LoaderQNVRVersions.h"

#include "command/logger/Logger.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>

#include <string>

namespace velk::importexport::test {
namespace {

std::string LogText()
{
    QFile file(command::gLogger.GetLogFilePath());
    // A log that cannot be opened reads as empty, so its length counts as 0.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).toStdString() : std::string();
}

TEST(LoaderQNVRTest, VersionChecksNeverRefuseAndWarnAsTheyShould)
{
    command::gLogger.SetLogFolder(QString::fromStdString(velk::test::MakeTempDir("loaderlog")));
    command::gLogger.Initialize();
    EXPECT_EQ(LoaderQNVR::CheckSoftwareVersion(4.5, 5.0), 0);
    EXPECT_EQ(LoaderQNVR::CheckSoftwareVersion(0.0, 5.0), 0);

    struct Case {
        int version;
        int minor;
        int stage;
        const char* message; // nullptr: nothing may be written
    };
    // The two rows for version 1 differ only in stage: 0 must stay silent, 1 must warn.
    const Case cases[] = {
        { 2, 0, 0, nullptr },
        { 2, 0, 1, nullptr },
        { 1, 0, 0, nullptr },
        { 3, 4, 0, "File version 3.4 Software version is too old, please update." },
        { 1, 0, 1, "File version 1 is out of date with current file versioning (2). Please save your file again." },
    };
    for (const Case& entry : cases) {
        // Version 1 at stage 1 traces as 11; the minor number is left out.
        SCOPED_TRACE(entry.version * 10 + entry.stage);
        const size_t before = LogText().size();
        EXPECT_EQ(LoaderQNVR::CheckFileVersion(entry.version, entry.minor, entry.stage), 0);
        // Cutting at the earlier length keeps previous cases' messages out; substr throws if the
        // log has shrunk.
        const std::string written = LogText().substr(before);
        if (entry.message == nullptr) {
            EXPECT_EQ(written, "");
        } else {
            EXPECT_NE(written.find(entry.message), std::string::npos) << written;
        }
    }
    command::gLogger.Close();
}

} // namespace
} // namespace velk::importexport::test
