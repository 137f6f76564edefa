#pragma once
// File access of the table engine: whole reads and writes at an offset,
// exclusive opening with an open-file-description lock, and names of
// companion files. Internal.
#include <cstddef>
#include <cstdint>
#include <string>

namespace xbase::detail {

void preadAll(int fd, void *buf, std::size_t size, uint64_t offset, const std::string &path);
void pwriteAll(int fd, const void *buf, std::size_t size, uint64_t offset, const std::string &path);

// Opens a file and takes an exclusive lock on it for the life of the
// descriptor. Throws Error ("... is in use") when another open holds it.
int openExclusive(const std::string &path, bool writable);
// Creates (or truncates) a file and locks it.
int createExclusive(const std::string &path);

// True when the file exists and cannot be opened for reading and writing, or
// another open (in this process or another) holds its lock.
bool isLockedByOther(const std::string &path);

// The memo file beside a table: the table's name with ".fpt" (".FPT" for
// ".DBF"); when that does not exist, a file of that name in another letter
// case.
std::string memoPathFor(const std::string &tablePath);

// A new unused name in the folder of `path`, for a file written before it
// is renamed into place.
std::string temporaryPathBeside(const std::string &path);

bool fileExists(const std::string &path);

} // namespace xbase::detail
