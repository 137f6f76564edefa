/*
 * Builds one GraphPage with fixed data for the chart kind number it is given. makePage starts the
 * page, a few fields common to all kinds follow, and the switch then fills data, statistics,
 * labels and axis settings, with kinds of the same data layout sharing a branch. The decimals are
 * worked out last, from the axis fields the switch has set. A kind without a branch, such as 16,
 * comes back with the common fields only.
 */
#pragma once
// One small page of every chart kind, laid out as the engines lay them out.
#include "page_builders.h"

inline GraphPage samplePage(int kind)
{
    GraphPage p = makePage(kind, QStringLiteral("Chart of kind %1\r\nsecond line").arg(kind));
    p.GType = 2;
    p.Shadow = 1;
    p.Depth3D = 50;
    p.Angle3D = 330350;
    switch (kind) {
    case 1:
    case 3:
    case 11:
    case 22:
        // Kind 11 gets a negative value, -2 in place of 5, and further down a GYmax of 0 in place
        // of 6.
        setData(p, {{3}, {kind == 11 ? -2.0 : 5.0}, {2}, {4}});
        // Labels are appended, not assigned: makePage has already put entries in GLabels, the
        // title among them at index 2.
        p.GLabels << "North" << "South" << "East" << "West";
        p.GYmax = kind == 11 ? 0 : 6;
        p.GYgap = 1;
        p.GnbY = 4;
        break;
    case 4:
        setData(p, {{40}, {25}, {20}, {10}, {5}});
        p.GLabels << "A" << "B" << "C" << "D" << "E";
        break;
    case 2:
        setColumn(p, {1.2, 1.7, 2.4, 3.1, 3.3, 2.1, 2.2, 2.5, 2.8, 4.5, 2.6, 2.9});
        p.GXmin = 0;
        p.GXMax = 5;
        p.GXGap = 1;
        p.GnbY = 5;
        p.Option2 = 1;
        // Starts with the rounded mean of the values above, 31.3 / 12 = 2.608, and ends with their
        // count, so it must change with them.
        setStat(p, {{2.6, 0.7, 12}});
        break;
    case 5:
    case 6:
    case 14:
    case 15:
        setData(p, {{0, 0, 0}, {0.1, 0.4, 0.05}, {0.3, 0.7, 0.2}, {0.6, 0.9, 0.5}, {1, 1, 1}});
        p.GnbY = 5;
        p.GXmin = 0;
        p.GXMax = 1;
        p.GXGap = 0.2;
        p.GYmin = 0;
        p.GYmax = 1;
        p.GYgap = 0.2;
        break;
    case 7:
        // Two series (rows) over three categories (columns).
        setData(p, {{3, 5, 2}, {4, 1, 6}});
        p.GNbX = 2;
        p.GnbY = 3;
        // The three categories come first, then the two series.
        p.GLabels << "Q1" << "Q2" << "Q3" << "Men" << "Women";
        p.GrOptions = 2;
        break;
    case 8:
    case 21:
        // Group 1 then group 2, five values each.
        setColumn(p, {1.2, 1.7, 2.4, 3.1, 3.3, 2.1, 2.2, 2.5, 2.8, 4.5});
        // One row per group, holding the mean first and the count, minimum and maximum last: 11.7
        // / 5 = 2.34 for group 1, 14.1 / 5 = 2.82 for group 2.
        setStat(p, {{2.34, 0.717, 5, 1.2, 3.3}, {2.82, 0.967, 5, 2.1, 4.5}});
        p.Option3 = 1;
        p.Option2 = 1;
        p.GXmin = 0;
        p.GXMax = 5;
        p.GXGap = 1;
        p.GnbY = 5;
        p.GLabels << "Group 1" << "Group 2";
        break;
    case 9:
    case 10:
        setData(p, {{4}, {6}, {5}});
        setStat(p, {{1}, {1.5}, {0.5}});
        p.GnbY = 3;
        p.GYmin = 0;
        p.GYmax = 10;
        p.GYgap = 1;
        p.Option1 = 1;
        p.Option2 = 1;
        p.GLabels << "Low" << "Mid" << "High";
        break;
    case 12:
    case 13:
        setData(p, {{1, 3.1}, {2, 4.8}, {3, 7.2}, {4, 8.9}, {5, 11.1}, {6, 3.5e38}});
        setStat(p, {{1, 2, 0, 0, 0, 0, 0}});
        p.GnbY = 6;
        p.GXmin = 0;
        p.GXMax = 7;
        p.GXGap = 1;
        break;
    case 17:
        setData(p, {{1, 12, 3.5e38}, {2, 3.5e38, 1}, {2, -1, 3.5e38}});
        setStat(p, {{2, 3}, {4, 5}, {5, 6}, {6, 8}, {9, 10}});
        p.GNbX = 2;
        p.GnbY = 3;
        p.GLabels << "Before" << "After";
        break;
    case 18:
        setData(p, {{9, 9.5}, {11, 10}, {10, 10.2}, {3.5e38, 10.1}, {12, 10.5}, {8, 10}, {10, 10}});
        setStat(p, {{10}, {3}});
        p.GnbY = 7;
        p.Option1 = 1;
        p.Option2 = 1;
        break;
    case 19:
        setData(p, {{1, 2, 2}, {1, 4, 3}, {1, 6, 5}, {2, 1, 1}, {2, 1, 1}});
        setStat(p, {{3}, {1}});
        p.GnbY = 5;
        p.Option2 = 3;
        p.Option3 = 1;
        p.Option4 = 1;
        break;
    case 20:
        setData(p, {{1, 10, 11, 12, 9, 1}, {2, 12, 12, 14, 10, 1.2}, {3, 11, 13, 15, 11, 0.8}, {4, 13, 14, 16, 12, 1}});
        p.GnbY = 4;
        p.Option4 = 3;
        break;
    default:
        break;
    }
    // Must follow the switch, which sets the starts and gaps passed here; kind 5, for example,
    // passes 0, 0.2, 0, 0.2.
    p.NbDecimals = NbDecimalsFor(p.GXmin, p.GXGap, p.GYmin, p.GYgap);
    return p;
}
