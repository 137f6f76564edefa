#pragma once
// Shared by the archive tests: a temporary folder with an empty "out" folder
// to extract into, and the names a folder holds.
#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Names in a folder, hidden ones included, so a left-over temporary file shows.
inline QStringList folderEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

class ArchiveFolderTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString out = dir.filePath("out");
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(out)); }
};
