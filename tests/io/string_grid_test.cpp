#include "io/string_grid.h"

#include "qstring_print.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

// Expected values by hand: the German locale reads "," as its decimal
// separator and "." as its group separator.
TEST(ClassifyGridCell, NumbersAndPercentsInTheLocalesFormat)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    using K = GridCellValue::Kind;
    const struct
    {
        const char *text;
        K kind;
        double value;
        int decimals;
    } cases[] = {
        {"12,5", K::Number, 12.5, 1},
        {"-987654321", K::Number, -987654321, 0},
        {"0,125", K::Number, 0.125, 3},
        {"45%", K::Percent, 0.45, 1},
        {"12,5%", K::Percent, 0.125, 1},
        {"=A1", K::Text, 0, 0},
        {"abc", K::Text, 0, 0},
        {"", K::Text, 0, 0},
        {"4%5", K::Text, 0, 0},
        {"%%", K::Text, 0, 0},
        {"12.5.3", K::Text, 0, 0},
    };
    for (const auto &c : cases) {
        const GridCellValue v = ClassifyGridCell(c.text, german);
        EXPECT_EQ(v.kind, c.kind) << c.text;
        if (c.kind != K::Text) {
            EXPECT_DOUBLE_EQ(v.value, c.value) << c.text;
            EXPECT_EQ(v.decimals, c.decimals) << c.text;
        }
    }
    EXPECT_EQ(ClassifyGridCell("12.5", QLocale::c()).decimals, 1);
}

} // namespace
