/*
 * Keeps the list of add-on tools in numbered slots of the settings file, registers a tool
 * announced by an INS file, and plans how a module runs over the chosen variables. ParseAddonValue
 * and FormatAddonValue define the stored text, and the settings functions go through them.
 * AddonListModel edits a list with one selected item, while CheckAddonProperties vets an entry
 * before it is kept.
 */
#include "core/addon_tools.h"

#include "core/message_table.h"
#include "core/settings_text.h"
#include "core/startup_state.h"
#include "platform/ini_file.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

std::vector<AddonInfoType> AddonList;
AddonInfoType CurrentAddon;

namespace {

const QString kSection = QStringLiteral("Addons");

QString slotKey(int n)
{
    return QStringLiteral("Addon") + QString::number(n);
}

bool flagAt(const QString &flags, int i)
{
    // A flag text that is too short reads as off for the positions it lacks.
    return i < flags.size() && flags[i] == QLatin1Char('1');
}

// The program of a stored value: the text between its first and second comma.
QString storedProgram(const QString &value)
{
    return ParseAddonValue(value).AddonProgram;
}

} // namespace

AddonInfoType ParseAddonValue(const QString &value)
{
    AddonInfoType a;
    // "Tool,C:/a.exe,-x,1,1121001" gives parameters "-x,1" and flags "1121001": Wait and Module
    // on, type 2, Dictionnary on, RemoveMissing and Minimized off, RecordNum on.
    const QStringList parts = value.split(QLatin1Char(','));
    a.AddonTitle = parts[0].left(kAddonTitleLength);
    if (parts.size() == 1)
        return a;
    a.AddonProgram = parts[1];
    if (parts.size() == 2) {
        // "title,program": the declared short form, default flags.
        a.RemoveMissing = true;
        return a;
    }
    // Parameters may hold commas, so whatever lies between the program and the last comma belongs
    // to them. With three parts this is empty and the third part is the flags.
    a.AddonParam = parts.mid(2, parts.size() - 3).join(QLatin1Char(','));
    const QString flags = parts.last();
    a.Wait = flagAt(flags, 0);
    a.Module = flagAt(flags, 1);
    a.TypeOfModule = flags.size() > 2 && flags[2] >= QLatin1Char('0') && flags[2] <= QLatin1Char('9')
                         ? flags[2].unicode() - '0'
                         : 0;
    a.Dictionnary = flagAt(flags, 3);
    a.RemoveMissing = flagAt(flags, 4);
    a.Minimized = flagAt(flags, 5);
    a.RecordNum = flagAt(flags, 6);
    return a;
}

QString FormatAddonValue(const AddonInfoType &a)
{
    const auto d = [](bool b) { return b ? QLatin1Char('1') : QLatin1Char('0'); };
    // The order is the one ParseAddonValue reads by position, so TypeOfModule must be a single
    // digit or the later flags shift.
    QString flags;
    flags += d(a.Wait);
    flags += d(a.Module);
    flags += QString::number(a.TypeOfModule);
    flags += d(a.Dictionnary);
    flags += d(a.RemoveMissing);
    flags += d(a.Minimized);
    flags += d(a.RecordNum);
    return a.AddonTitle + QLatin1Char(',') + a.AddonProgram + QLatin1Char(',') + a.AddonParam + QLatin1Char(',') +
           flags;
}

std::vector<AddonInfoType> ReadAddonSettings(const IniFile &ini)
{
    std::vector<AddonInfoType> list;
    // Empty slots are skipped, so a place in the list is not a slot number: Addon1 and Addon3
    // become items 0 and 1, and WriteAddonSettings stores them as Addon1 and Addon2.
    for (int n = 1; n <= kMaxAddons; ++n) {
        const QString value = IniReadText(ini, kSection, slotKey(n));
        if (!value.isEmpty())
            list.push_back(ParseAddonValue(value));
    }
    return list;
}

void WriteAddonSettings(IniFile &ini, const std::vector<AddonInfoType> &list)
{
    IniFile::Batch batch(ini);
    // Clears the slots first, so a shortened list leaves no old entries behind. Items beyond
    // kMaxAddons are not written.
    for (int n = 1; n <= kMaxAddons; ++n)
        ini.deleteKey(kSection, slotKey(n));
    const int count = std::min<int>(static_cast<int>(list.size()), kMaxAddons);
    for (int i = 0; i < count; ++i)
        IniWriteText(ini, kSection, slotKey(i + 1), FormatAddonValue(list[static_cast<std::size_t>(i)]));
    batch.commit();
}

// Takes the program folder from the first line of the INS file, picks a slot, stores the tool
// there and removes the INS file. Each early return leaves the settings unchanged.
void RegisterAddonFromIns(IniFile &ini, const QString &insFolder, const QString &insName, const QString &caption,
                          const QString &programFile, const QString &parameters, int flags)
{
    QString folder = insFolder;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const QString insPath = folder + insName;
    if (!QFileInfo(insPath).isFile())
        return;
    QFile ins(insPath);
    if (!ins.open(QIODevice::ReadOnly))
        return;
    QString programFolder = DecodeSettingsText(ins.readLine()).trimmed();
    ins.close();
    // An empty first line means the tool lies in ExeFolder, which must pass the same absolute-path
    // test.
    if (programFolder.isEmpty())
        programFolder = ExeFolder;
    // A relative folder would be resolved against whatever folder we run in.
    if (!QFileInfo(programFolder).isAbsolute())
        return;
    if (!programFolder.endsWith(QLatin1Char('/')))
        programFolder += QLatin1Char('/');
    const QString program = programFolder + programFile;
    const QString fileName = QFileInfo(programFile).fileName();

    int slot = 0;
    bool exact = false;
    // Takes the lowest slot that is free or holds a program of the same file name, in whatever
    // folder. The loop runs on after a slot is found because exact must cover the whole range.
    for (int n = 1; n <= kMaxAddons; ++n) {
        const QString value = IniReadText(ini, kSection, slotKey(n));
        const QString stored = storedProgram(value);
        exact = exact || stored == program;
        if (slot == 0 && (value.isEmpty() || QFileInfo(stored).fileName().compare(fileName, Qt::CaseInsensitive) == 0))
            slot = n;
    }
    // No slot is left; the INS file stays, so a later call can try again.
    if (slot == 0)
        return;
    // An INS file that stays would register the tool again at every start,
    // undoing the user's edits of its slot.
    if (exact && !QFile::remove(insPath))
        return;
    IniWriteText(ini, kSection, slotKey(slot),
                 caption + QLatin1Char(',') + program + QLatin1Char(',') + parameters + QLatin1Char(',') +
                     QString::number(flags));
    // A new registration is stored first, so a failed write cannot lose the INS file's
    // information. If this removal fails, the next call finds the program stored and must remove
    // the file before writing.
    if (!exact)
        QFile::remove(insPath);
}

bool IsScriptTool(const QString &program)
{
    const QString suffix = QFileInfo(program).suffix();
    return suffix.compare(QLatin1String("scr"), Qt::CaseInsensitive) == 0 ||
           suffix.compare(QLatin1String("scz"), Qt::CaseInsensitive) == 0;
}

int EffectiveModuleType(int type)
{
    // Types 6 to 9 are run like type 1; other values pass unchanged.
    return type >= 6 && type <= 9 ? 1 : type;
}

bool ModuleVariablesSuffice(int type, int xCount, int yCount)
{
    // Types 0 and 1 handle the lists separately, so one variable in either is enough. The others
    // need both lists filled.
    return EffectiveModuleType(type) < 2 ? xCount + yCount > 0 : xCount > 0 && yCount > 0;
}

// Ranges count from 1, and 0, 0 means no variable of that list. With nx 2 and ny 3, type 0 gives 5
// runs, type 1 gives 2, type 2 gives 6, type 3 gives 2, type 4 gives 3 and type 5 gives 1.
std::vector<ModuleRun> ModuleRunPlan(int type, int nx, int ny)
{
    std::vector<ModuleRun> runs;
    const auto add = [&runs](int fx, int lx, int fy, int ly) {
        // The size before the push gives the run its number, starting at 1.
        runs.push_back({fx, lx, fy, ly, static_cast<int>(runs.size()) + 1});
    };
    switch (EffectiveModuleType(type)) {
    case 0:
        for (int x = 1; x <= nx; ++x)
            add(x, x, 0, 0);
        for (int y = 1; y <= ny; ++y)
            add(0, 0, y, y);
        break;
    case 1:
        if (nx > 0)
            add(1, nx, 0, 0);
        if (ny > 0)
            add(0, 0, 1, ny);
        break;
    case 2:
        for (int x = 1; x <= nx; ++x)
            for (int y = 1; y <= ny; ++y)
                add(x, x, y, y);
        break;
    case 3:
        // Without this test an empty y list would give runs over the range 1..0.
        if (ny > 0)
            for (int x = 1; x <= nx; ++x)
                add(x, x, 1, ny);
        break;
    case 4:
        if (nx > 0)
            for (int y = 1; y <= ny; ++y)
                add(1, nx, y, y);
        break;
    case 5:
        // An empty list becomes 0, 0, since its count serves as the last index.
        if (nx > 0 || ny > 0)
            add(nx > 0 ? 1 : 0, nx, ny > 0 ? 1 : 0, ny);
        break;
    default:
        // An unknown type gives an empty plan.
        break;
    }
    return runs;
}

QStringList AddonListModel::titles() const
{
    QStringList t;
    for (const AddonInfoType &a : m_list)
        t << a.AddonTitle;
    return t;
}

void AddonListModel::add(const AddonInfoType &addon)
{
    if (!canAdd())
        return;
    m_list.push_back(addon);
}

void AddonListModel::replaceSelected(const AddonInfoType &addon)
{
    // A negative m_selected means nothing is selected.
    if (m_selected >= 0)
        m_list[static_cast<std::size_t>(m_selected)] = addon;
}

void AddonListModel::deleteSelected()
{
    if (m_selected < 0)
        return;
    m_list.erase(m_list.begin() + m_selected);
    // The selection moves to the item that took the deleted place, or to the new last one:
    // deleting item 2 of three selects 1. Emptying the list gives -1, which is no selection.
    if (m_selected >= static_cast<int>(m_list.size()))
        m_selected = static_cast<int>(m_list.size()) - 1;
}

void AddonListModel::moveUp()
{
    if (!canMoveUp())
        return;
    std::swap(m_list[static_cast<std::size_t>(m_selected)], m_list[static_cast<std::size_t>(m_selected - 1)]);
    // The selection follows the moved item, so repeated calls carry it further.
    --m_selected;
}

void AddonListModel::moveDown()
{
    if (!canMoveDown())
        return;
    std::swap(m_list[static_cast<std::size_t>(m_selected)], m_list[static_cast<std::size_t>(m_selected + 1)]);
    ++m_selected;
}

// Returns an empty text when the entry is acceptable, else the message to show. It also changes
// the entry: a missing title is taken from the program's file name and remains even if a later
// check fails.
QString CheckAddonProperties(AddonInfoType &addon)
{
    if (addon.AddonTitle.isEmpty()) {
        addon.AddonTitle = QFileInfo(addon.AddonProgram).fileName();
        if (addon.AddonTitle.isEmpty())
            return GetIntlString(757);
    }
    // The stored form separates its fields by commas.
    if (addon.AddonTitle.contains(QLatin1Char(',')) || addon.AddonProgram.contains(QLatin1Char(',')))
        return QStringLiteral("A comma is not allowed in the title or the program path");
    const QFileInfo program(addon.AddonProgram);
    // A relative path is refused even if the file exists, and so is a folder.
    if (!program.isAbsolute() || !program.isFile())
        return GetIntlString(758);
    // Cut to the length ParseAddonValue keeps, so the title reads back unchanged.
    addon.AddonTitle = addon.AddonTitle.left(kAddonTitleLength);
    return {};
}
