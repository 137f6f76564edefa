/*
 * Lists the command table's menu entries with their depth, and offers them in a dialog as a check
 * list of which ones the custom menu shows. Each show reads the menu file afresh into m_lines and
 * fills the list from it, row for row, so a row number is also an index into m_lines. Ticking a
 * box changes only m_lines; the file is written when OK is pressed, and Cancel leaves it as it
 * was.
 */
#include "app/menu_editor.h"

#include "app/main_commands.h"
#include "core/interaction.h"
#include "core/message_boxes.h"
#include "core/startup_state.h"
#include "platform/ini_file.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <map>

std::vector<CustomMenuItem> MainMenuItems()
{
    const std::vector<CommandDef> &commands = MainCommands();
    std::map<QString, QString> parentOf;  // menus of the table and their parents
    // The menus are collected in a pass of their own, so an entry may stand before its parent menu
    // in the table.
    for (const CommandDef &d : commands)
        if (d.kind == CommandKind::Menu)
            parentOf[QLatin1String(d.name)] = d.parent ? QString::fromLatin1(d.parent) : QString();
    std::vector<CustomMenuItem> items;
    for (const CommandDef &d : commands) {
        if (d.kind == CommandKind::Button)
            continue;
        // A menu-bar menu and an item of a pop-up menu have no parent
        // menu here: depth 1; each menu above adds one.
        int depth = 1;
        QString parent = d.parent ? QString::fromLatin1(d.parent) : QString();
        // An item in a submenu of a menu-bar menu climbs twice and gets depth 3, the highest
        // given. The count() test comes before the lookup because operator[] would add an unknown
        // name to the map.
        while (!parent.isEmpty() && parentOf.count(parent) && depth < 3) {
            ++depth;
            parent = parentOf[parent];
        }
        items.push_back({QString::fromLatin1(d.name), QString::fromUtf8(d.caption), depth});
    }
    return items;
}

TMenuEditor::TMenuEditor(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("MenuEditor"));
    setWindowTitle(QStringLiteral("Custom menu editor"));
    auto *layout = new QVBoxLayout(this);
    MenuList = new QListWidget(this);
    MenuList->setObjectName(QStringLiteral("MenuList"));
    layout->addWidget(MenuList);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &TMenuEditor::OKBtnClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    connect(MenuList, &QListWidget::itemChanged, this, &TMenuEditor::itemChanged);
    resize(360, 520);
}

void TMenuEditor::showEvent(QShowEvent *event)
{
    FormActivate();
    QDialog::showEvent(event);
}

void TMenuEditor::FormActivate()
{
    MenuList->hide();
    {
        const QSignalBlocker block(MenuList);
        MenuList->clear();
    }
    m_lines.clear();
    try {
        IniFile file(CustomMenuFileName().isEmpty() ? IniFolder + QStringLiteral("MENU.DEF") : CustomMenuFileName());
        m_lines = CustomMenuLines(MainMenuItems(), file);
    } catch (const std::exception &e) {
        ShowErrorMessage(QString::fromUtf8(e.what()));
    }
    // Setting flags and marks on an item already in the list emits itemChanged; the handler must
    // not take this filling for the user's ticks.
    const QSignalBlocker block(MenuList);
    for (const CustomMenuLine &line : m_lines) {
        auto *item = new QListWidgetItem(line.text, MenuList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(line.checked ? Qt::Checked : Qt::Unchecked);
    }
    MenuList->scrollToTop();
    MenuList->show();
}

void TMenuEditor::itemChanged(QListWidgetItem *item)
{
    const int row = MenuList->row(item);
    if (row < 0 || row >= static_cast<int>(m_lines.size()))
        return;
    // The first line stands for the whole menu bar: it stays checked.
    if (row == 0 && item->checkState() != Qt::Checked) {
        // Putting the mark back would call this handler again. The return comes before m_lines is
        // touched, so the first line keeps the mark it was read with.
        const QSignalBlocker block(MenuList);
        item->setCheckState(Qt::Checked);
        InteractionService::instance().sound();
        return;
    }
    m_lines[static_cast<std::size_t>(row)].checked = item->checkState() == Qt::Checked;
}

void TMenuEditor::OKBtnClick()
{
    // accept() is reached only after the write succeeded; on an error the dialog stays open with
    // its marks, to try again or cancel.
    try {
        IniFile file(CustomMenuFileName().isEmpty() ? IniFolder + QStringLiteral("MENU.DEF") : CustomMenuFileName());
        WriteCustomMenuMarks(m_lines, file);
    } catch (const std::exception &e) {
        ShowErrorMessage(QString::fromUtf8(e.what()));
        return;
    }
    accept();
}
