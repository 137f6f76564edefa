/*
 * Reads and writes ZIP archives at byte level, with ZIP64 where a size, offset or count outgrows
 * its field. For reading, a MappedFile is opened first, listRawMembers checks its directory and
 * fills the members, and inflateMemberToFile then unpacks one of them, relying on the bounds
 * checked while listing. For writing, writeDeflatedArchive compresses each file straight into a
 * mapping of the archive, collects the central directory in memory and appends it at the end.
 * Failures come back as false, in most functions with a reason text.
 */
#include "platform/archive/raw_zip.h"

#include "platform/archive/zip_support.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace archive {

namespace {

// Each signature is compared as a little-endian number: 0x04034b50 lies in the file as the bytes
// 50 4B 03 04, which begin with "PK".
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
// A 32-bit field with this value says that the real one is in the ZIP64 data, so it is also the
// first value that a plain field cannot hold.
constexpr std::uint32_t k32 = 0xFFFFFFFFu;

// Built from single bytes, so it works at odd addresses and on any byte order: 34 12 gives 0x1234.
std::uint16_t le16(const unsigned char *p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t le32(const unsigned char *p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8)
           | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint64_t le64(const unsigned char *p)
{
    return le32(p) | (static_cast<std::uint64_t>(le32(p + 4)) << 32);
}

// Low byte first, the counterpart of le16; put32 and put64 build on it and keep the same order.
void put16(std::string &out, std::uint16_t v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}
void put32(std::string &out, std::uint32_t v)
{
    put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    put16(out, static_cast<std::uint16_t>(v >> 16));
}
void put64(std::string &out, std::uint64_t v)
{
    put32(out, static_cast<std::uint32_t>(v & k32));
    put32(out, static_cast<std::uint32_t>(v >> 32));
}

// A bounds-checked view of the mapped archive.
struct View
{
    const unsigned char *data;
    std::uint64_t size;
    // The subtraction cannot wrap because the offset is tested first, whereas offset + length
    // could. With size 100 and offset 90, length 10 passes and 11 does not.
    bool has(std::uint64_t offset, std::uint64_t length) const
    {
        return offset <= size && length <= size - offset;
    }
};

// Values the ZIP64 extra field of a central entry holds for the fields
// that are all ones.
bool readZip64Extra(const unsigned char *extra, std::uint16_t length, bool wantSize, bool wantCompressed,
                    bool wantOffset, RawMember &m, std::uint64_t &offset)
{
    std::size_t at = 0;
    // The extra field is a chain of blocks, each with a 2-byte id, a 2-byte length and its data.
    // Blocks with other ids are stepped over.
    while (at + 4 <= length) {
        const std::uint16_t id = le16(extra + at);
        const std::uint16_t n = le16(extra + at + 2);
        // A block that claims to run past the extra field makes the entry invalid.
        if (at + 4 + n > length)
            return false;
        if (id == 0x0001) {
            const unsigned char *p = extra + at + 4;
            // The block holds just the values whose plain fields are all ones, in the fixed order
            // size, compressed size, offset. If size and offset are wanted, 16 bytes are needed
            // and the offset is at byte 8.
            std::size_t need = 8 * (std::size_t(wantSize) + std::size_t(wantCompressed) + std::size_t(wantOffset));
            if (n < need)
                return false;
            if (wantSize) {
                m.size = le64(p);
                p += 8;
            }
            if (wantCompressed) {
                m.compressedSize = le64(p);
                p += 8;
            }
            if (wantOffset)
                offset = le64(p);
            return true;
        }
        at += 4 + std::size_t(n);
    }
    // Without a ZIP64 block the entry is good only if no field referred to one.
    return !(wantSize || wantCompressed || wantOffset);
}

// mmap accepts only file offsets that are multiples of the page size. With pages of 4096 bytes,
// 5000 becomes 4096.
std::uint64_t roundDownToPage(std::uint64_t offset)
{
    const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    return offset / page * page;
}

// A writable shared mapping of part of a file, unmapped at the end.
struct WritableMap
{
    unsigned char *base = nullptr;
    std::size_t length = 0;
    unsigned char *at = nullptr;  // the offset asked for
    // Maps from the page boundary below the offset and points "at" to the offset itself. For
    // offset 5000, size 100 and 4096-byte pages, the mapping starts at 4096, is 1004 bytes long,
    // and "at" is base + 904.
    bool map(int fd, std::uint64_t offset, std::uint64_t size)
    {
        const std::uint64_t start = roundDownToPage(offset);
        length = static_cast<std::size_t>(offset - start + size);
        // mmap refuses a length of zero; base stays null, so the destructor has nothing to unmap.
        if (length == 0)
            return true;
        void *p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, static_cast<off_t>(start));
        if (p == MAP_FAILED) {
            length = 0;
            return false;
        }
        base = static_cast<unsigned char *>(p);
        at = base + (offset - start);
        return true;
    }
    ~WritableMap()
    {
        if (base)
            ::munmap(base, length);
    }
};

// Reserves the blocks of a range before it is written through a mapping:
// a full disk then fails here, not as a signal in the middle of a copy.
bool reserve(int fd, std::uint64_t offset, std::uint64_t length, QString &reason)
{
    if (length == 0)
        return true;
    // The error is the return value here, not errno. The call also extends the file to cover the
    // range, which a mapping needs: touching pages past the end of the file raises a signal.
    const int rc = ::posix_fallocate(fd, static_cast<off_t>(offset), static_cast<off_t>(length));
    if (rc != 0) {
        reason = systemError(rc);
        return false;
    }
    return true;
}

// Lets unique_ptr release the compressor on each way out of the writer.
struct CompressorFree
{
    void operator()(libdeflate_compressor *c) const { libdeflate_free_compressor(c); }
};

// What is read or written at a time when a member is inflated or copied.
constexpr std::size_t kPiece = std::size_t(1) << 20;

// A raw deflate stream being inflated with zlib, which inflates piece by
// piece (libdeflate only into one buffer of the whole output).
struct Inflater
{
    z_stream s{};
    bool ready = false;
    // Negative window bits select raw deflate without a zlib header or checksum, which is how ZIP
    // stores it. The result is kept so that only a stream that was set up is ended.
    Inflater() { ready = ::inflateInit2(&s, -MAX_WBITS) == Z_OK; }
    ~Inflater()
    {
        if (ready)
            ::inflateEnd(&s);
    }
    // A copy would end the same zlib state a second time.
    Inflater(const Inflater &) = delete;
    Inflater &operator=(const Inflater &) = delete;
};

// Writes all of the bytes at the offset; false with the system's reason.
bool writeAt(int fd, const unsigned char *bytes, std::size_t n, std::uint64_t offset, QString &reason)
{
    // pwrite may take fewer bytes than given, so the loop goes on with the rest, and it repeats a
    // call that a signal interrupted.
    while (n > 0) {
        const ssize_t done = ::pwrite(fd, bytes, n, static_cast<off_t>(offset));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            // A return of 0 sets no errno, so it is reported as a full disk.
            reason = systemError(done < 0 ? errno : ENOSPC);
            return false;
        }
        bytes += done;
        n -= static_cast<std::size_t>(done);
        offset += static_cast<std::uint64_t>(done);
    }
    return true;
}

// Packs local time into the two 16-bit DOS fields. Seconds are kept in steps of two: 13:45:30
// gives 13 << 11 | 45 << 5 | 15 = 28079.
void dosTime(std::time_t when, std::uint16_t &time, std::uint16_t &date)
{
    struct tm tm;
    ::localtime_r(&when, &tm);
    // tm_year counts from 1900 and the DOS year from 1980, so an earlier year would turn negative;
    // it is replaced by the first date the field can hold.
    if (tm.tm_year < 80) {
        time = 0;
        date = (1 << 5) | 1;  // 1980-01-01
        return;
    }
    time = static_cast<std::uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
    date = static_cast<std::uint16_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
}

} // namespace

MappedFile::~MappedFile()
{
    if (m_data)
        ::munmap(m_data, m_size);
}

// Maps the whole file for reading. The descriptor is closed at the end because a mapping outlives
// it.
bool MappedFile::open(const QString &path, QString &error)
{
    const int fd = ::open(path.toUtf8().constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = systemError(errno);
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        // errno is read before close, which could change it.
        error = systemError(errno);
        ::close(fd);
        return false;
    }
    m_size = static_cast<std::size_t>(st.st_size);
    // An empty file cannot be mapped, so it opens successfully with size 0 and no mapping made.
    if (m_size > 0) {
        void *p = ::mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (p == MAP_FAILED) {
            error = systemError(errno);
            ::close(fd);
            // Without a mapping the size must not promise bytes that cannot be read.
            m_size = 0;
            return false;
        }
        m_data = static_cast<unsigned char *>(p);
        ::madvise(m_data, m_size, MADV_SEQUENTIAL);
    }
    ::close(fd);
    return true;
}

// Takes the buffer in one call from start value 0. Carrying the value from piece to piece, as the
// inflating code does, gives the same sum.
std::uint32_t crc32Of(const unsigned char *data, std::size_t size)
{
    return libdeflate_crc32(0, data, size);
}

// Lists the members from the central directory and returns false at the first thing that does not
// fit. The list may then hold the entries read before it, so it is complete only on true.
bool listRawMembers(const MappedFile &archive, std::vector<RawMember> &members)
{
    members.clear();
    const View v{archive.data(), archive.size()};
    // 22 bytes is the end record without a comment, hence the smallest archive.
    if (v.size < 22)
        return false;
    // The end record: the last signature whose comment reaches the end.
    std::uint64_t end = v.size - 22;
    // The comment length has 16 bits, so the record starts at most 22 + 65535 bytes before the
    // end. In a file of 100000 bytes the search goes from 99978 down to 34443.
    const std::uint64_t lowest = v.size > 22 + 0xFFFF ? v.size - 22 - 0xFFFF : 0;
    for (;;) {
        // Signature bytes may also turn up inside a comment; requiring the comment to end exactly
        // at the end of the file sorts out such chance matches.
        if (le32(v.data + end) == kEndSignature && end + 22 + le16(v.data + end + 20) == v.size)
            break;
        if (end == lowest)
            return false;
        --end;
    }
    const unsigned char *e = v.data + end;
    if (le16(e + 4) != 0 || le16(e + 6) != 0)
        return false;  // spread over disks
    std::uint64_t count = le16(e + 10);
    std::uint64_t directorySize = le32(e + 12);
    std::uint64_t directoryOffset = le32(e + 16);
    // The ZIP64 locator is 20 bytes long and lies directly before the end record. When it is
    // there, all three values come from the ZIP64 record, even if the plain fields could hold
    // them.
    if (end >= 20 && le32(v.data + end - 20) == kZip64LocatorSignature) {
        const std::uint64_t at = le64(v.data + end - 20 + 8);
        // 56 is the fixed part of the ZIP64 end record, which covers all the reads below.
        if (!v.has(at, 56) || le32(v.data + at) != kZip64EndSignature)
            return false;
        const unsigned char *z = v.data + at;
        // Archives split over several disks are refused here too.
        if (le32(z + 16) != 0 || le32(z + 20) != 0)
            return false;
        count = le64(z + 32);
        directorySize = le64(z + 40);
        directoryOffset = le64(z + 48);
    } else if (count == 0xFFFF || directorySize == k32 || directoryOffset == k32) {
        return false;
    }
    // An entry takes at least 46 bytes, so a directory of 460 bytes can hold no more than 10. This
    // also bounds the count before memory is reserved for it.
    if (!v.has(directoryOffset, directorySize) || count > directorySize / 46)
        return false;

    std::uint64_t at = directoryOffset;
    const std::uint64_t stop = directoryOffset + directorySize;
    members.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i) {
        // The fixed 46 bytes must lie inside the directory before they are read; the variable
        // parts are checked once their lengths are known.
        if (at + 46 > stop || le32(v.data + at) != kCentralSignature)
            return false;
        const unsigned char *c = v.data + at;
        RawMember m;
        m.flags = le16(c + 8);
        m.method = le16(c + 10);
        m.crc = le32(c + 16);
        m.compressedSize = le32(c + 20);
        m.size = le32(c + 24);
        const std::uint16_t nameLength = le16(c + 28), extraLength = le16(c + 30), commentLength = le16(c + 32);
        std::uint64_t local = le32(c + 42);
        // Name, extra field and comment follow the fixed part in this order, so the sum is also
        // the step to the next entry.
        const std::uint64_t length = 46ull + nameLength + extraLength + commentLength;
        if (at + length > stop)
            return false;
        m.name = QByteArray(reinterpret_cast<const char *>(c + 46), nameLength);
        // Only fields that are all ones are replaced by 64-bit values; the others keep what was
        // read above.
        if (!readZip64Extra(c + 46 + nameLength, extraLength, m.size == k32, m.compressedSize == k32, local == k32, m,
                            local))
            return false;
        if (!v.has(local, 30) || le32(v.data + local) != kLocalSignature)
            return false;
        const unsigned char *l = v.data + local;
        // The local header names the same member.
        if (le16(l + 26) != nameLength || !v.has(local + 30, nameLength)
            || std::memcmp(l + 30, c + 46, nameLength) != 0)
            return false;
        // The local header has its own extra field, whose length can differ from the central one,
        // so it must be read here. A header at 0 with a 5-byte name and 20 extra bytes puts the
        // data at 55.
        m.dataOffset = local + 30 + le16(l + 26) + le16(l + 28);
        // The compressed bytes must lie inside the mapping, because unpacking reads them without a
        // further check.
        if (!v.has(m.dataOffset, m.compressedSize))
            return false;
        members.push_back(m);
        at += length;
    }
    return true;
}

// Unpacks one member into a new file and checks length and checksum. On false, damaged tells an
// unusable member from a failure of the system such as a full disk; for a damaged member the
// reason may carry no text.
bool inflateMemberToFile(const MappedFile &archive, const RawMember &member, const QByteArray &path,
                         QString &reason, bool &damaged)
{
    damaged = false;
    if (member.encrypted() || (member.method != 0 && member.method != 8)) {
        damaged = true;
        reason = QStringLiteral("unsupported member");
        return false;
    }
    // Stored data is the content itself, so the two sizes must agree.
    if (member.method == 0 && member.compressedSize != member.size) {
        damaged = true;
        return false;
    }
    // O_EXCL refuses a path that already exists, so no file is overwritten. After a later failure
    // the new file is closed but stays on disk.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        reason = QStringLiteral("%1: %2").arg(QString::fromUtf8(path), systemError(errno));
        return false;
    }
    // For failures while the file is open: it closes the descriptor, so the caller must return at
    // once and not use it again.
    auto fail = [&](const QString &why, bool isDamage) {
        reason = why;
        damaged = isDamage;
        ::close(fd);
        return false;
    };
    // This gives the file its full length before any data, so its length says nothing about
    // progress; the variable written does.
    if (!reserve(fd, 0, member.size, reason))
        return fail(QStringLiteral("%1: %2").arg(QString::fromUtf8(path), reason), false);
    const unsigned char *in = archive.data() + member.dataOffset;
    // Written with pwrite in pieces: the first write to each page of a fresh
    // shared mapping costs several times what writing its bytes does.
    std::uint64_t written = 0;
    std::uint32_t crc = 0;
    // Every output byte passes through here, which keeps the checksum, the file position and the
    // byte count in step.
    auto put = [&](const unsigned char *bytes, std::size_t n) {
        crc = libdeflate_crc32(crc, bytes, n);
        if (!writeAt(fd, bytes, n, written, reason)) {
            reason = QStringLiteral("%1: %2").arg(QString::fromUtf8(path), reason);
            return false;
        }
        // The disk writes what is done while the rest inflates, so that the
        // sync at the end has little left to wait for.
        constexpr std::uint64_t kFlushEvery = 8 * kPiece;
        if ((written + n) / kFlushEvery != written / kFlushEvery) {
            // A piece is at most 1 MiB, so it crosses at most one 8 MiB boundary. With 7.5 MiB
            // written and 1 MiB more, upTo is 8 MiB and the range from 0 to 8 MiB is sent off.
            const std::uint64_t upTo = (written + n) / kFlushEvery * kFlushEvery;
            ::sync_file_range(fd, static_cast<off_t>(upTo - kFlushEvery), static_cast<off_t>(kFlushEvery),
                              SYNC_FILE_RANGE_WRITE);
        }
        written += n;
        return true;
    };
    if (member.method == 0) {
        for (std::uint64_t at = 0; at < member.size; at += kPiece)
            if (!put(in + at, static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, member.size - at))))
                return fail(reason, false);
    } else {
        Inflater z;
        if (!z.ready)
            return fail(QStringLiteral("out of memory"), false);
        std::vector<unsigned char> piece(kPiece);
        std::uint64_t consumed = 0;
        for (;;) {
            // New input is given only when the last is used up, and in pieces because avail_in is
            // narrower than the 64-bit member size.
            if (z.s.avail_in == 0 && consumed < member.compressedSize) {
                const std::uint64_t n = std::min<std::uint64_t>(kPiece, member.compressedSize - consumed);
                // zlib declares its input pointer without const but only reads through it, so the
                // read-only mapping is not written.
                z.s.next_in = const_cast<unsigned char *>(in + consumed);
                z.s.avail_in = static_cast<uInt>(n);
                consumed += n;
            }
            // Room for one byte past the declared size at most: a stream
            // that would go on past it is refused at that byte.
            const std::uint64_t room = std::min<std::uint64_t>(kPiece, member.size - written + 1);
            z.s.next_out = piece.data();
            z.s.avail_out = static_cast<uInt>(room);
            const int rc = ::inflate(&z.s, Z_NO_FLUSH);
            const std::size_t produced = static_cast<std::size_t>(room - z.s.avail_out);
            if (rc == Z_MEM_ERROR)
                return fail(QStringLiteral("out of memory"), false);
            // Z_BUF_ERROR only means that this call made no progress, which is judged further
            // down. The size is tested before the bytes are written, so surplus output never
            // reaches the file.
            if ((rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) || written + produced > member.size)
                return fail(QString(), true);
            if (produced > 0 && !put(piece.data(), produced))
                return fail(reason, false);
            if (rc == Z_STREAM_END)
                break;
            // No progress with all the input given: the stream ends early.
            if (produced == 0 && z.s.avail_in == 0 && consumed == member.compressedSize)
                return fail(QString(), true);
        }
    }
    // A stream can end properly and still be too short or hold altered bytes; length and checksum
    // catch both.
    if (written != member.size || crc != member.crc)
        return fail(QString(), true);
    // Success is reported only once the data has been handed to the disk.
    if (::fsync(fd) != 0)
        return fail(QStringLiteral("%1: %2").arg(QString::fromUtf8(path), systemError(errno)), false);
    // Not through fail, which would close the descriptor a second time.
    if (::close(fd) != 0) {
        reason = QStringLiteral("%1: %2").arg(QString::fromUtf8(path), systemError(errno));
        return false;
    }
    return true;
}

// Writes the members one after another from offset 0, then the directory. The descriptor must be
// open for reading and writing, as a shared writable mapping requires both. On false, written
// holds the members finished before the failure.
bool writeDeflatedArchive(int fd, const QString &archivePath, const QList<PackedFile> &files, int level,
                          std::vector<WrittenMember> &written, QString &error, const PackProgress &progress,
                          bool forceZip64)
{
    written.clear();
    std::unique_ptr<libdeflate_compressor, CompressorFree> compressor(libdeflate_alloc_compressor(level));
    if (!compressor) {
        error = QStringLiteral("out of memory");
        return false;
    }
    std::uint64_t total = 0;
    // The total serves progress alone; a file that cannot be examined is left out here, and
    // opening it below reports the error.
    for (const PackedFile &f : files) {
        struct stat st;
        if (::stat(f.path.toUtf8().constData(), &st) == 0)
            total += static_cast<std::uint64_t>(st.st_size);
    }
    std::string directory;
    std::uint64_t offset = 0, done = 0;
    bool anyZip64 = false;
    for (const PackedFile &f : files) {
        MappedFile in;
        if (!in.open(f.path, error)) {
            error = QStringLiteral("%1: %2").arg(f.path, error);
            return false;
        }
        struct stat st;
        // The current time stands in when the file's own cannot be read.
        std::time_t mtime = std::time(nullptr);
        if (::stat(f.path.toUtf8().constData(), &st) == 0)
            mtime = st.st_mtime;
        const QByteArray name = f.name.toUtf8();
        // A name with a byte of 0x80 or above sets flag 0x0800, which marks it as UTF-8; plain
        // ASCII names need no flag.
        bool utf8 = false;
        for (char ch : name)
            utf8 = utf8 || (static_cast<unsigned char>(ch) & 0x80);
        const std::uint64_t size = in.size();
        const std::uint64_t bound = libdeflate_deflate_compress_bound(compressor.get(), in.size());
        // Decided by the worst-case bound, because the header length must be fixed before the data
        // is placed behind it and the compressed size is not known yet.
        const bool zip64 = forceZip64 || std::max(size, bound) >= k32;
        // A 5-byte name gives 35 bytes, or 55 with the ZIP64 block of 4 bytes of head and two
        // 8-byte values.
        const std::uint64_t headerLength = 30 + static_cast<std::uint64_t>(name.size()) + (zip64 ? 20 : 0);
        if (!reserve(fd, offset, headerLength + std::max(size, bound), error)) {
            error = QStringLiteral("%1: %2").arg(archivePath, error);
            return false;
        }
        const std::uint32_t crc = crc32Of(in.data(), in.size());
        std::uint64_t stored = 0;
        const std::uint16_t method = 8;
        {
            // The inner block ends the mapping before the next member makes its own.
            WritableMap out;
            if (!out.map(fd, offset, headerLength + std::max(size, bound))) {
                error = QStringLiteral("%1: %2").arg(archivePath, systemError(errno));
                return false;
            }
            // Always deflated (readers expect it of the table); bytes that do
            // not compress go into stored blocks of the deflate stream.
            stored = libdeflate_deflate_compress(compressor.get(), in.data(), in.size(), out.at + headerLength, bound);
            // Zero means that the output did not fit in the space given; even an empty input
            // yields some deflate bytes.
            if (stored == 0) {
                error = QStringLiteral("%1: %2 cannot be compressed").arg(archivePath, f.path);
                return false;
            }
            std::uint16_t time = 0, date = 0;
            dosTime(mtime, time, date);
            std::string header;
            put32(header, kLocalSignature);
            put16(header, zip64 ? 45 : 20);
            put16(header, utf8 ? 0x0800 : 0);
            put16(header, method);
            put16(header, time);
            put16(header, date);
            put32(header, crc);
            // The all-ones values send readers to the ZIP64 block written after the name.
            put32(header, zip64 ? k32 : static_cast<std::uint32_t>(stored));
            put32(header, zip64 ? k32 : static_cast<std::uint32_t>(size));
            put16(header, static_cast<std::uint16_t>(name.size()));
            put16(header, zip64 ? 20 : 0);
            header.append(name.constData(), static_cast<std::size_t>(name.size()));
            if (zip64) {
                put16(header, 0x0001);
                // 16 bytes: size, then compressed size, the order that readZip64Extra expects.
                put16(header, 16);
                put64(header, size);
                put64(header, stored);
            }
            // The header goes in after the data because it carries the compressed size; its length
            // must equal headerLength, or it would leave a gap or overwrite data.
            std::memcpy(out.at, header.data(), header.size());

            // The offset can outgrow 32 bits while the member itself is small. The central block
            // then holds 8 bytes, against 16 for the sizes alone and 24 for both.
            const bool offset64 = offset >= k32;
            const bool entry64 = zip64 || offset64;
            anyZip64 = anyZip64 || entry64;
            std::string extra;
            if (entry64) {
                std::string values;
                if (zip64) {
                    put64(values, size);
                    put64(values, stored);
                }
                if (offset64)
                    put64(values, offset);
                put16(extra, 0x0001);
                put16(extra, static_cast<std::uint16_t>(values.size()));
                extra += values;
            }
            put32(directory, kCentralSignature);
            put16(directory, static_cast<std::uint16_t>((3 << 8) | (entry64 ? 45 : 20)));  // made on Unix
            put16(directory, entry64 ? 45 : 20);
            put16(directory, utf8 ? 0x0800 : 0);
            put16(directory, method);
            put16(directory, time);
            put16(directory, date);
            put32(directory, crc);
            put32(directory, zip64 ? k32 : static_cast<std::uint32_t>(stored));
            put32(directory, zip64 ? k32 : static_cast<std::uint32_t>(size));
            put16(directory, static_cast<std::uint16_t>(name.size()));
            put16(directory, static_cast<std::uint16_t>(extra.size()));
            put16(directory, 0);  // comment
            put16(directory, 0);  // disk
            put16(directory, 0);  // internal attributes
            // The upper 16 bits hold the Unix mode: a regular file, readable by all and writable
            // by its owner.
            put32(directory, 0100644u << 16);
            put32(directory, offset64 ? k32 : static_cast<std::uint32_t>(offset));
            directory.append(name.constData(), static_cast<std::size_t>(name.size()));
            directory += extra;
        }
        // Moves on by what was really stored, not by what was reserved, so the next member starts
        // in the unused rest.
        offset += headerLength + stored;
        written.push_back({f.name, size, crc});
        done += size;
        if (progress && total > 0)
            progress(static_cast<double>(done) / static_cast<double>(total));
    }
    // The reservation past the last member goes; the directory follows.
    if (::ftruncate(fd, static_cast<off_t>(offset)) != 0) {
        error = QStringLiteral("%1: %2").arg(archivePath, systemError(errno));
        return false;
    }
    const std::uint64_t directoryOffset = offset;
    const std::uint64_t directorySize = directory.size();
    const std::uint64_t count = files.size();
    // 0xFFFF and k32 are themselves the markers for ZIP64, so values equal to them already need
    // the larger record.
    const bool end64 = anyZip64 || count >= 0xFFFF || directoryOffset >= k32 || directorySize >= k32;
    std::string tail;
    if (end64) {
        const std::uint64_t zip64End = directoryOffset + directorySize;
        put32(tail, kZip64EndSignature);
        // The record's length without its first 12 bytes, the signature and this field: 56 - 12 =
        // 44.
        put64(tail, 44);
        put16(tail, (3 << 8) | 45);
        put16(tail, 45);
        put32(tail, 0);
        put32(tail, 0);
        // The count is written twice, for this disk and for the whole archive, which are the same
        // here.
        put64(tail, count);
        put64(tail, count);
        put64(tail, directorySize);
        put64(tail, directoryOffset);
        put32(tail, kZip64LocatorSignature);
        put32(tail, 0);
        // The locator points to the ZIP64 record, which begins right after the directory.
        put64(tail, zip64End);
        put32(tail, 1);
    }
    put32(tail, kEndSignature);
    put16(tail, 0);
    put16(tail, 0);
    // Values too large for their fields are cut to all ones, which sends readers to the ZIP64
    // record: 70000 members are written as 65535.
    put16(tail, static_cast<std::uint16_t>(std::min<std::uint64_t>(count, 0xFFFF)));
    put16(tail, static_cast<std::uint16_t>(std::min<std::uint64_t>(count, 0xFFFF)));
    put32(tail, static_cast<std::uint32_t>(std::min<std::uint64_t>(directorySize, k32)));
    put32(tail, static_cast<std::uint32_t>(std::min<std::uint64_t>(directoryOffset, k32)));
    put16(tail, 0);
    directory += tail;
    QString reason;
    // Neither the mappings nor ftruncate move the file position, so it is set to the end of the
    // last member before the directory is written.
    if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) {
        error = QStringLiteral("%1: %2").arg(archivePath, systemError(errno));
        return false;
    }
    if (!writeAll(fd, directory.data(), static_cast<zip_int64_t>(directory.size()), reason)) {
        error = QStringLiteral("%1: %2").arg(archivePath, reason);
        return false;
    }
    // Also covers a list without files or with only empty ones, where the loop reports no
    // progress.
    if (progress)
        progress(1.0);
    return true;
}

} // namespace archive
