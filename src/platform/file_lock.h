#pragma once
// The one advisory lock of the program on its files: an open-file-
// description lock (fcntl OFD) over the whole file. The table engine holds
// it on an open table, the data set on the open packed project; both ask
// here, so each sees the other's lock, in this process and in others.
// Programs that do not ask for the lock are not stopped.
//
// Plain C++, so that the Qt-free table engine uses it too.
#include <string>

namespace filelock {

// Takes the lock on an open file without waiting: exclusive (the file must
// be open for writing) or shared. False, with errno set, when another open
// of the file holds a lock that conflicts.
bool lockWhole(int fd, bool exclusive);
// Gives the lock of this open back.
void unlockWhole(int fd);

// Whether another open of the file (in this or another process) holds a
// lock on it now, shared or exclusive. False for a file that does not
// exist or cannot be read.
bool isLockedByOther(const std::string &path);

} // namespace filelock
