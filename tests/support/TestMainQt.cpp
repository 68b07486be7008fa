#include "support/TestEnvironment.h"

#include "common/PlatformLibraries.h"

#include <gtest/gtest.h>

#ifdef VELK_TEST_GUI
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

namespace {

QtMessageHandler gPreviousHandler = nullptr;

// A fatal Qt error aborts without the exit handlers: the process's folders go first.
void RemoveFoldersOnFatal(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg)
        velk::test::RemoveUserFolders();
    gPreviousHandler(type, context, message);
}

} // namespace

int main(int argc, char** argv)
{
    velk::test::IsolateUserFolders();
    ::testing::InitGoogleTest(&argc, argv);
    // CTest lists the suites wherever it runs, with or without a display: a listing needs no application.
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    gPreviousHandler = qInstallMessageHandler(RemoveFoldersOnFatal);
    TestApplication app(argc, argv);
    TestApplication::setOrganizationName("Velk Studio");
    TestApplication::setApplicationName("Quenvar");
    const int status = RUN_ALL_TESTS();
#if defined(__SANITIZE_ADDRESS__)
    // Before the application object closes the X connection, which unloads the GL driver.
    velk::common::KeepPlatformLibrariesLoaded();
#endif
    return status;
}
