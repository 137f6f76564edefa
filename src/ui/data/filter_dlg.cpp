/*
 * Lets the user build a filter condition or a sort expression by typing or by clicking operators,
 * digits, fields and functions, then checks it against the table. Every button and list feeds
 * InsertText or InsertDigit, which edit Condition1 at the current selection and leave the caret
 * where typing should go on. As a list takes the focus, the event filter remembers the selection
 * in m_selStart and m_selLength, and m_selKnown says whether that memory still fits the text.
 * Applying or ignoring stores history and settings before the dialog closes; cancelling stores
 * nothing.
 */
#include "ui/data/filter_dlg.h"

#include "analysis/chooser_model.h"
#include "core/form_settings.h"
#include "core/message_boxes.h"
#include "core/message_table.h"
#include "data/query_text.h"
#include "widgets/dialog_helpers.h"
#include "widgets/widget_entries.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// Only the ASCII digits count; QChar::isDigit would also accept those of other scripts.
bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

// The words in parentheses are placeholders: InsertText selects them after inserting, so the first
// key typed replaces them.
const QStringList &TOpFilter::FunctionItems()
{
    static const QStringList items = {
        "ALLTRIM(string)", "AT(searchstring,targetstring)", "CHR(integer)", "CTOD(string)", "DATE()",
        "DAY(datefield)", "DELETED()", "DESCEND(string)", "DTOC(datefield)", "DTOS(datefield)", "EMPTY(field)",
        "IF(logical,trueresult,falseresult)", "LEFT(string,length)", "LEN(expression)", "LOWER(string)",
        "MISSING(field)", "MONTH(datefield)", "ORDER()", "PADC(string,length,character)",
        "PADL(string,length,character)", "RAT(searchstring,targetstring)", "RECNO()", "RIGHT(string,length)",
        "SPACE(length)", "STOD(string)", "STR(number,length,decimals)", "STRZERO(number,length,decimals)",
        "SUBSTR(string,start,length)", "TIME()", "TRANSFORM(expression,picture)", "TRIM(string)", "UPPER(string)",
        "VAL(string)", "YEAR(date)"};
    return items;
}

// Builds the dialog for either mode; the mode decides captions, the direction buttons, the
// settings section and the check made on Apply. Signals are connected before the settings are
// loaded, and the field list is filled explicitly at the end.
TOpFilter::TOpFilter(Mode mode, const xbase::Table &table, QWidget *parent)
    : QDialog(parent), Frame(new QGroupBox(this)), Condition1(new QLineEdit(this)), Condition(new QComboBox(this)),
      SortOrder_Ascending(new QRadioButton(QStringLiteral("&Ascending"), this)),
      SortOrder_Descending(new QRadioButton(QStringLiteral("&Descending"), this)), ListType(new QComboBox(this)),
      Sorted(new QCheckBox(QStringLiteral("Sorted"), this)), FieldList(new QListWidget(this)),
      FunctionList(new QListWidget(this)), ApplyBtn(new QPushButton(QStringLiteral("&Apply"), this)),
      IgnoreBtn(new QPushButton(QStringLiteral("&Ignore"), this)),
      CancelBtn(new QPushButton(QStringLiteral("Cancel"), this)), DecimalBtn(new QPushButton(QStringLiteral("."), this)),
      m_mode(mode), m_table(table)
{
    setObjectName(QStringLiteral("OpFilter"));
    setModal(true);
    const bool sort = mode == Mode::Sort;
    setWindowTitle(GetIntlString(sort ? 622 : 602));
    Frame->setTitle(GetIntlString(sort ? 623 : 601));
    Condition1->setObjectName(QStringLiteral("Condition1"));
    Condition->setObjectName(QStringLiteral("Condition"));
    // Condition holds the history, while Condition1 below holds the text being edited and checked.
    Condition->setEditable(true);
    Condition->setMaxCount(kMaxComboHistory);
    SortOrder_Ascending->setObjectName(QStringLiteral("SortOrder_Ascending"));
    SortOrder_Descending->setObjectName(QStringLiteral("SortOrder_Descending"));
    // The default direction, in force unless the stored settings change it.
    SortOrder_Ascending->setChecked(true);
    SortOrder_Ascending->setVisible(sort);
    SortOrder_Descending->setVisible(sort);
    ListType->setObjectName(QStringLiteral("ListType"));
    Sorted->setObjectName(QStringLiteral("Sorted"));
    FieldList->setObjectName(QStringLiteral("FieldList"));
    FieldList->setToolTip(QStringLiteral("Variables"));
    FunctionList->setObjectName(QStringLiteral("FunctionList"));
    FunctionList->setToolTip(QStringLiteral("xBase functions"));
    FunctionList->addItems(FunctionItems());

    auto *frameLayout = new QVBoxLayout(Frame);
    frameLayout->addWidget(Condition1);
    frameLayout->addWidget(Condition);
    auto *directions = new QHBoxLayout;
    directions->addWidget(SortOrder_Ascending);
    directions->addWidget(SortOrder_Descending);
    directions->addStretch(1);
    frameLayout->addLayout(directions);

    // The operator buttons never take the focus, so the selection they
    // work on stays where the user left it.
    auto *operators = new QGridLayout;
    // Each text starts with a blank to part it from what stands before; InsertText drops the blank
    // where it is not needed.
    const struct
    {
        const char *caption, *text, *hint;
    } buttons[] = {
        {">", " >", nullptr},     {"<", " <", nullptr},         {"<=", " <=", nullptr},
        {">=", " >=", nullptr},   {"<>", " <>", nullptr},       {"=", " =", nullptr},
        {"==", " ==", "exactly equal to"}, {"$", " $", "is contained in"}, {"AND", " AND", nullptr},
        {"OR", " OR", nullptr},   {"NOT", " NOT", nullptr},     {"(   )", " ( )", nullptr},
        {"''", " ''", nullptr},   {"+", " +", nullptr},         {"-", " -", nullptr},
        {"*", " *", nullptr},     {"/", " /", nullptr},
    };
    int at = 0;
    for (const auto &b : buttons) {
        auto *button = new QPushButton(QString::fromUtf8(b.caption), this);
        button->setFocusPolicy(Qt::NoFocus);
        if (b.hint)
            button->setToolTip(QString::fromUtf8(b.hint));
        const QString text = QString::fromUtf8(b.text);
        connect(button, &QPushButton::clicked, this, [this, text] { InsertText(text); });
        // Six buttons to a row: the eighth, with at = 7, lands in row 1, column 1.
        operators->addWidget(button, at / 6, at % 6);
        ++at;
    }
    auto *digits = new QGridLayout;
    for (int d = 0; d <= 9; ++d) {
        auto *button = new QPushButton(QString::number(d), this);
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QPushButton::clicked, this, [this, d] { InsertDigit(QChar('0' + d)); });
        digits->addWidget(button, d / 4, d % 4);
    }
    // The engine reads "." whatever the locale.
    DecimalBtn->setObjectName(QStringLiteral("DecimalBtn"));
    DecimalBtn->setFocusPolicy(Qt::NoFocus);
    connect(DecimalBtn, &QPushButton::clicked, this, [this] { InsertDigit(QLatin1Char('.')); });
    // Digits fill four to a row, so 8 and 9 take the first two places of row 2 and the point the
    // third.
    digits->addWidget(DecimalBtn, 2, 2);

    auto *lists = new QHBoxLayout;
    auto *fieldColumn = new QVBoxLayout;
    fieldColumn->addWidget(ListType);
    fieldColumn->addWidget(Sorted);
    fieldColumn->addWidget(FieldList, 1);
    lists->addLayout(fieldColumn, 1);
    lists->addWidget(FunctionList, 1);

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    for (QPushButton *b : {ApplyBtn, IgnoreBtn, CancelBtn})
        actions->addWidget(b);
    ApplyBtn->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Frame);
    auto *middle = new QHBoxLayout;
    middle->addLayout(operators);
    middle->addLayout(digits);
    layout->addLayout(middle);
    layout->addLayout(lists, 1);
    layout->addLayout(actions);

    connect(ApplyBtn, &QPushButton::clicked, this, &TOpFilter::ApplyClick);
    connect(IgnoreBtn, &QPushButton::clicked, this, &TOpFilter::IgnoreClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // activated comes only from a choice by the user, so filling the history in code does not
    // overwrite the text.
    connect(Condition, &QComboBox::activated, this, [this](int index) {
        Condition1->setText(Condition->itemText(index));
        Condition1->setFocus();
    });
    connect(ListType, &QComboBox::currentIndexChanged, this, [this] { FillFieldList(); });
    connect(Sorted, &QCheckBox::toggled, this, [this] { FillFieldList(); });
    connect(FieldList, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        InsertText(QLatin1Char(' ') + item->text());
    });
    connect(FunctionList, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        InsertText(QLatin1Char(' ') + item->text());
    });
    Condition1->installEventFilter(this);

    // Settings of the last use: the history, the list's type and order, the
    // direction (which the caller then sets from the sort in force).
    {
        // Adding items to an empty combo box selects the first one and would fill the field list
        // too early.
        const QSignalBlocker blocker(ListType);
        ListType->addItems(VarTypeFilterItems());
        ListType->setCurrentIndex(0);
    }
    // The controls and the section name must match those in keepHistoryAndSettings, or stored
    // values would not be found again.
    SettingsEntryList controls;
    AddWidgetEntries(controls, {Condition, ListType, Sorted});
    if (sort)
        AddWidgetEntries(controls, {SortOrder_Ascending, SortOrder_Descending});
    LoadFormSettings(controls, sort ? QStringLiteral("SORT") : QStringLiteral("FILTER"));
    Condition1->clear();
    // Needed even though both controls are connected, since a restored value equal to the present
    // one sends no change signal.
    FillFieldList();
}

QString TOpFilter::conditionText() const
{
    return Condition1->text().trimmed();
}

void TOpFilter::FillFieldList()
{
    // An empty combo selection is -1 and is treated as the first type.
    const QStringList names = VariableListNames(qMax(0, ListType->currentIndex()), Sorted->isChecked());
    FieldList->clear();
    FieldList->addItems(names);
}

// The history is updated first, because Condition is among the controls saved next. A failed save
// is reported but does not keep the dialog open.
void TOpFilter::keepHistoryAndSettings()
{
    AddToComboHistory(Condition, conditionText(), kMaxComboHistory);
    SettingsEntryList controls;
    AddWidgetEntries(controls, {Condition, ListType, Sorted});
    if (m_mode == Mode::Sort)
        AddWidgetEntries(controls, {SortOrder_Ascending, SortOrder_Descending});
    try {
        SaveFormSettings(controls, m_mode == Mode::Sort ? QStringLiteral("SORT") : QStringLiteral("FILTER"));
    } catch (const std::exception &e) {
        ShowErrorMessage(QString::fromUtf8(e.what()));
    }
}

// An expression that fails the check leaves the dialog open with the focus in the text, and
// nothing is stored.
void TOpFilter::ApplyClick()
{
    const QString text = conditionText();
    const bool valid = m_mode == Mode::Sort ? IsValidSortExpression(m_table, text) : IsValidFilterExpression(m_table, text);
    if (!valid) {
        ShowErrorMessage(GetIntlString(855));
        Condition1->setFocus();
        return;
    }
    keepHistoryAndSettings();
    done(kApply);
}

// The text is not checked here, so an unfinished expression can enter the history too.
void TOpFilter::IgnoreClick()
{
    keepHistoryAndSettings();
    done(kIgnore);
}

// Tells where an insertion goes: the live selection while Condition1 has the focus or nothing is
// remembered, otherwise the place saved when it lost the focus.
void TOpFilter::currentSelection(int &start, int &length) const
{
    if (Condition1->hasFocus() || !m_selKnown) {
        LineEditSelection(Condition1, start, length);
    } else {
        start = m_selStart;
        length = m_selLength;
    }
    const int size = static_cast<int>(Condition1->text().size());
    // The text may have been replaced since the place was saved: start 10 and length 5 in a text
    // of 12 characters become 10 and 2.
    start = qBound(0, start, size);
    length = qBound(0, length, size - start);
}

bool TOpFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Condition1 && event->type() == QEvent::FocusOut) {
        // Leaving the box (for a list) keeps where the insertion goes.
        LineEditSelection(Condition1, m_selStart, m_selLength);
        m_selKnown = true;
    } else if (watched == Condition1 && event->type() == QEvent::FocusIn) {
        // Without a remembered place, as after an insertion, the line edit keeps its own caret.
        if (m_selKnown) {
            const bool result = QDialog::eventFilter(watched, event);
            if (m_selLength > 0)
                Condition1->setSelection(m_selStart, m_selLength);
            else
                Condition1->setCursorPosition(m_selStart);
            return result;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Replaces the selection with the given text, then places the caret by its shape: inside
// parentheses, inside quotes, or after the text. A selection is wrapped rather than lost when the
// pair of parentheses or quotes is inserted, so AGE becomes (AGE).
void TOpFilter::InsertText(const QString &given)
{
    int start = 0, length = 0;
    currentSelection(start, length);
    QString all = Condition1->text();
    const QString selection = all.mid(start, length);
    QString text = given;
    if (!selection.isEmpty()) {
        if (text == QLatin1String(" ( )"))
            text = QStringLiteral(" (") + selection + QLatin1Char(')');
        else if (text == QLatin1String(" ''"))
            text = QStringLiteral(" '") + selection + QLatin1Char('\'');
    }
    // Both positions are measured before the leading blank may go; dropped corrects them
    // afterwards.
    const qsizetype parenthesis = text.indexOf(QLatin1Char('('));
    const qsizetype quote = text.indexOf(QLatin1Char('\''));
    // No blank is needed at the start of the line, after another blank or after an opening
    // parenthesis. Testing start == 0 first keeps at(start - 1) in range.
    if (text.startsWith(QLatin1Char(' '))
        && (start == 0 || all.at(start - 1) == QLatin1Char(' ') || all.at(start - 1) == QLatin1Char('(')))
        text.remove(0, 1);
    const int dropped = given.startsWith(QLatin1Char(' ')) && !text.startsWith(QLatin1Char(' ')) ? 1 : 0;
    all.replace(start, length, text);
    // The remembered place belongs to the old text. It must be forgotten before setFocus, or the
    // FocusIn branch would restore it.
    m_selKnown = false;
    Condition1->setText(all);
    Condition1->setFocus();
    if (parenthesis >= 1) {
        // "ABS(numeric)" leaves "numeric" selected for overtyping.
        const int caret = start + static_cast<int>(parenthesis) + 1 - dropped;
        qsizetype close = all.indexOf(QLatin1Char(')'), caret);
        if (close < 0)
            close = caret;
        Condition1->setSelection(caret, static_cast<int>(close) - caret);
    } else if (quote >= 1) {
        // For " ''" on an empty line both caret and end come to 1, which puts the caret between
        // the quotes. A wrapped selection is selected again.
        const int caret = start + static_cast<int>(quote) + 1 - dropped;
        const int end = start + static_cast<int>(text.size()) - 1;
        Condition1->setSelection(caret, qMax(0, end - caret));
    } else {
        Condition1->setCursorPosition(start + static_cast<int>(text.size()));
    }
}

// Types a digit or the point in place of the selection, joining it to a number before the caret.
// After "AGE >" the digit 1 gives "AGE > 1", and 5 then gives "AGE > 15".
void TOpFilter::InsertDigit(QChar digit)
{
    int start = 0, length = 0;
    currentSelection(start, length);
    QString all = Condition1->text();
    all.remove(start, length);
    QString text(digit);
    // At the start of the line this is a null character, which is no digit; the start > 0 test
    // below then prevents a leading blank.
    const QChar before = start > 0 ? all.at(start - 1) : QChar();
    const bool joins = isDigit(before) || before == QLatin1Char('.');
    // After a letter or an operator a blank goes in first, so the digit does not become part of a
    // name.
    if (!joins && start > 0 && before != QLatin1Char(' ') && before != QLatin1Char('('))
        text.prepend(QLatin1Char(' '));
    all.insert(start, text);
    m_selKnown = false;
    Condition1->setText(all);
    Condition1->setFocus();
    Condition1->setCursorPosition(start + static_cast<int>(text.size()));
}
