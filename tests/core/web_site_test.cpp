// The web-site address (setting, info.lnk, only http and https) and the
// program's own update source.
#include "core/settings_text.h"
#include "core/startup_state.h"
#include "core/web_site.h"
#include "started_state_fixture.h"

#include <QFile>

namespace {

// Goes straight to the composing function, with no settings file or info.lnk involved.
TEST(WebSiteAddress, ComposedFromSettingAndInfoLinkOnlyForHttp)
{
    const struct
    {
        const char *site, *info, *expected;
    } cases[] = {
        {"https://kernwick.example/", "tolvara?ref=2", "https://kernwick.example/tolvara?ref=2"},
        {"http://kernwick.example", "", "http://kernwick.example"},
        {"", "https://elsewhere.example/", ""},
        {"file:///etc/", "passwd", ""},
        {"javascript:alert(1)", "", ""},
        {"kernwick.example", "", ""},
        {"https://kernwick.example/", " x", "https://kernwick.example/x"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ComposeWebSiteAddress(c.site, c.info).toString(), c.expected) << c.site << " + " << c.info;
}

class WebSiteTest : public StartedStateTest
{
protected:
    void TearDown() override
    {
        // The opener is global and the test's lambda holds a reference to a local list, so it must
        // not outlive the test.
        WebSiteOpener = nullptr;
        StartedStateTest::TearDown();
    }
};

TEST_F(WebSiteTest, OpenedFromTheSettingsFileAndInfoLnk)
{
    QList<QUrl> opened;
    WebSiteOpener = [&opened](const QUrl &url) {
        opened << url;
        return true;
    };
    EXPECT_FALSE(OpenWebSite());  // no site set: nothing opens
    IniWriteText(*MainIni, "OPTIONS", "WebSite", "https://kernwick.example/");
    QFile info(ExeFolder + "info.lnk");
    ASSERT_TRUE(info.open(QIODevice::WriteOnly));
    info.write("download\r\nsecond line\r\n");
    // Closing writes out the buffered text before OpenWebSite reads the file.
    info.close();
    EXPECT_TRUE(OpenWebSite());
    // A single entry also shows that the call without a site never reached the opener.
    EXPECT_EQ(opened, QList<QUrl>{QUrl("https://kernwick.example/download")});
}

TEST(WebUpdateSource, ThePackagedProgramDownloadsNothing)
{
    QStringList reports;
    WebUpdateEvents events;
    events.status = [&reports](const QString &text, int kind) { reports << QString::number(kind) + ":" + text; };
    events.fileProgress = [&reports](const QString &f, qint64, qint64) { reports << "file:" + f; };
    PackageManagedUpdateSource().run(events);
    // The kind and the text are checked in one entry; any file progress would add a "file:" entry
    // and fail the comparison.
    EXPECT_EQ(reports, QStringList{"2:This copy of Tolvara is updated through its installation package"});
}

} // namespace
