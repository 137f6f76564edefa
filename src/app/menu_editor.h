#pragma once
// The custom menu editor: the menu items "MENU.DEF" names, as a check list
// indented by their depth; OK writes the marks back.
#include "core/custom_menu.h"

#include <QDialog>

#include <vector>

class QListWidget;
class QListWidgetItem;

// The main window's menu items in command-table order, with their depth.
std::vector<CustomMenuItem> MainMenuItems();

class TMenuEditor : public QDialog
{
    Q_OBJECT
public:
    explicit TMenuEditor(QWidget *parent = nullptr);

    QListWidget *MenuList;

    // Reads the file into the list (on activation).
    void FormActivate();
    void OKBtnClick();
    const std::vector<CustomMenuLine> &lines() const { return m_lines; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void itemChanged(QListWidgetItem *item);
    std::vector<CustomMenuLine> m_lines;
};
