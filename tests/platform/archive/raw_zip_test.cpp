// Whole-member deflate and inflate: what other ZIP writers make reads back,
// and what we write reads in libzip, Python's zipfile and Info-ZIP's unzip.
#include "platform/archive/raw_zip.h"
#include "platform/archive/zip_archive.h"

#include "archive_test_support.h"

#include <QFile>
#include <QFileInfo>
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

// A member of several MiB each way (packed by Python's zipfile, which also
// gives the CRC and the sizes) inflates piece by piece to the same bytes; the
// same stream described with a size, CRC or length it does not have is
// refused as damaged, and never written past the size it declares.
TEST_F(RawZipTest, LargeMembersInflateInPiecesAndLiesAreRefused)
{
    const QString python = QStandardPaths::findExecutable("python3");
    ASSERT_FALSE(python.isEmpty());
    // Numbers as text: deflates to about half, so the stream spans pieces too.
    QByteArray table;
    std::uint32_t state = 11;
    while (table.size() < 6 * 1024 * 1024 + 123) {
        state = state * 1664525u + 1013904223u;
        table += QByteArray::number(state >> 8) + (state & 0x100 ? "," : "\r\n");
    }
    writeBytes(dir.filePath("table.bin"), table);
    const QString path = dir.filePath("large.kprj");
    const auto [code, output] = run(python, {"-c",
                                             "import sys, zipfile\n"
                                             "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                                             "    z.write(sys.argv[2], 'NtrProj.dbf')\n",
                                             path, dir.filePath("table.bin")});
    ASSERT_EQ(code, 0) << output.toStdString();

    archive::MappedFile mapped;
    QString error;
    ASSERT_TRUE(mapped.open(path, error)) << error.toStdString();
    std::vector<archive::RawMember> members;
    ASSERT_TRUE(archive::listRawMembers(mapped, members));
    ASSERT_EQ(members.size(), 1u);
    const archive::RawMember member = members[0];
    ASSERT_EQ(member.method, 8);
    ASSERT_GT(member.compressedSize, 2u * 1024 * 1024);

    bool damaged = true;
    const QString whole = dir.filePath("whole.dbf");
    ASSERT_TRUE(archive::inflateMemberToFile(mapped, member, whole.toUtf8(), error, damaged)) << error.toStdString();
    EXPECT_EQ(readAll(whole), table);

    const struct
    {
        const char *what;
        std::uint64_t size;
        std::uint32_t crc;
        std::uint64_t compressed;
    } lies[] = {
        {"declared one byte short", member.size - 1, member.crc, member.compressedSize},
        {"declared a third of its size", member.size / 3, member.crc, member.compressedSize},
        {"declared one byte long", member.size + 1, member.crc, member.compressedSize},
        {"another CRC", member.size, member.crc ^ 0x80000000u, member.compressedSize},
        {"stream cut in the middle", member.size, member.crc, member.compressedSize / 2},
        {"stream cut by a byte", member.size, member.crc, member.compressedSize - 1},
    };
    int n = 0;
    for (const auto &lie : lies) {
        SCOPED_TRACE(lie.what);
        archive::RawMember m = member;
        m.size = lie.size;
        m.crc = lie.crc;
        m.compressedSize = lie.compressed;
        const QString target = dir.filePath(QString("lie%1.dbf").arg(++n));
        damaged = false;
        error.clear();
        EXPECT_FALSE(archive::inflateMemberToFile(mapped, m, target.toUtf8(), error, damaged));
        EXPECT_TRUE(damaged) << error.toStdString();
        EXPECT_LE(QFileInfo(target).size(), static_cast<qint64>(lie.size));
    }
}
