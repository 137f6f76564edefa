// Test entry point shared by every Qt-linked test binary, built with the
// application object its library can have: QCoreApplication below the
// windows, QGuiApplication where fonts and images are used, QApplication
// for the windows (TOLVARA_TEST_APP_Core, _Gui or _Widgets).
// gtest_discover_tests runs the binaries at build time with no display, so
// the offscreen platform is chosen here unless the caller asked for another
// one. Nothing here may touch the real home folder: tests that need folders
// use ScopedTempHome.
#if defined(TOLVARA_TEST_APP_Widgets)
#include <QApplication>
using TestApplication = QApplication;
#elif defined(TOLVARA_TEST_APP_Gui)
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif
#include <QLocale>
#include <gtest/gtest.h>
#include <clocale>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    TestApplication app(argc, argv);
    // Numbers in expected texts are written with "." and ",".
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(QLocale::c());
    return RUN_ALL_TESTS();
}
