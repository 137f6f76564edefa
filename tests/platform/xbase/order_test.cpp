// The order "MAIN": built from key, condition and direction, checked against
// a brute-force sort, and kept current across edits, appends and deletes.
#include "platform/xbase/table.h"
#include "platform/xbase/table_impl.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>

using namespace xbase;

namespace {

class OrderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path = dir.file("o.dbf");
        Table::create(path, "K,DOUBLE,8,2,NULL;NAME,C,8;G,INTEGER");
        table.open(path);
        uint32_t seed = 12345;
        for (int i = 0; i < 300; ++i) {
            seed = seed * 1103515245u + 12345u;
            table.append();
            if (seed % 11 != 0)
                table.setNumber(0, static_cast<double>((seed >> 8) % 40)); // many equal keys
            std::string name;
            for (int k = 0; k < 3; ++k)
                name += static_cast<char>("aBcDe"[(seed >> (4 * k)) % 5]);
            table.setText(1, name);
            table.setNumber(2, (seed >> 16) % 3);
            table.post();
        }
    }

    struct Row
    {
        uint32_t recno;
        std::optional<double> key;
        std::string name;
        int group;
    };

    std::vector<Row> rows()
    {
        std::vector<Row> out;
        table.clearOrder();
        for (table.first(); !table.eof(); table.next())
            out.push_back({table.recno(), table.getNumber(0), table.getText(1), static_cast<int>(*table.getNumber(2))});
        return out;
    }

    // The numeric key K with the condition G = 1: NULL keys lowest, equal
    // keys in record order in both directions.
    std::vector<uint32_t> expectedByK(bool descending)
    {
        std::vector<Row> r = rows();
        r.erase(std::remove_if(r.begin(), r.end(), [](const Row &x) { return x.group != 1; }), r.end());
        std::stable_sort(r.begin(), r.end(), [descending](const Row &a, const Row &b) {
            if (a.key.has_value() != b.key.has_value())
                return descending ? a.key.has_value() : !a.key.has_value();
            if (!a.key)
                return false;
            return descending ? *a.key > *b.key : *a.key < *b.key;
        });
        std::vector<uint32_t> out;
        for (const Row &x : r)
            out.push_back(x.recno);
        return out;
    }

    std::vector<uint32_t> walk()
    {
        std::vector<uint32_t> out;
        for (table.first(); !table.eof(); table.next())
            out.push_back(table.recno());
        return out;
    }

    xbase_test::TempDir dir;
    std::string path;
    Table table;
};

} // namespace

TEST_F(OrderTest, MatchesABruteForceSortInBothDirections)
{
    for (bool descending : {false, true}) {
        const std::vector<uint32_t> expected = expectedByK(descending);
        ASSERT_EQ(table.setOrder("K", "G = 1", descending), "");
        EXPECT_EQ(table.orderName(), "MAIN");
        EXPECT_EQ(table.recordCount(), expected.size());
        EXPECT_EQ(walk(), expected) << (descending ? "descending" : "ascending");
        // Backwards gives the reverse.
        std::vector<uint32_t> back;
        for (table.last(); !table.bof(); table.prior())
            back.push_back(table.recno());
        std::reverse(back.begin(), back.end());
        EXPECT_EQ(back, expected);
        // keyPosition counts along the order.
        table.goToRecno(expected[5]);
        EXPECT_EQ(table.keyPosition(), 6u);
    }
}

TEST(LargeOrder, MatchesAStableSortOverSignsZerosAndTies)
{
    // Enough records for the linear-time sort: negative, -0 and 0, tiny and
    // huge keys, many ties and NULLs, against std::stable_sort.
    xbase_test::TempDir dir;
    const std::string path = dir.file("big.dbf");
    Table::create(path, "K,DOUBLE,8,2,NULL");
    Table t;
    t.open(path);
    const double specials[] = {-0.0, 0.0, -1e300, 1e300, 1e-300, -1e-300, -2.5, 2.5, 1e15, -1e15};
    std::vector<std::pair<std::optional<double>, uint32_t>> rows;
    uint32_t seed = 99;
    for (uint32_t r = 1; r <= 20000; ++r) {
        seed = seed * 1103515245u + 12345u;
        std::optional<double> key;
        if (seed % 17 == 0)
            key = std::nullopt;
        else if (seed % 5 == 0)
            key = specials[(seed >> 8) % 10];
        else
            key = static_cast<double>(static_cast<int>((seed >> 8) % 2001) - 1000) / 4;
        t.append();
        if (key)
            t.setNumber(0, *key);
        t.post();
        rows.emplace_back(key, r);
    }
    for (bool descending : {false, true}) {
        auto expected = rows;
        std::stable_sort(expected.begin(), expected.end(), [descending](const auto &a, const auto &b) {
            if (a.first.has_value() != b.first.has_value())
                return descending ? a.first.has_value() : !a.first.has_value();
            if (!a.first)
                return false;
            return descending ? *a.first > *b.first : *a.first < *b.first;
        });
        std::vector<uint32_t> want, got;
        for (const auto &row : expected)
            want.push_back(row.second);
        ASSERT_EQ(t.setOrder("K", "", descending), "");
        for (t.first(); !t.eof(); t.next())
            got.push_back(t.recno());
        EXPECT_EQ(got, want) << (descending ? "descending" : "ascending");
    }
    // Over a list of records: the same order of just those.
    std::vector<uint32_t> listed, want, got;
    for (uint32_t r = 3; r <= 20000; r += 3)
        listed.push_back(r);
    auto expected = rows;
    std::stable_sort(expected.begin(), expected.end(), [](const auto &a, const auto &b) {
        if (a.first.has_value() != b.first.has_value())
            return !a.first.has_value();
        return a.first && *a.first < *b.first;
    });
    for (const auto &row : expected)
        if (row.second % 3 == 0)
            want.push_back(row.second);
    ASSERT_EQ(t.setOrderOfRecords("K", listed), "");
    for (t.first(); !t.eof(); t.next())
        got.push_back(t.recno());
    EXPECT_EQ(got, want);
}

TEST(LargeOrder, KeysGivenWithAListGiveTheOrderReadingThem)
{
    // The keys handed over by a pass that read them: the order
    // std::stable_sort gives (NULL lowest, ties in record order), over the
    // linear-time sort and the comparison sort, and edits still move
    // records afterwards. Keys that cannot fit the list are not used.
    xbase_test::TempDir dir;
    const std::string path = dir.file("given.dbf");
    Table::create(path, "K,DOUBLE,8,2,NULL");
    Table t;
    t.open(path);
    const double specials[] = {-0.0, 0.0, -1e300, 1e300, -2.5, 2.5};
    std::vector<std::optional<double>> keyOf(1); // by record number
    uint32_t seed = 7;
    for (uint32_t r = 1; r <= 12000; ++r) {
        seed = seed * 1103515245u + 12345u;
        std::optional<double> key;
        if (seed % 13 != 0)
            key = seed % 4 == 0 ? specials[(seed >> 8) % 6]
                                : static_cast<double>(static_cast<int>((seed >> 8) % 301) - 150);
        t.append();
        if (key)
            t.setNumber(0, *key);
        t.post();
        keyOf.push_back(key);
    }
    const auto sorted = [&](std::vector<uint32_t> records) {
        std::stable_sort(records.begin(), records.end(), [&](uint32_t a, uint32_t b) {
            if (keyOf[a].has_value() != keyOf[b].has_value())
                return !keyOf[a].has_value();
            return keyOf[a] && *keyOf[a] < *keyOf[b];
        });
        return records;
    };
    const auto walk = [&t] {
        std::vector<uint32_t> got;
        for (t.first(); !t.eof(); t.next())
            got.push_back(t.recno());
        return got;
    };
    // By record, as a pass over the table leaves them.
    const auto keysOf = [&](std::vector<double> &keys, std::vector<uint8_t> &nulls) {
        keys.clear();
        nulls.clear();
        for (uint32_t r = 1; r <= 12000; ++r) {
            keys.push_back(keyOf[r].value_or(0));
            nulls.push_back(keyOf[r] ? 0 : 1);
        }
    };
    for (uint32_t stride : {2u, 7u}) { // 6,000 records, then 1,714 (below the linear sort's least)
        std::vector<uint32_t> listed;
        for (uint32_t r = stride; r <= 12000; r += stride)
            listed.push_back(r);
        std::vector<double> keys;
        std::vector<uint8_t> nulls;
        keysOf(keys, nulls);
        ASSERT_EQ(detail::setOrderOfRecords(t, "K", listed, keys, nulls), "");
        EXPECT_EQ(walk(), sorted(listed)) << stride;
        EXPECT_EQ(t.recordCount(), listed.size());
    }

    // An edit of a listed record moves it to its new place.
    std::vector<uint32_t> listed;
    for (uint32_t r = 3; r <= 12000; r += 3)
        listed.push_back(r);
    std::vector<double> keys;
    std::vector<uint8_t> nulls;
    keysOf(keys, nulls);
    ASSERT_EQ(detail::setOrderOfRecords(t, "K", listed, keys, nulls), "");
    const uint32_t moved = walk().front();
    t.goToRecno(moved);
    t.setNumber(0, 1e301);
    t.post();
    keyOf[moved] = 1e301;
    EXPECT_EQ(walk(), sorted(listed));
    EXPECT_EQ(walk().back(), moved);

    // Keys that cannot stand for the records are read afresh: arrays too
    // short for the list, a key that is no plain field. Every key given
    // here is wrong (0), so using them would show.
    const std::vector<double> wrong(12000, 0.0);
    const std::vector<uint8_t> none(12000, 0);
    ASSERT_EQ(detail::setOrderOfRecords(t, "K", listed, std::vector<double>(listed.back() - 1, 0.0),
                                            std::vector<uint8_t>(listed.back() - 1, 0)),
              "");
    EXPECT_EQ(walk(), sorted(listed));
    ASSERT_EQ(detail::setOrderOfRecords(t, "K * 1", listed, wrong, none), "");
    EXPECT_EQ(walk(), sorted(listed));
}

TEST_F(OrderTest, TextKeysWithLowerCaseAndDescend)
{
    std::vector<Row> r = rows();
    const auto lower = [](std::string s) {
        for (char &c : s)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    std::stable_sort(r.begin(), r.end(), [&](const Row &a, const Row &b) { return lower(a.name) < lower(b.name); });
    std::vector<uint32_t> expected;
    for (const Row &x : r)
        expected.push_back(x.recno);
    ASSERT_EQ(table.setOrder("LOWERW(NAME)"), "");
    EXPECT_EQ(walk(), expected);

    // DESCEND on one component: group ascending, then the name descending.
    std::stable_sort(r.begin(), r.end(), [&](const Row &a, const Row &b) {
        if (a.group != b.group)
            return a.group < b.group;
        return lower(a.name) > lower(b.name);
    });
    expected.clear();
    for (const Row &x : r)
        expected.push_back(x.recno);
    ASSERT_EQ(table.setOrder("STR(G, 1) + DESCEND(LOWERW(NAME))"), "");
    EXPECT_EQ(walk(), expected);
}

TEST_F(OrderTest, StaysCurrentAcrossEditsAppendsAndDeletes)
{
    // (expectedByK() reads the table in record order and so drops the order:
    // every check walks first and sets the order again afterwards.)
    ASSERT_EQ(table.setOrder("K", "G = 1", true), "");
    // An edited record moves to its key position and stays current.
    const uint32_t first = walk().front();
    table.goToRecno(first);
    table.setNumber(0, -5);
    table.post();
    EXPECT_EQ(table.recno(), first);
    std::vector<uint32_t> got = walk();
    EXPECT_EQ(got, expectedByK(true));

    ASSERT_EQ(table.setOrder("K", "G = 1", true), "");
    // Leaving the order by the condition, and joining it.
    got = walk();
    table.goToRecno(got[3]);
    table.setNumber(2, 2);
    table.post();
    EXPECT_EQ(table.keyPosition(), 0u);
    table.next(); // goes on from where the record would stand
    EXPECT_EQ(table.recno(), got[4]);
    uint32_t outsider = 0;
    for (const Row &r : [&] {
             std::vector<Row> all;
             for (uint32_t n = 1; n <= table.physicalCount(); ++n) {
                 table.goToRecno(n);
                 all.push_back({n, table.getNumber(0), table.getText(1), static_cast<int>(*table.getNumber(2))});
             }
             return all;
         }())
        if (r.group == 0 && !outsider)
            outsider = r.recno;
    table.goToRecno(outsider);
    table.setNumber(2, 1);
    table.setNull(0);
    table.post();
    EXPECT_GT(table.keyPosition(), 0u); // it joined
    for (int i = 0; i < 5; ++i) {
        table.append();
        table.setNumber(0, 10 + i);
        table.setText(1, "new");
        table.setNumber(2, i % 2); // every other one joins
        table.post();
    }
    got = walk();
    table.goToRecno(got[2]);
    table.deleteRecord();
    EXPECT_EQ(table.recno(), got[3]);
    table.goToRecno(got.back());
    table.deleteRecord();
    got = walk();
    EXPECT_EQ(got, expectedByK(true));
}

TEST_F(OrderTest, RecordOrderWithAFilter)
{
    ASSERT_EQ(table.setOrder("RECNO()", "G = 2"), "");
    std::vector<uint32_t> expected;
    for (const Row &r : rows())
        if (r.group == 2)
            expected.push_back(r.recno);
    ASSERT_EQ(table.setOrder("RECNO()", "G = 2"), "");
    EXPECT_EQ(walk(), expected);
    ASSERT_EQ(table.setOrder("recno()", "G = 2", true), "");
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(walk(), expected);
    EXPECT_EQ(table.recordCount(), expected.size());
}

TEST_F(OrderTest, AFailedOrderKeepsThePreviousOne)
{
    ASSERT_EQ(table.setOrder("K", "G = 1"), "");
    const std::vector<uint32_t> before = walk();
    EXPECT_EQ(table.setOrder("NOPE"), "Unknown field NOPE (position 1)");
    EXPECT_EQ(table.setOrder("K", "K + 1"), "The condition is not a logical expression");
    EXPECT_EQ(table.setOrder("K", "G = "), "Syntax error: the expression ends too early (position 5)");
    int calls = 0;
    table.setProgressCallback([&](int percent) {
        EXPECT_GE(percent, 0);
        EXPECT_LE(percent, 100);
        return ++calls < 3;
    });
    EXPECT_EQ(table.setOrder("NAME"), "Stopped by the user");
    EXPECT_EQ(table.orderKey(), "K");
    EXPECT_EQ(table.orderCondition(), "G = 1");
    EXPECT_EQ(walk(), before);
    table.clearProgressCallback();
    table.clearOrder();
    EXPECT_EQ(table.orderName(), "");
    EXPECT_EQ(table.recordCount(), 300u);
}
