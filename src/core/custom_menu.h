#pragma once
// The custom menu file "MENU.DEF" (section "CUSTOMMENU"): which menu items
// may be hidden and whether each shows. The editor lists the items the
// file names, indented by their depth, as a check list, and writes the
// marks back. The first line stands for the menu bar as a whole and is
// never written.
#include <QString>

#include <vector>

class IniFile;

inline const QString kCustomMenuSection = QStringLiteral("CUSTOMMENU");

// A menu item in the main window's order.
struct CustomMenuItem
{
    QString name;     // its key in the file
    QString caption;  // "&File"
    int depth = 1;    // 0 no parent, 1 on the menu bar or a pop-up menu, 2 below, 3 deeper
};

struct CustomMenuLine
{
    QString text;     // as listed
    QString name;     // the item's key
    bool checked = false;
    bool keyed = false;  // the file names the item
};

// "TRUE" in any letter case, or a number other than 0.
bool CustomMenuValueShown(const QString &value);

// The editor's lines: every keyed item, its caption without its first "&"
// after three blanks per level (upper-cased at depth 0), checked as its
// value reads; before any keyed item, the first item without a key,
// upper-cased and checked.
std::vector<CustomMenuLine> CustomMenuLines(const std::vector<CustomMenuItem> &items, const IniFile &file);

// OK: "1" or "0" for every keyed line after the first.
void WriteCustomMenuMarks(const std::vector<CustomMenuLine> &lines, IniFile &file);

// IniFolder + "MENU.DEF" (found without regard to case).
QString CustomMenuFileName();
