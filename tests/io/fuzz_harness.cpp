/*
 * Puts the input bytes into one temporary file, opens it with TStataObj and, when that succeeds,
 * walks the observations twice: first reading each variable through the accessors, then under a
 * filter on the first variable. A refused file ends the run early, and a StataError ends the walks
 * quietly. Both ends clear the boxes shown so far.
 */
#include "fuzz_harness.h"

#include "io/stata_obj.h"

#include "core/interaction.h"

#include <QFile>
#include <QTemporaryDir>

namespace stata_fuzz {

void runInput(const uint8_t *data, std::size_t size)
{
    // Static, so all calls in a process share the folder and file; Truncate drops the bytes of a
    // longer earlier input.
    static QTemporaryDir dir;
    InteractionService::instance().setMode(InteractionService::Mode::NonInteractive);
    const QString path = dir.filePath(QStringLiteral("input.dta"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        f.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    }
    TStataObj s;
    if (!s.OpenStataFile(path)) {
        InteractionService::instance().clearShownBoxes();
        return;
    }
    try {
        for (s.First(); !s.StataEof; s.Next()) {
            for (int v = 0; v < s.NbVar; ++v) {
                s.ReadVarAsString(v, true);
                s.ReadVarAsString(v, false);
                s.ReadVarAsWideString(v, false);
                s.ReadVarAsInteger(v, false);
                s.ReadVarAsInteger(v, true);
                s.ReadVarAsFloat(v, false);
                s.ReadVarAsFloat(v, true);
                s.isStrlsOriginal(v);
            }
        }
        if (s.NbVar > 0) {
            const QString &name = s.varList[0].vname;
            // For a first variable named age this gives "age = age or _POS(a", a tab, then "age)".
            s.Filter = QStringLiteral("%1 = %1 or _POS(a\t%1)").arg(name);
            s.ApplyFilter();
            for (s.First(); !s.StataEof; s.Next())
                s.ReadVarAsString(0, true);
        }
    } catch (const StataError &) {
    }
    InteractionService::instance().clearShownBoxes();
}

} // namespace stata_fuzz
