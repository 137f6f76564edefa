/*
 * Keeps the values of a table's memo file behind one owned descriptor. attach() must come first,
 * because it takes the block size and the next free block from the header, and these turn block
 * numbers into byte offsets. write() tries the blocks a value already has and otherwise hands over
 * to append(), which writes whole blocks at the next free block and moves that mark on. The file
 * size is cached, so read() can refuse a bad pointer without touching the data.
 */
#include "platform/xbase/memo.h"

#include "platform/xbase/error.h"
#include "platform/xbase/format.h"
#include "platform/xbase/io.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace xbase::detail {


MemoFile::~MemoFile()
{
    close();
}

void MemoFile::attach(int fd, const std::string &path)
{
    close();
    // The descriptor is taken over before the checks below, so it is still closed by close() or
    // the destructor when one of them throws.
    m_fd = fd;
    m_path = path;
    struct stat st{};
    if (::fstat(fd, &st) != 0)
        throw Error(path + ": " + std::strerror(errno));
    m_fileSize = static_cast<uint64_t>(st.st_size);
    if (m_fileSize < 8)
        throw Error(path + ": the memo file is truncated (" + std::to_string(m_fileSize) + " bytes)");
    uint8_t h[8];
    preadAll(fd, h, sizeof h, 0, path);
    m_nextFree = readBe32(h);
    m_blockSize = static_cast<uint32_t>((h[6] << 8) | h[7]);
    // Offsets are multiples of this size and write() and append() divide by it, so zero cannot be
    // let through.
    if (m_blockSize == 0)
        throw Error(path + ": the memo block size is 0");
}

void MemoFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

std::string MemoFile::read(uint32_t block, const std::string &what, uint32_t *type) const
{
    if (block == 0)
        return {};
    const uint64_t start = static_cast<uint64_t>(block) * m_blockSize;
    const auto bad = [&] {
        return Error(m_path + ": the memo of " + what + " points past the end of the memo file");
    };
    // An offset below 8 would read the header itself as a value.
    if (start < 8 || start + 8 > m_fileSize)
        throw bad();
    uint8_t h[8];
    preadAll(m_fd, h, sizeof h, start, m_path);
    const uint32_t length = readBe32(h + 4);
    if (start + 8 + length > m_fileSize)
        throw bad();
    if (type)
        *type = readBe32(h);
    std::string data(length, '\0');
    if (length > 0)
        preadAll(m_fd, data.data(), length, start + 8, m_path);
    return data;
}

uint32_t MemoFile::write(uint32_t oldBlock, std::string_view data, uint32_t type)
{
    if (data.empty())
        return 0;
    if (oldBlock != 0) {
        const uint64_t start = static_cast<uint64_t>(oldBlock) * m_blockSize;
        if (start >= 8 && start + 8 <= m_fileSize && oldBlock < m_nextFree) {
            uint8_t h[8];
            preadAll(m_fd, h, sizeof h, start, m_path);
            const uint64_t oldLength = readBe32(h + 4);
            // The room the old value holds, rounded up to whole blocks: 100 bytes with 64-byte
            // blocks give (8 + 100 + 63) / 64 * 64 = 128, so up to 120 bytes go back in place.
            const uint64_t capacity = (8 + oldLength + m_blockSize - 1) / m_blockSize * m_blockSize;
            if (8 + data.size() <= capacity && start + capacity <= static_cast<uint64_t>(m_nextFree) * m_blockSize) {
                writeBe32(h, type);
                writeBe32(h + 4, static_cast<uint32_t>(data.size()));
                pwriteAll(m_fd, h, sizeof h, start, m_path);
                pwriteAll(m_fd, data.data(), data.size(), start + 8, m_path);
                return oldBlock;
            }
        }
    }
    return append(data, type);
}

uint32_t MemoFile::append(std::string_view data, uint32_t type)
{
    if (data.empty())
        return 0;
    const uint64_t blocks = (8 + data.size() + m_blockSize - 1) / m_blockSize;
    if (static_cast<uint64_t>(m_nextFree) + blocks > 0xFFFFFFFFull)
        throw Error(m_path + ": the memo file is full");
    const uint32_t block = m_nextFree;
    const uint64_t start = static_cast<uint64_t>(block) * m_blockSize;
    std::string buf(blocks * m_blockSize, '\0');
    auto *h = reinterpret_cast<uint8_t *>(buf.data());
    writeBe32(h, type);
    writeBe32(h + 4, static_cast<uint32_t>(data.size()));
    std::memcpy(buf.data() + 8, data.data(), data.size());
    // The value goes out before the next free mark moves, so a failed write leaves the mark where
    // it was.
    pwriteAll(m_fd, buf.data(), buf.size(), start, m_path);
    m_nextFree = static_cast<uint32_t>(block + blocks);
    m_fileSize = std::max<uint64_t>(m_fileSize, start + buf.size());
    writeNextFree();
    return block;
}

void MemoFile::truncateTo(uint32_t nextFree)
{
    m_nextFree = nextFree;
    // The 512 header bytes stay, however low the mark goes.
    const uint64_t size = std::max<uint64_t>(512, static_cast<uint64_t>(nextFree) * m_blockSize);
    if (::ftruncate(m_fd, static_cast<off_t>(size)) == 0)
        m_fileSize = size;
    writeNextFree();
}

void MemoFile::writeNextFree()
{
    uint8_t h[4];
    writeBe32(h, m_nextFree);
    pwriteAll(m_fd, h, sizeof h, 0, m_path);
}

} // namespace xbase::detail
