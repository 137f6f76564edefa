#include "ui/data/transform_dlg.h"

#include "analysis/chooser_model.h"
#include "core/form_settings.h"
#include "core/message_boxes.h"
#include "core/message_table.h"
#include "core/preference_values.h"
#include "core/shell_services.h"
#include "data/data_operation.h"
#include "data/data_set.h"
#include "data/variable_info.h"
#include "widgets/dialog_helpers.h"
#include "widgets/widget_entries.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// What a variable-name box admits: capitals, and digits and "_" after the
// first character; at most 10 characters.
QString filteredName(const QString &typed)
{
    QString name;
    for (QChar c : typed) {
        c = c.toUpper();
        const bool letter = c >= QLatin1Char('A') && c <= QLatin1Char('Z');
        if (letter || (!name.isEmpty() && (isDigit(c) || c == QLatin1Char('_'))))
            name += c;
        if (name.size() == 10)
            break;
    }
    return name;
}

} // namespace

void TDlgTransform::addSettingsEntries(SettingsEntryList &controls)
{
    // The check box and the histories (kept as lists, though their boxes
    // are not typed into).
    AddWidgetEntries(controls, {Conditional});
    for (HistoryCombo *combo : {IfStr2, ThenStr2, ElseStr2, NewVar2})
        controls.emplace<WidgetEntry>(combo, ControlKind::EditableCombo, QString());
}

const QStringList &TDlgTransform::FunctionItems()
{
    static const QStringList items = {
        "ABS (numeric)",     "ACOS (numeric)",     "ASIN (numeric)",    "COS (numeric)",    "COUNT (varlist)",
        "CSC (numeric)",     "DAY (date)",         "EXP (numeric)",     "FACT (numeric)",   "LAG (variable)",
        "LN (numeric)",      "LOG (numeric)",      "MAX (varlist)",     "MEAN (varlist)",   "MIN (varlist)",
        "MISSING",           "MOD10 (numeric)",    "MONTH (date)",      "NORMAL (numeric)", "RND (numeric)",
        "SEC (numeric)",     "SIN (numeric)",      "SQRT (numeric)",    "STDEV (numeric)",  "SUM (varlist)",
        "SYSMIS",            "TAN (numeric)",      "TODAY",             "TRUNC (numeric)",  "UNIFORM (number)",
        "VAR (varlist)",     "VCOUNT (variable)",  "VMAX (variable)",   "VMEAN (variable)", "VMIN (variable)",
        "VSTDEV (variable)", "VSUM (variable)",    "VVAR (variable)",   "WEEKDAY (date)",   "WSUM (variable)",
        "YEAR (date)",       "YRMODA (yy,mm,dd)",  "ZSCORE (variable)"};
    return items;
}

const QStringList &TDlgTransform::XBaseItems()
{
    static const QStringList items = {
        "ALLTRIM(string)", "AT(searchstring,targetstring)", "CTOD(string)", "DATE()", "DAY(datefield)",
        "DELETED()", "DESCEND(string)", "DTOC(datefield)", "DTOS(datefield)", "EMPTY(field)",
        "IIF(logical,trueresult,falseresult)", "LEFT(string,length)", "LEN(expression)", "MISSING(field)",
        "MONTH(datefield)", "RECNO()", "RIGHT(string,length)", "SPACE(length)", "STR(number,length,decimals)",
        "SUBSTR(string,start,length)", "TIME()"};
    return items;
}

TDlgTransform::TDlgTransform(bool textMode, QWidget *parent)
    : QDialog(parent), NewVar(new QLineEdit(this)), IfStr(new QLineEdit(this)), ThenStr(new QLineEdit(this)),
      ElseStr(new QLineEdit(this)), IfStr2(new HistoryCombo(this)), ThenStr2(new HistoryCombo(this)),
      ElseStr2(new HistoryCombo(this)), NewVar2(new HistoryCombo(this)),
      Conditional(new QCheckBox(QStringLiteral("&Conditional transformation"), this)), VarType(new QComboBox(this)),
      FieldList(new QListWidget(this)), FunctionList(new QListWidget(this)), xBaseList(new QListWidget(this)),
      IfLabel(new QLabel(QStringLiteral("&If:"), this)), ThenLabel(new QLabel(QStringLiteral("&Then:"), this)),
      ElseLabel(new QLabel(QStringLiteral("&Else:"), this)), Label4(new QLabel(QStringLiteral("&Store in:"), this)),
      SizeLabel(new QLabel(QStringLiteral("&Size:"), this)), StringSize(new QSpinBox(this)),
      OKBtn(new QPushButton(QStringLiteral("OK"), this)), CancelBtn(new QPushButton(QStringLiteral("Cancel"), this)),
      m_text(textMode)
{
    setObjectName(textMode ? QStringLiteral("DlgTransform1") : QStringLiteral("DlgTransform"));
    setWindowTitle(textMode ? QStringLiteral("Alphanumeric transformation") : QStringLiteral("Variable transformation"));
    setModal(true);
    const struct
    {
        QWidget *widget;
        const char *name;
    } names[] = {{NewVar, "NewVar"},       {IfStr, "IfStr"},         {ThenStr, "ThenStr"},       {ElseStr, "ElseStr"},
                 {IfStr2, "IfStr2"},       {ThenStr2, "ThenStr2"},   {ElseStr2, "ElseStr2"},     {NewVar2, "NewVar2"},
                 {Conditional, "Conditional"}, {VarType, "VarType"}, {FieldList, "FieldList"},
                 {FunctionList, "FunctionList"}, {xBaseList, "xBaseList"}, {StringSize, "StringSize"}};
    for (const auto &n : names)
        n.widget->setObjectName(QLatin1String(n.name));
    NewVar->setMaxLength(10);
    for (HistoryCombo *combo : {IfStr2, ThenStr2, ElseStr2, NewVar2}) {
        combo->setEditable(false);
        combo->setMaxCount(kMaxComboHistory);
    }
    NewVar2->hide();
    Conditional->setChecked(true);
    FieldList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FunctionList->addItems(FunctionItems());
    FunctionList->setSortingEnabled(true);
    xBaseList->addItems(XBaseItems());
    StringSize->setRange(1, 254);
    StringSize->setValue(std::clamp(StringVarLength, 1, 254));
    IfLabel->setBuddy(IfStr);
    ThenLabel->setBuddy(ThenStr);
    ElseLabel->setBuddy(ElseStr);
    Label4->setBuddy(NewVar);
    SizeLabel->setBuddy(StringSize);

    auto *boxes = new QGridLayout;
    boxes->addWidget(Label4, 0, 0);
    boxes->addWidget(NewVar, 0, 1);
    boxes->addWidget(SizeLabel, 0, 2);
    boxes->addWidget(StringSize, 0, 3);
    boxes->addWidget(Conditional, 1, 1);
    boxes->addWidget(IfLabel, 2, 0);
    boxes->addWidget(IfStr, 2, 1, 1, 3);
    boxes->addWidget(IfStr2, 3, 1, 1, 3);
    boxes->addWidget(ThenLabel, 4, 0);
    boxes->addWidget(ThenStr, 4, 1, 1, 3);
    boxes->addWidget(ThenStr2, 5, 1, 1, 3);
    boxes->addWidget(ElseLabel, 6, 0);
    boxes->addWidget(ElseStr, 6, 1, 1, 3);
    boxes->addWidget(ElseStr2, 7, 1, 1, 3);
    boxes->addWidget(NewVar2, 8, 1);

    // Buttons never take the focus: the target box keeps its caret.
    auto *keys = new QGridLayout;
    const struct
    {
        const char *name, *caption, *text;
    } buttons[] = {
        {"Rel1", "=", " ="},      {"Rel2", "<>", " <>"},      {"Rel3", ">", " >"},     {"Rel4", "<", " <"},
        {"Rel5", "<=", " <="},    {"Rel6", ">=", " >="},      {"Bool1", "AND", " AND"}, {"Bool2", "OR", " OR"},
        {"Bool3", "NOT", " NOT"}, {"SB1", "(...)", " ( )"},   {"SB2", "\"\"", " \"\""}, {"Num8", "+", " +"},
        {"Num4", "-", " -"},      {"Num3", "*", " *"},        {"Num2", "/", " /"},
    };
    int at = 0;
    for (const auto &b : buttons) {
        auto *button = new QPushButton(QString::fromUtf8(b.caption), this);
        button->setObjectName(QLatin1String(b.name));
        button->setFocusPolicy(Qt::NoFocus);
        const QString text = QString::fromUtf8(b.text);
        connect(button, &QPushButton::clicked, this, [this, text] { InsertText(text); });
        keys->addWidget(button, at / 5, at % 5);
        ++at;
    }
    const struct
    {
        const char *name;
        char digit;
    } digitButtons[] = {{"Num5", '1'},  {"Num6", '2'},  {"Num7", '3'},  {"Num9", '4'},  {"Num10", '5'}, {"Num11", '6'},
                        {"Num12", '7'}, {"Num13", '8'}, {"Num14", '9'}, {"Num16", '0'}, {"Num17", '.'}};
    for (const auto &d : digitButtons) {
        auto *button = new QPushButton(QString(QLatin1Char(d.digit)), this);
        button->setObjectName(QLatin1String(d.name));
        button->setFocusPolicy(Qt::NoFocus);
        const QChar digit = QLatin1Char(d.digit);
        connect(button, &QPushButton::clicked, this, [this, digit] { InsertDigit(digit); });
        keys->addWidget(button, at / 5, at % 5);
        ++at;
    }

    auto *lists = new QHBoxLayout;
    auto *fields = new QVBoxLayout;
    fields->addWidget(VarType);
    fields->addWidget(FieldList, 1);
    lists->addLayout(fields, 1);
    lists->addWidget(FunctionList, 1);
    lists->addWidget(xBaseList, 1);
    if (textMode)
        FunctionList->hide();

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    actions->addWidget(OKBtn);
    actions->addWidget(CancelBtn);
    OKBtn->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(boxes);
    layout->addLayout(keys);
    layout->addLayout(lists, 1);
    layout->addLayout(actions);

    for (QLineEdit *box : {NewVar, IfStr, ThenStr, ElseStr})
        box->installEventFilter(this);
    connect(OKBtn, &QPushButton::clicked, this, &TDlgTransform::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(Conditional, &QCheckBox::toggled, this, [this] { conditionalChanged(); });
    connect(NewVar, &QLineEdit::textEdited, this, [this](const QString &typed) {
        const QString name = filteredName(typed);
        if (name != typed) {
            const int caret = std::min<int>(NewVar->cursorPosition(), static_cast<int>(name.size()));
            NewVar->setText(name);
            NewVar->setCursorPosition(caret);
        }
    });
    connect(NewVar, &QLineEdit::textChanged, this, [this](const QString &name) {
        // The size matters only for a variable that is to be created.
        const bool fresh = m_text && VarInfoList.indexOf(name) < 0;
        StringSize->setVisible(fresh);
        SizeLabel->setVisible(fresh);
    });
    const struct
    {
        HistoryCombo *combo;
        QLineEdit *box;
    } histories[] = {{IfStr2, IfStr}, {ThenStr2, ThenStr}, {ElseStr2, ElseStr}};
    for (const auto &h : histories) {
        QLineEdit *box = h.box;
        HistoryCombo *combo = h.combo;
        connect(combo, &QComboBox::activated, this, [box, combo](int index) {
            box->setText(combo->itemText(index));
            box->setFocus();
        });
    }
    ThenStr2->beforePopup = [this] {
        // The formula the target was computed with comes first.
        const VariableInfo *info = VarInfoList.find(NewVar->text());
        if (info && !info->Formula.isEmpty()) {
            const int existing = ThenStr2->findText(info->Formula);
            if (existing >= 0)
                ThenStr2->removeItem(existing);
            ThenStr2->insertItem(0, info->Formula);
        }
    };
    connect(VarType, &QComboBox::currentIndexChanged, this, [this] { fillFieldList(); });
    connect(FieldList, &QListWidget::itemClicked, this, [this] { InsertSelectedFields(); });
    for (QListWidget *list : {FunctionList, xBaseList})
        connect(list, &QListWidget::itemClicked, this, [this, list](QListWidgetItem *item) {
            InsertText(QLatin1Char(' ') + item->text());
            list->clearSelection();
        });

    // The check box and the histories come back; the boxes start empty.
    SettingsEntryList controls;
    addSettingsEntries(controls);
    LoadFormSettings(controls, section());
    for (QLineEdit *box : {NewVar, IfStr, ThenStr, ElseStr})
        box->clear();
    for (HistoryCombo *combo : {IfStr2, ThenStr2, ElseStr2, NewVar2})
        combo->setCurrentIndex(-1);
    {
        const QSignalBlocker blocker(VarType);
        const QStringList items = VarTypeFilterItems();
        VarType->addItems(items);
        int selected = 0;
        if (m_text) {
            // The variables of the set the grid shows.
            const qsizetype set = items.indexOf(ViewedSetName());
            if (!ViewedSetName().isEmpty() && set >= 5)
                selected = static_cast<int>(set);
        }
        VarType->setCurrentIndex(selected);
    }
    fillFieldList();
    StringSize->setVisible(m_text);
    SizeLabel->setVisible(m_text);
    conditionalChanged();
    setTarget(NewVar);
}

QString TDlgTransform::section() const
{
    return m_text ? QStringLiteral("XTRANSFORM") : QStringLiteral("TRANSFORM");
}

QPushButton *TDlgTransform::button(const QString &name) const
{
    return findChild<QPushButton *>(name);
}

void TDlgTransform::fillFieldList()
{
    FieldList->clear();
    FieldList->addItems(VariableListNames(qMax(0, VarType->currentIndex()), false));
}

void TDlgTransform::conditionalChanged()
{
    const bool conditional = Conditional->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{IfStr, IfStr2, ElseStr, ElseStr2, IfLabel, ElseLabel})
        w->setVisible(conditional);
    ThenLabel->setText(GetIntlString(conditional ? 949 : 950));
    if (!conditional && (m_target == IfStr || m_target == ElseStr))
        setTarget(ThenStr);
    else
        updateButtons();
}

void TDlgTransform::setTarget(QLineEdit *box)
{
    m_target = box;
    updateButtons();
}

void TDlgTransform::updateButtons()
{
    const bool inIf = m_target == IfStr;
    const bool inName = m_target == NewVar;
    for (const char *name : {"Rel1", "Rel2", "Rel3", "Rel4", "Rel5", "Rel6", "Bool1", "Bool2", "Bool3"})
        if (QPushButton *b = button(QLatin1String(name)))
            b->setEnabled(inIf);
    for (const char *name : {"SB1", "SB2", "Num8", "Num4", "Num3", "Num2", "Num17"})
        if (QPushButton *b = button(QLatin1String(name)))
            b->setEnabled(!inName);
    FunctionList->setEnabled(m_target == ThenStr || m_target == ElseStr);
    if (!m_text)
        xBaseList->setVisible(inIf);
}

bool TDlgTransform::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        for (QLineEdit *box : {NewVar, IfStr, ThenStr, ElseStr})
            if (watched == box)
                setTarget(box);
    }
    return QDialog::eventFilter(watched, event);
}

void TDlgTransform::InsertText(const QString &given)
{
    QLineEdit *box = m_target ? m_target : NewVar;
    QString all = box->text();
    int start = 0, length = 0;
    LineEditSelection(box, start, length);
    QString text = given;
    if (text == QLatin1String(" ( )") && length > 0)
        text = QStringLiteral(" (") + all.mid(start, length) + QLatin1Char(')');
    const qsizetype parenthesis = text.indexOf(QLatin1Char('('));
    if (text.startsWith(QLatin1Char(' '))
        && (box == NewVar || start == 0 || all.at(start - 1) == QLatin1Char(' ') || all.at(start - 1) == QLatin1Char('(')))
        text.remove(0, 1);
    const int dropped = given.startsWith(QLatin1Char(' ')) && !text.startsWith(QLatin1Char(' ')) ? 1 : 0;
    all.replace(start, length, text);
    box->setText(all);
    box->setFocus();
    if (parenthesis >= 1) {
        // "ABS (numeric)" leaves "numeric" selected for overtyping.
        const int caret = start + static_cast<int>(parenthesis) + 1 - dropped;
        qsizetype close = all.indexOf(QLatin1Char(')'), caret);
        if (close < 0)
            close = caret;
        box->setSelection(caret, static_cast<int>(close) - caret);
    } else {
        box->setCursorPosition(start + static_cast<int>(text.size()));
    }
}

void TDlgTransform::InsertDigit(QChar digit)
{
    QLineEdit *box = m_target ? m_target : NewVar;
    int start = box->hasSelectedText() ? box->selectionStart() : box->cursorPosition();
    const QString all = box->text();
    const QChar before = start > 0 ? all.at(start - 1) : QChar();
    if (before.isNull() || isDigit(before) || before == QLatin1Char('.'))
        InsertText(QString(digit));
    else
        InsertText(QLatin1Char(' ') + digit);
}

void TDlgTransform::InsertSelectedFields()
{
    QList<QListWidgetItem *> selected = FieldList->selectedItems();
    if (selected.isEmpty())
        return;
    std::sort(selected.begin(), selected.end(),
              [this](QListWidgetItem *a, QListWidgetItem *b) { return FieldList->row(a) < FieldList->row(b); });
    const int first = FieldList->row(selected.first());
    if (selected.size() == 1) {
        InsertText(QLatin1Char(' ') + selected.first()->text());
    } else {
        // Several variables: the first and the one as many places further
        // as there are more, joined by "..".
        const int last = std::min(first + static_cast<int>(selected.size()) - 1, FieldList->count() - 1);
        InsertText(QLatin1Char(' ') + selected.first()->text() + QStringLiteral("..") + FieldList->item(last)->text());
    }
    FieldList->clearSelection();
}

void TDlgTransform::showError(QLineEdit *box, const QString &message, int position)
{
    ShowErrorMessage(message);
    box->setFocus();
    setTarget(box);
    box->deselect();
    box->setCursorPosition(qMax(0, position - 1));
}

TransformRequest TDlgTransform::request() const
{
    TransformRequest r;
    r.text = m_text;
    r.target = NewVar->text().trimmed().toUpper();
    r.conditional = Conditional->isChecked();
    r.ifText = r.conditional ? IfStr->text().trimmed() : QString();
    r.thenText = ThenStr->text().trimmed();
    r.elseText = r.conditional ? ElseStr->text().trimmed() : QString();
    r.stringSize = StringSize->value();
    return r;
}

void TDlgTransform::OKBtnClick()
{
    ThenStr->setText(ThenStr->text().trimmed());
    ElseStr->setText(ElseStr->text().trimmed());
    const TransformRequest r = request();
    DataSet &data = TheDataSet();
    if (!data.isOpen()) {
        reject();
        return;
    }
    TransformCheck check;
    try {
        check = CheckTransformSyntax(r, data.Table1);
    } catch (const std::exception &e) {
        ShowErrorMessage(QString::fromUtf8(e.what()));
        return;
    }
    if (check.failed()) {
        QLineEdit *box = check.part == TransformCheck::Part::Then  ? ThenStr
                         : check.part == TransformCheck::Part::Else ? ElseStr
                         : check.part == TransformCheck::Part::If   ? IfStr
                                                                     : NewVar;
        showError(box, check.message, check.position);
        return;
    }
    NewVarPos = static_cast<int>(data.FieldListBox.indexOf(r.target));
    const bool creates = NewVarPos < 0;
    if (creates)
        NewVarPos = static_cast<int>(data.FieldListBox.size());
    // What refuses the whole operation ends it before any question.
    const QString refusal = DataOperationRefusal(r.target, creates);
    if (!refusal.isEmpty()) {
        ShowErrorMessage(refusal);
        reject();
        return;
    }
    if (creates && PreferenceChecked(QStringLiteral("ConfirmNewVar"))) {
        if (!ConfirmBox(GetIntlString(952) + r.target + QLatin1Char('?')))
            return;
    } else if (!creates && PreferenceChecked(QStringLiteral("ConfirmTransformation"))) {
        if (!ConfirmBox(GetIntlString(953) + r.target + QLatin1Char('?')))
            return;
    }
    AddToComboHistory(IfStr2, r.ifText, kMaxComboHistory);
    AddToComboHistory(ThenStr2, r.thenText, kMaxComboHistory);
    AddToComboHistory(ElseStr2, r.elseText, kMaxComboHistory);
    AddToComboHistory(NewVar2, r.target, kMaxComboHistory);
    SettingsEntryList controls;
    addSettingsEntries(controls);
    try {
        SaveFormSettings(controls, section());
    } catch (const std::exception &e) {
        ShowErrorMessage(QString::fromUtf8(e.what()));
    }
    if (m_text)
        StringVarLength = StringSize->value();
    accept();
}
