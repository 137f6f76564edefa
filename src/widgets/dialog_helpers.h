#pragma once
// Small helpers that the dialogs share.
#include <QString>

#include <functional>

class QCheckBox;
class QComboBox;
class QDialog;
class QDialogButtonBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QWidget;

// A combo history on a Qt combo box (see AddToHistory in core/form_settings.h);
// the combo's text becomes text in every case.
void AddToComboHistory(QComboBox *combo, const QString &text, int max);

// An OK and a Cancel button that accept and reject the dialog.
QDialogButtonBox *OkCancelButtons(QDialog *dialog);

// A check box or a radio button with its object name (the name its
// settings entry takes) and caption.
QCheckBox *NamedCheckBox(const char *name, const char *caption, QWidget *parent);
QRadioButton *NamedRadioButton(const char *name, const char *caption, QWidget *parent);

// Where the selection of a line edit starts and its length; the caret and
// 0 without a selection.
void LineEditSelection(const QLineEdit *edit, int &start, int &length);

// Enables or disables a control; Qt's palette gives the disabled look.
void SetControlEnabled(QWidget *control, bool enabled);

// Puts control 5 pixels right of anchor.
void PlaceRightOf(const QWidget *anchor, QWidget *control);

// The x position just right of a control's visible content, for placing the
// next control: a label's left + its caption width + 4; a spin box, combo
// box or push button's left + width + 4; a check box or radio button's left
// + its caption width + 22. Captions are measured with the main window's
// font. Other controls count like a spin box.
int ControlRightEdge(const QWidget *control);

// On a double click of an option group: when any check box directly inside
// the group is unchecked all of them get checked, otherwise all unchecked.
void ToggleGroupCheckBoxes(QGroupBox *group);

// Around copying a grid: the first shows every column and remembers which
// were hidden, the second hides them again.
void UnhideGridColumns(QTableWidget *grid);
void RehideGridColumns(QTableWidget *grid);

// The two lists of a move dialog: pressing an item in one list clears the
// other's selection and turns `move` to point away from it (">" from the
// left list, "<" from the right); a double click also moves the item.
void ConnectMoveLists(QPushButton *move, QListWidget *left, QListWidget *right,
                      const std::function<void()> &moveClick);
