#pragma once
// Whole-member deflate and inflate for large archive members: a member is
// compressed with libdeflate straight from its mapped file into the mapped
// archive, and inflated with zlib from the mapped archive into a file of the
// size the archive declares, written in pieces of 1 MiB. Nothing of a member
// is held on the heap beyond one such piece, and no member can come out
// larger than it says it is.
//
// The archives are ordinary ZIP files (deflate or stored members, ZIP64
// records when a size or an offset needs them) that any ZIP reader reads.
// Encrypted members and archives this reader does not lay out itself (data
// put in front of the archive, a directory spread over disks) are left to
// libzip: listRawMembers() then says no.
#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace archive {

// A file mapped read-only; an empty file maps to nothing.
class MappedFile
{
public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile &) = delete;
    MappedFile &operator=(const MappedFile &) = delete;

    // False with the system's reason.
    bool open(const QString &path, QString &error);
    const unsigned char *data() const { return m_data; }
    std::size_t size() const { return m_size; }

private:
    unsigned char *m_data = nullptr;
    std::size_t m_size = 0;
};

// The CRC-32 of ZIP archives.
std::uint32_t crc32Of(const unsigned char *data, std::size_t size);

// One member as the central directory describes it, with where its data
// starts (after its local header).
struct RawMember
{
    QByteArray name;  // as stored
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t size = 0;
    std::uint64_t dataOffset = 0;
    bool encrypted() const { return flags & 1; }
};

// The members of a mapped archive in the order of its central directory.
// False when the archive is not laid out as this reader expects (the caller
// then reads it through libzip).
bool listRawMembers(const MappedFile &archive, std::vector<RawMember> &members);

// Writes a member (deflated or stored, not encrypted) into the new file
// `path` (created exclusively, never through a link) of exactly its declared
// size, and checks its CRC. Decompression that would go past the declared
// size stops at once. False with the reason; `damaged` tells a member that
// is not what it declares from a failure of the disk (the partial file is
// then for the caller to remove).
bool inflateMemberToFile(const MappedFile &archive, const RawMember &member, const QByteArray &path,
                         QString &reason, bool &damaged);

// A file packed into an archive and what was written for it.
struct PackedFile
{
    QString name;  // in the archive
    QString path;  // on disk
};
struct WrittenMember
{
    QString name;
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
};

// Receives the share of bytes packed, 0 to 1.
using PackProgress = std::function<void(double done)>;

// Writes the files into the empty file open on fd, each deflated at
// `level`, with ZIP64 records where
// a size or an offset needs them or everywhere with forceZip64. False with
// the reason; what was written is then for the caller to remove. `written`
// gets each member's size and CRC.
bool writeDeflatedArchive(int fd, const QString &archivePath, const QList<PackedFile> &files, int level,
                          std::vector<WrittenMember> &written, QString &error, const PackProgress &progress = {},
                          bool forceZip64 = false);

} // namespace archive
