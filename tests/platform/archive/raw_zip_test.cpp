// Whole-member deflate and inflate: what other ZIP writers make reads back,
// and what we write reads in libzip, Python's zipfile and Info-ZIP's unzip.
#include "platform/archive/raw_zip.h"
#include "platform/archive/zip_archive.h"

#include "archive_test_support.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <fcntl.h>
#include <map>
#include <unistd.h>

namespace {

const QString kInterop = QStringLiteral(TOLVARA_FIXTURES) + "/archive/interop/";

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Every member inflated by the raw reader into folder: name -> bytes.
std::map<QString, QByteArray> inflateAll(const QString &archivePath, const QString &folder)
{
    std::map<QString, QByteArray> out;
    archive::MappedFile mapped;
    QString error;
    EXPECT_TRUE(mapped.open(archivePath, error)) << error.toStdString();
    std::vector<archive::RawMember> members;
    EXPECT_TRUE(archive::listRawMembers(mapped, members));
    for (const archive::RawMember &m : members) {
        const QString path = folder + "/" + QString::fromUtf8(m.name);
        bool damaged = false;
        EXPECT_TRUE(archive::inflateMemberToFile(mapped, m, path.toUtf8(), error, damaged))
            << m.name.toStdString() << ": " << error.toStdString();
        out[QString::fromUtf8(m.name)] = readAll(path);
        QFile::remove(path);
    }
    return out;
}

// Runs a program; its exit code and what it printed.
std::pair<int, QString> run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(30000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
}

class RawZipTest : public ArchiveFolderTest
{
};

} // namespace

// Made by make_interop.py: Python's zipfile stored and deflated, with and
// without ZIP64 extras, and Info-ZIP's zip with full ZIP64 records.
TEST_F(RawZipTest, ReadsWhatOtherWritersWrite)
{
    QByteArray table;
    for (int i = 0; i < 3000; ++i)
        table.append(static_cast<char>(i * 7 % 251));
    for (const char *name : {"python_stored.kprj", "python_deflated.kprj", "python_zip64_stored.kprj",
                             "python_zip64_deflated.kprj", "infozip_zip64_deflated.kprj"}) {
        SCOPED_TRACE(name);
        const auto members = inflateAll(kInterop + name, out);
        ASSERT_EQ(members.size(), 2u);
        EXPECT_EQ(members.at("NtrProj.dbf"), table);
        EXPECT_EQ(members.at("NtrProj.str"), "1111111\r\nAGE\r\n");
    }
}

TEST_F(RawZipTest, WhatWeWriteEveryReaderReads)
{
    const QString python = QStandardPaths::findExecutable("python3");
    const QString unzip = QStandardPaths::findExecutable("unzip");
    ASSERT_FALSE(python.isEmpty());
    ASSERT_FALSE(unzip.isEmpty()) << "unzip is installed by scripts/setup";

    // Text that deflates, bytes that do not (stored blocks), and an empty file.
    QByteArray text, noise;
    for (int i = 0; i < 20000; ++i)
        text += "case " + QByteArray::number(i % 977) + " agrees\r\n";
    std::uint32_t state = 7;
    for (int i = 0; i < 20000; ++i) {
        state = state * 1664525u + 1013904223u;
        noise.append(static_cast<char>(state >> 24));
    }
    const std::map<QString, QByteArray> files = {
        {"NtrProj.dbf", text}, {"NtrProj.fpt", noise}, {"NtrProj.str", QByteArray()}};
    QList<archive::PackedFile> packed;
    for (const auto &[name, bytes] : files) {
        writeBytes(dir.filePath(name), bytes);
        packed.append({name, dir.filePath(name)});
    }

    for (bool zip64 : {false, true}) {
        SCOPED_TRACE(zip64 ? "ZIP64" : "plain");
        const QString path = dir.filePath(zip64 ? "zip64.kprj" : "plain.kprj");
        const int fd = ::open(path.toUtf8().constData(), O_RDWR | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        std::vector<archive::WrittenMember> written;
        QString error;
        ASSERT_TRUE(archive::writeDeflatedArchive(fd, path, packed, 1, written, error, {}, zip64)) << error.toStdString();
        ::close(fd);
        ASSERT_EQ(written.size(), 3u);
        EXPECT_LT(QFileInfo(path).size(), text.size() / 4 + noise.size() + 400);  // the text was deflated

        EXPECT_EQ(inflateAll(path, out), files);
        for (const auto &[name, bytes] : files) {
            QByteArray data;
            EXPECT_TRUE(archive::readMember(path, name, {}, data, error)) << error.toStdString();
            EXPECT_EQ(data, bytes) << name.toStdString();
        }
        // Python checks every CRC (testzip) and gives back the sizes.
        const auto [pyCode, pyOut] =
            run(python, {"-c",
                         "import sys, zipfile\n"
                         "z = zipfile.ZipFile(sys.argv[1])\n"
                         "assert z.testzip() is None\n"
                         "print(' '.join(f'{i.filename}={len(z.read(i))}' for i in z.infolist()))",
                         path});
        EXPECT_EQ(pyCode, 0) << pyOut.toStdString();
        EXPECT_EQ(pyOut.trimmed(), QString("NtrProj.dbf=%1 NtrProj.fpt=20000 NtrProj.str=0").arg(text.size()));
        const auto [unzipCode, unzipOut] = run(unzip, {"-t", "-qq", path});
        EXPECT_EQ(unzipCode, 0) << unzipOut.toStdString();
    }
}
