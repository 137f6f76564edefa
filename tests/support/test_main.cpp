// Test entry point shared by every Qt-linked test binary.
// gtest_discover_tests runs the binaries at build time with no display, so the
// offscreen platform is chosen here unless the caller asked for another one.
// Nothing here may touch the real home folder: tests that need folders use
// ScopedTempHome.
#include <QApplication>
#include <QLocale>
#include <gtest/gtest.h>
#include <clocale>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    // Numbers in expected texts are written with "." and ",".
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(QLocale::c());
    return RUN_ALL_TESTS();
}
