#pragma once
// Builds small ZIP archives for tests with libzip: plain, encrypted and
// hostile members (names with "..", absolute names, symbolic links).
#include <zip.h>

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <sys/stat.h>
#include <vector>

struct ZipMember
{
    std::string name;
    QByteArray data;
    zip_uint16_t encryption = ZIP_EM_NONE;  // ZIP_EM_AES_256, ZIP_EM_TRAD_PKWARE, ...
    std::string password;
    bool symlink = false;                    // data is the link target
    bool stored = false;                     // no compression

    ZipMember(std::string n, QByteArray d, zip_uint16_t e = ZIP_EM_NONE, std::string pw = {},
              bool link = false, bool noCompression = false)
        : name(std::move(n)), data(std::move(d)), encryption(e), password(std::move(pw)), symlink(link),
          stored(noCompression)
    {
    }
};

inline void makeZip(const QString &path, const std::vector<ZipMember> &members)
{
    int error = 0;
    zip_t *z = zip_open(path.toUtf8().constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z)
        throw std::runtime_error("zip_open failed");
    for (const ZipMember &m : members) {
        // libzip frees the copy when it has written the archive; it frees
        // no buffer of length 0, so an empty member gets none.
        void *copy = nullptr;
        if (!m.data.isEmpty()) {
            copy = std::malloc(static_cast<size_t>(m.data.size()));
            std::memcpy(copy, m.data.constData(), static_cast<size_t>(m.data.size()));
        }
        zip_source_t *source = zip_source_buffer(z, copy, static_cast<zip_uint64_t>(m.data.size()), 1);
        const zip_int64_t index = zip_file_add(z, m.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0)
            throw std::runtime_error(std::string("zip_file_add failed: ") + zip_strerror(z));
        const auto i = static_cast<zip_uint64_t>(index);
        if (m.stored)
            zip_set_file_compression(z, i, ZIP_CM_STORE, 0);
        if (m.encryption != ZIP_EM_NONE
            && zip_file_set_encryption(z, i, m.encryption, m.password.c_str()) != 0)
            throw std::runtime_error("zip_file_set_encryption failed");
        if (m.symlink)
            zip_file_set_external_attributes(z, i, 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777u) << 16);
    }
    if (zip_close(z) != 0)
        throw std::runtime_error("zip_close failed");
}
