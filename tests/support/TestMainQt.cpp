#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#ifdef VELK_TEST_GUI
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv)
{
    velk::test::IsolateUserFolders();
    ::testing::InitGoogleTest(&argc, argv);
    TestApplication app(argc, argv);
    TestApplication::setOrganizationName("Velk Studio");
    TestApplication::setApplicationName("Quenvar");
    return RUN_ALL_TESTS();
}
