// Picture cells read their pictures from the side database by the key after
// "IMG=". 1,000 lookups by key in a side database of 2,000 pictures of
// 100 KB each, against the same 1,000 rows fetched by their MMId (the
// table's primary key) over a second connection to the same file: the same
// columns read and inflated, so the ratio is the cost of finding a row by
// its key. Without the index on the key every lookup reads every blob (the
// key column follows the content); with it the ratio stays near 1.
//   build/bench/picture_lookup_bench [pictures]   (default 2,000; writes into $TMPDIR)
#include "bench_timing.h"
#include "platform/sidedb/side_database.h"
#include "platform/sidedb/zlib_stream.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kPictureBytes = 100 * 1024;
constexpr int kLookups = 1000;

std::uint64_t nextRandom(std::uint64_t &seed)
{
    return seed = seed * 6364136223846793005ull + 1442695040888963407ull;
}

// A picture's bytes: a BMP-like header and pixels that deflate a little,
// like a photograph's.
QByteArray pictureBytes(std::uint64_t &seed)
{
    QByteArray bytes(kPictureBytes, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    for (int i = 2; i < kPictureBytes; i += 4) {
        const std::uint64_t r = nextRandom(seed) >> 33;
        bytes[i] = char(r & 0x3f);
        if (i + 1 < kPictureBytes)
            bytes[i + 1] = char((r >> 6) & 0x3f);
        if (i + 2 < kPictureBytes)
            bytes[i + 2] = char((r >> 12) & 0xff);
        if (i + 3 < kPictureBytes)
            bytes[i + 3] = char(0x80);
    }
    return bytes;
}

// The row of an MMId, read and inflated as a lookup by key reads it.
sidedb::Picture pictureById(sqlite3 *db, std::int64_t id)
{
    sqlite3_stmt *s = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT \"MMId\", \"MMInfo\", \"MMType\", \"MMContent\", \"MMRandomKey\" FROM \"MM\" "
                           "WHERE \"MMId\" = ?1",
                           -1, &s, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    sqlite3_bind_int64(s, 1, id);
    sidedb::Picture p;
    if (sqlite3_step(s) == SQLITE_ROW) {
        const auto blob = [&](int col) {
            const void *b = sqlite3_column_blob(s, col);
            return b ? QByteArray(static_cast<const char *>(b), sqlite3_column_bytes(s, col)) : QByteArray();
        };
        p.id = sqlite3_column_int64(s, 0);
        p.info = QString::fromUtf8(sidedb::zlibUncompress(blob(1)));
        p.type = sqlite3_column_int(s, 2);
        p.content = sidedb::zlibUncompress(blob(3), sidedb::kMaxPictureContentBytes);
        p.randomKey = sqlite3_column_int64(s, 4);
    }
    sqlite3_finalize(s);
    return p;
}

} // namespace

int main(int argc, char **argv)
{
    const int pictures = argc > 1 ? std::atoi(argv[1]) : 2000;
    std::string folder = (std::filesystem::temp_directory_path() / "picture_lookup-XXXXXX").string();
    if (!::mkdtemp(folder.data()))
        return 2;
    const QString path = QString::fromStdString(folder + "/PICTURES.sup");

    std::printf("storing %d pictures of %d KB...\n", pictures, kPictureBytes / 1024);
    std::vector<std::int64_t> keys, ids;
    {
        sidedb::SideDatabase db;
        db.create(path, QStringLiteral("PICTURES"));
        std::uint64_t seed = 42;
        for (int i = 0; i < pictures; ++i) {
            sidedb::Picture p;
            p.randomKey = std::int64_t(nextRandom(seed) >> 34);
            p.info = QString::number(p.randomKey) + QStringLiteral("\t640\t480");
            p.type = sidedb::BitmapPicture;
            p.content = pictureBytes(seed);
            keys.push_back(p.randomKey);
            ids.push_back(db.storePicture(p));
        }
    }
    std::printf("side database: %.1f MB\n", double(std::filesystem::file_size(path.toStdString())) / 1048576.0);

    // The same rows in the same order for both: a random pick of the stored
    // pictures.
    std::vector<int> picks;
    std::uint64_t seed = 7;
    for (int i = 0; i < kLookups; ++i)
        picks.push_back(int((nextRandom(seed) >> 33) % std::uint64_t(pictures)));

    sidedb::SideDatabase byKey;
    byKey.open(path, QStringLiteral("PICTURES"));
    sqlite3 *byId = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &byId, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return 2;

    std::int64_t checkKey = 0, checkId = 0;
    const auto t = bestInterleaved(
        5,
        [&] {
            for (int i : picks) {
                const std::optional<sidedb::Picture> p = byKey.pictureByKey(keys[std::size_t(i)]);
                if (!p || p->content.size() != kPictureBytes)
                    throw std::runtime_error("picture not found by key");
                checkKey += p->id;
            }
        },
        [&] {
            for (int i : picks) {
                const sidedb::Picture p = pictureById(byId, ids[std::size_t(i)]);
                if (p.content.size() != kPictureBytes)
                    throw std::runtime_error("picture not found by id");
                checkId += p.id;
            }
        });
    sqlite3_close(byId);
    byKey.close();
    std::filesystem::remove_all(folder);

    if (checkKey != checkId) {
        std::printf("the lookups found different rows\n");
        return 2;
    }
    const double ratio = t[0] / t[1];
    std::printf("%d lookups: by key %.4f s, by MMId %.4f s\n", kLookups, t[0], t[1]);
    std::printf("by key / by MMId = %.2f (goal <= 1.5)\n", ratio);
    return ratio > 1.5 ? 1 : 0;
}
