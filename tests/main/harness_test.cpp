/*
 * Checks that ScopedTempHome redirects the home and settings folders while it lives, and that
 * leaving the inner block restores HOME.
 */
#include "temp_home.h"

#include <QDir>
#include <gtest/gtest.h>

TEST(Harness, TempHomeRedirectsAndRestoresTheUserFolders)
{
    const QByteArray oldHome = qgetenv("HOME");
    {
        ScopedTempHome home;
        EXPECT_EQ(qgetenv("XDG_CONFIG_HOME"), (home.root() + "config").toUtf8());
        EXPECT_TRUE(QDir(home.dataHome()).exists());
        EXPECT_NE(qgetenv("HOME"), oldHome);
        EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), "offscreen");
    }
    EXPECT_EQ(qgetenv("HOME"), oldHome);
}
