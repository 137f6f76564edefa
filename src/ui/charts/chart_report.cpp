/*
 * Finds axes and overlays in a report and returns pointers into its vectors, which dangle once the
 * report is changed or destroyed.
 */
#include "ui/charts/chart_report.h"

const AxisReport *ChartReport::axis(const QString &name, int rect) const
{
    for (const AxisReport &a : axes) {
        if (a.name == name && a.axisRect == rect)
            return &a;
    }
    return nullptr;
}

std::vector<const OverlayReport *> ChartReport::overlaysOf(const QString &role) const
{
    std::vector<const OverlayReport *> found;
    for (const OverlayReport &o : overlays) {
        if (o.role == role)
            found.push_back(&o);
    }
    return found;
}
