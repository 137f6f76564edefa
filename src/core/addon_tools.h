#pragma once
// The Tools menu's add-on tools: plain programs, scripts and analysis
// modules. The records, their stored form in section "Addons" of the
// settings file, the tools list that the setup dialogs edit, the
// installer records and the plan of a module's runs. No windows here.
#include <QString>
#include <QStringList>

#include <vector>

class IniFile;

struct AddonInfoType
{
    QString AddonTitle;
    QString AddonProgram;
    QString AddonParam;
    bool Wait = false;
    bool Module = false;
    int TypeOfModule = 0;  // 0..9; 6 to 9 behave as 1
    bool Dictionnary = false;
    bool RemoveMissing = false;
    bool Minimized = false;
    bool RecordNum = false;

    bool operator==(const AddonInfoType &) const = default;
};

inline constexpr int kMaxAddons = 10;
inline constexpr int kAddonTitleLength = 40;

// The tools in menu order, and the one being run.
extern std::vector<AddonInfoType> AddonList;
extern AddonInfoType CurrentAddon;

// Stored value to record. "title,program" keeps the program; with three or
// more commas the flags follow the last one and the parameters run from the
// second comma to the last, so a comma inside the parameters survives.
AddonInfoType ParseAddonValue(const QString &value);
// Record to stored value: title,program,parameters,seven digits.
QString FormatAddonValue(const AddonInfoType &addon);

// Reads "Addon1" to "Addon10" of section "Addons" in order; empty keys are
// skipped.
std::vector<AddonInfoType> ReadAddonSettings(const IniFile &ini);
// Deletes "Addon1" to "Addon10" and writes one key per tool in list order
// (the first ten).
void WriteAddonSettings(IniFile &ini, const std::vector<AddonInfoType> &list);

// Registers a tool an installer announced by an INS file in insFolder (the
// system's settings folder): the file's first line is the program's folder
// (blank: ExeFolder). The first slot that is empty or names a program with
// the same file name gets caption,folder+program,parameters,flags, and the
// INS file is deleted; when it cannot be deleted the slot is written only
// while no slot holds exactly this program, so a user's edits survive.
void RegisterAddonFromIns(IniFile &ini, const QString &insFolder, const QString &insName, const QString &caption,
                          const QString &programFile, const QString &parameters, int flags);

// A script tool: the program's extension is .SCR or .SCZ, any case.
bool IsScriptTool(const QString &program);
// A type's run rule: 6 to 9 behave as 1.
int EffectiveModuleType(int type);
// True when the chosen variables are enough for the type.
bool ModuleVariablesSuffice(int type, int xCount, int yCount);

// One run of a module: X and Y positions in the chooser's lists, from 1
// (first 0: none), and the run number from 1.
struct ModuleRun
{
    int firstX = 0, lastX = 0, firstY = 0, lastY = 0;
    int runNumber = 0;
    bool operator==(const ModuleRun &) const = default;
};
std::vector<ModuleRun> ModuleRunPlan(int type, int xCount, int yCount);

// What the two setup dialogs edit: the list, its selection and the states
// of the buttons.
class AddonListModel
{
public:
    explicit AddonListModel(std::vector<AddonInfoType> list = {}) : m_list(std::move(list)) {}

    const std::vector<AddonInfoType> &list() const { return m_list; }
    QStringList titles() const;
    int selected() const { return m_selected; }
    void select(int row) { m_selected = (row >= 0 && row < static_cast<int>(m_list.size())) ? row : -1; }

    bool canAdd() const { return m_list.size() < static_cast<std::size_t>(kMaxAddons); }
    bool canEdit() const { return m_selected >= 0; }
    bool canDelete() const { return m_selected >= 0; }
    bool canMoveUp() const { return m_selected > 0; }
    bool canMoveDown() const { return m_selected >= 0 && m_selected + 1 < static_cast<int>(m_list.size()); }

    void add(const AddonInfoType &addon);
    void replaceSelected(const AddonInfoType &addon);
    void deleteSelected();
    void moveUp();
    void moveDown();

private:
    std::vector<AddonInfoType> m_list;
    int m_selected = -1;
};

// Tool Properties' OK: fills an empty title from the program's file name,
// cuts it to 40 characters. Returns the message to show (the dialog stays
// open), or an empty text when the record is good.
QString CheckAddonProperties(AddonInfoType &addon);
