/*
 * Checks the settings file that lies beside a data table as a .wpj of the same base name.
 * EnsureProjectIni writes the defaults, taking the public file name from the global
 * ProjectFileName, while the reading calls find their file through DataFileName, so each test sets
 * these globals first.
 */
#include "data/project_settings.h"

#include "core/file_helpers.h"
#include "data_test_support.h"
#include "platform/ini_file.h"

namespace {

class ProjectSettingsTest : public DataModelTest
{
};

TEST_F(ProjectSettingsTest, DefaultFileIsWrittenOnlyWhenMissingAndOnlyForDbfNames)
{
    ProjectFileName = "/home/u/Survey.kprj";
    EXPECT_TRUE(EnsureProjectIni(folder + "NtrProj.DBF"));
    EXPECT_EQ(readFile(folder + "NtrProj.wpj"),
              kBom + QByteArray("[DATA]\r\nSingle=0\r\n\r\n[OPTIONS]\r\nDescription=Case #{CASENUM}\r\n"
                                "Case Panel=33\r\nVariable Panel=33\r\nPublic File Name=/home/u/Survey.kprj\r\n"));
    writeFile(folder + "NtrProj.wpj", "mine");
    EXPECT_FALSE(EnsureProjectIni(folder + "NtrProj.DBF"));
    EXPECT_EQ(readFile(folder + "NtrProj.wpj"), "mine");

    // An existing file counts in any spelling: OLD.WPJ serves OLD.dbf, and no second file appears
    // on a case-sensitive disk.
    writeFile(folder + "OLD.WPJ", "theirs");
    EXPECT_FALSE(EnsureProjectIni(folder + "OLD.dbf"));
    EXPECT_EQ(filesIn(folder), QStringList({"NtrProj.wpj", "OLD.WPJ"}));
    EXPECT_FALSE(EnsureProjectIni(folder + "table.xyz"));
    EXPECT_FALSE(QFileInfo::exists(folder + "table.wpj"));
}

TEST_F(ProjectSettingsTest, RoundTripsNonAsciiInBothModes)
{
    ProjectFileName = QString::fromUtf8("/d/Δεδομένα 数据 😀.kprj");
    EnsureProjectIni(folder + "a.dbf");
    DataFileName = folder + "a.dbf";
    EXPECT_EQ(ReadProjectSetting("OPTIONS", "Public File Name"), ProjectFileName);

    LegacyAnsiMode = true;
    ProjectFileName = QString::fromUtf8("/d/é†Ω.kpj");
    EnsureProjectIni(folder + "b.dbf");
    // The last 22 bytes: 13 up to the second slash, three for the converted letters, four for .kpj
    // and two for the line end.
    EXPECT_EQ(readFile(folder + "b.wpj").right(22), QByteArray("File Name=/d/\xE9\x86?.kpj\r\n"));
    DataFileName = folder + "b.dbf";
    EXPECT_EQ(ReadProjectSetting("OPTIONS", "Public File Name"), QString::fromUtf8("/d/é†?.kpj"));
}

TEST_F(ProjectSettingsTest, SupModifiedFlag)
{
    DataFileName = folder + "NtrProj.dbf";
    EXPECT_FALSE(IsSupModified());
    // A missing file counted as not modified. Clearing writes F into the file found, whatever its
    // spelling, and keeps the line.
    writeFile(folder + "NTRPROJ.WPJ", "[OPTIONS]\r\nSUP Modified=T\r\n");
    EXPECT_TRUE(IsSupModified());
    ClearSupModified(DataFileName);
    EXPECT_FALSE(IsSupModified());
    EXPECT_EQ(readFile(folder + "NTRPROJ.WPJ"), "[OPTIONS]\r\nSUP Modified=F\r\n");
}

} // namespace
