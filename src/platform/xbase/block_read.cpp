// Table::readNumbers: the records of a long pass in blocks. Moving with
// next() costs a call, a post test and, in a sorted order, a binary search
// per record; a block finds its records once, then decodes field by field
// over them, so the loop of each field is short and branch-poor.
#include "platform/xbase/number_window.h"
#include "platform/xbase/order.h"
#include "platform/xbase/table.h"
#include "platform/xbase/table_impl.h"

#include <array>
#include <cmath>
#include <cstring>

namespace xbase {

using detail::Column;
using detail::TableImpl;

namespace {

// Records whose addresses a block collects at a time: the records of a
// larger request are found and decoded in slices of this many.
constexpr uint32_t kSlice = 512;

void decodeColumn(const TableImpl &t, const Column &c, const uint8_t *const *recs, uint32_t n, double missing,
                  double *out)
{
    switch (c.info.type) {
    case 'B':
        for (uint32_t i = 0; i < n; ++i) {
            double v;
            std::memcpy(&v, recs[i] + c.offset, 8);
            out[i] = t.nullBit(c, recs[i]) || !std::isfinite(v) ? missing : v;
        }
        return;
    case 'I':
        for (uint32_t i = 0; i < n; ++i)
            out[i] = t.nullBit(c, recs[i]) ? missing : double(int32_t(detail::readLe32(recs[i] + c.offset)));
        return;
#if defined(__SSE2__)
    case 'N':
    case 'F':
        if (c.size <= 16) {
            for (uint32_t i = 0; i < n; ++i) {
                double v;
                if (t.nullBit(c, recs[i])) {
                    out[i] = missing;
                    continue;
                }
                // a record of the file has the header or the record before it
                // ahead of it, so the 16-byte window never reads before the mapping
                const auto *end = reinterpret_cast<const char *>(recs[i] + c.offset + c.size);
                if (!detail::parseWindow(end - c.size, end, v) && !t.numberInto(c, recs[i], v))
                    out[i] = missing;
                else
                    out[i] = std::isfinite(v) ? v : missing;
            }
            return;
        }
        break;
#endif
    default:
        break;
    }
    for (uint32_t i = 0; i < n; ++i) {
        double v;
        out[i] = t.numberInto(c, recs[i], v) && std::isfinite(v) ? v : missing;
    }
}

} // namespace

uint32_t Table::readNumbers(const int *fields, int fieldCount, double *const *columns, uint32_t count,
                            double missing, uint32_t *recnos)
{
    TableImpl &t = *m_impl;
    t.requireOpen();
    post();
    std::array<const Column *, 8> small{};
    std::vector<const Column *> many;
    const Column **cols = small.data();
    if (fieldCount > int(small.size())) {
        many.resize(std::size_t(fieldCount));
        cols = many.data();
    }
    for (int k = 0; k < fieldCount; ++k)
        cols[k] = &t.column(fields[k]);

    const detail::Order *order = t.order.get();
    const uint32_t records = t.count();
    // The position in the order of the record after the current one, as
    // next() finds it.
    std::size_t pos = 0;
    if (order && !t.atEof)
        pos = order->lowerBound(t.recno) + (order->contains(t.recno) ? 1 : 0);

    uint32_t done = 0;
    std::array<const uint8_t *, kSlice> recs;
    std::array<uint32_t, kSlice> numbers;
    while (done < count && !t.atEof) {
        const uint32_t want = std::min(count - done, kSlice);
        uint32_t n = 0;
        // The current record is read whether or not the order holds it (a
        // record-by-record pass reads it too); the walk then moves on.
        while (n < want && !t.atEof) {
            const uint32_t r = t.recno;
            numbers[n] = r;
            recs[n++] = t.recordAt(r);
            uint32_t following = 0;
            if (order) {
                following = pos < order->size() ? order->at(pos) : 0;
                ++pos;
            } else {
                for (uint32_t q = r + 1; q <= records; ++q)
                    if (!t.isDeleted(q)) {
                        following = q;
                        break;
                    }
            }
            if (following == 0) {
                t.recno = records + 1;
                t.atEof = true;
            } else {
                t.recno = following;
            }
        }
        t.atBof = false;
        for (int k = 0; k < fieldCount; ++k)
            decodeColumn(t, *cols[k], recs.data(), n, missing, columns[k] + done);
        if (recnos)
            std::copy_n(numbers.begin(), n, recnos + done);
        done += n;
    }
    return done;
}

} // namespace xbase
