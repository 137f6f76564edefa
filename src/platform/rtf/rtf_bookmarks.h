#pragma once
// Bookmarks in RTF text: the destination groups {\*\bkmkstart name} and
// {\*\bkmkend name}.
#include <QByteArray>

namespace rtf {

// The RTF without its bookmark groups; everything else byte for byte.
QByteArray removeBookmarks(const QByteArray &rtf);

} // namespace rtf
