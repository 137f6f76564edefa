#include "core/preference_values.h"

#include "core/settings_text.h"
#include "core/startup_state.h"
#include "platform/ini_file.h"

#include <map>

namespace {

const QString kSection = QStringLiteral("PREFERENCES");

int defaultOf(const QString &name)
{
    static const std::map<QString, int> defaults = {
        {QStringLiteral("BeepOnError"), 1}, {QStringLiteral("ShortMenu"), 0},   {QStringLiteral("ShowStatusBar"), 1},
        {QStringLiteral("ShowToolbar"), 1}, {QStringLiteral("ShowHints"), 1},   {QStringLiteral("PopUpGraph"), 1},
        {QStringLiteral("SaveDesktop"), 0}, {QStringLiteral("ScrollBars"), 1},  {QStringLiteral("PopUpStat"), 1},
        {QStringLiteral("AutoRecord"), 0},  {QStringLiteral("MinCellWidth"), 1}, {QStringLiteral("Largeur"), 90},
        {QStringLiteral("ConfirmTransformation"), 1}, {QStringLiteral("ConfirmNewVar"), 1},
    };
    const auto it = defaults.find(name);
    return it == defaults.end() ? 0 : it->second;
}

} // namespace

bool PreferenceChecked(const QString &name)
{
    return PreferenceNumber(name) != 0;
}

int PreferenceNumber(const QString &name)
{
    const int def = defaultOf(name);
    return MainIni ? MainIni->readInteger(kSection, name, def) : def;
}

QString PreferenceText(const QString &name)
{
    return MainIni ? IniReadText(*MainIni, kSection, name) : QString();
}

bool MenuCustomChecked()
{
    return PreferenceText(QStringLiteral("Menu")).compare(QLatin1String("Custom"), Qt::CaseInsensitive) == 0;
}

void SetPreferenceChecked(const QString &name, bool checked)
{
    if (MainIni) {
        try {
            MainIni->writeBool(kSection, name, checked);
        } catch (const std::exception &) {
        }
    }
}
