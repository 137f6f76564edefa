#pragma once
// The memo file (.fpt) of a table. Internal.
//
// Header (big-endian): 0-3 next free block, 6-7 block size; the header takes
// 512 bytes. A value starts at block * block size: 4 bytes type (0 binary,
// 1 text), 4 bytes length, then the data. Block 0 means "no value".
#include <cstdint>
#include <string>
#include <string_view>

namespace xbase::detail {

class MemoFile
{
public:
    MemoFile() = default;
    MemoFile(const MemoFile &) = delete;
    MemoFile &operator=(const MemoFile &) = delete;
    ~MemoFile();

    // Takes over fd (already opened and locked); reads and checks the header.
    void attach(int fd, const std::string &path);
    void close();
    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    const std::string &path() const { return m_path; }
    uint32_t blockSize() const { return m_blockSize; }
    uint32_t nextFree() const { return m_nextFree; }

    // The value at a block; throws Error (with `what` naming the field and
    // record) when the block or its length lies outside the file.
    std::string read(uint32_t block, const std::string &what, uint32_t *type = nullptr) const;

    // Stores a value, in place of the value at oldBlock when it fits there,
    // else at the end of the file. Returns its block (0 for an empty value).
    uint32_t write(uint32_t oldBlock, std::string_view data, uint32_t type);

    // Appends a value at the end (used when copying into a new file).
    uint32_t append(std::string_view data, uint32_t type);

    // Back to an earlier end of the file (undoing appends).
    void truncateTo(uint32_t nextFree);

private:
    void writeNextFree();

    int m_fd = -1;
    std::string m_path;
    uint32_t m_blockSize = 64;
    uint32_t m_nextFree = 8;
    uint64_t m_fileSize = 0;
};

} // namespace xbase::detail
