#include "ui/data/structure_dlg.h"

#include "analysis/variable_management.h"
#include "core/message_boxes.h"
#include "core/message_table.h"
#include "core/shell_services.h"
#include "data/data_set.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

TStructureDlg::TStructureDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("StructureDlg"));
    setWindowTitle(QStringLiteral("Structure editor"));
    auto *layout = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    layout->addWidget(PageControl);

    // Description page.
    auto *page1 = new QWidget;
    auto *p1 = new QVBoxLayout(page1);
    auto *display = new QGroupBox(QStringLiteral("Display:"));
    auto *df = new QFormLayout(display);
    VarType = new QLabel;
    df->addRow(VarType);
    NbDec = new QSpinBox;
    NbDec->setRange(0, 9);
    NbDecLabel = new QLabel(QStringLiteral("&Decimals:"));
    NbDecLabel->setBuddy(NbDec);
    df->addRow(NbDecLabel, NbDec);
    DisplayWidth = new QSpinBox;
    DisplayWidth->setRange(0, 100);
    df->addRow(QStringLiteral("Display &width:"), DisplayWidth);
    auto *align = new QHBoxLayout;
    VarLeft = new QRadioButton(QStringLiteral("&Left"));
    VarRight = new QRadioButton(QStringLiteral("&Right"));
    VarCenter = new QRadioButton(QStringLiteral("&Center"));
    align->addWidget(VarLeft);
    align->addWidget(VarRight);
    align->addWidget(VarCenter);
    df->addRow(QStringLiteral("Alignment:"), align);
    VarReadOnly = new QCheckBox(QStringLiteral("&Read only"));
    df->addRow(VarReadOnly);
    p1->addWidget(display);
    auto *desc = new QGroupBox(QStringLiteral("Description:"));
    auto *ddf = new QFormLayout(desc);
    Description = new QLineEdit;
    Description->setMaxLength(60);
    ddf->addRow(QStringLiteral("&Short:"), Description);
    LongDescription = new QPlainTextEdit;
    ddf->addRow(QStringLiteral("&Long:"), LongDescription);
    p1->addWidget(desc);
    auto *formula = new QGroupBox(QStringLiteral("Computing formula:"));
    auto *fl = new QHBoxLayout(formula);
    Formula = new QLineEdit;
    RecomputeBtn = new QPushButton(QStringLiteral("Recompute"));
    // Recomputing runs the transformation command, which this editor
    // cannot reach yet.
    RecomputeBtn->setEnabled(false);
    fl->addWidget(Formula);
    fl->addWidget(RecomputeBtn);
    p1->addWidget(formula);
    PageControl->addTab(page1, QStringLiteral("Description"));

    // Missing and key values.
    auto *page2 = new QWidget;
    auto *p2 = new QVBoxLayout(page2);
    auto *missing = new QGroupBox(QStringLiteral("Missing values"));
    MissingGroup = missing;
    auto *mf = new QFormLayout(missing);
    Missing1 = new QLineEdit;
    Missing2 = new QLineEdit;
    Missing3 = new QLineEdit;
    mf->addRow(QStringLiteral("E&qual to:"), Missing1);
    MisEqual2 = new QRadioButton(QStringLiteral("Eq&ual to:"));
    MisLess2 = new QRadioButton(QStringLiteral("Less &than or equal to:"));
    auto *m2 = new QHBoxLayout;
    m2->addWidget(MisEqual2);
    m2->addWidget(MisLess2);
    m2->addWidget(Missing2);
    mf->addRow(m2);
    MisEqual3 = new QRadioButton(QStringLiteral("Equ&al to:"));
    MisMore3 = new QRadioButton(QStringLiteral("&More than or equal to:"));
    auto *m3 = new QHBoxLayout;
    m3->addWidget(MisEqual3);
    m3->addWidget(MisMore3);
    m3->addWidget(Missing3);
    mf->addRow(m3);
    // Each pair of radio buttons is its own group.
    for (QRadioButton *b : {MisEqual2, MisLess2})
        b->setAutoExclusive(false);
    for (QRadioButton *b : {MisEqual3, MisMore3})
        b->setAutoExclusive(false);
    connect(MisEqual2, &QRadioButton::toggled, this, [this](bool on) { MisLess2->setChecked(!on); });
    connect(MisLess2, &QRadioButton::toggled, this, [this](bool on) { MisEqual2->setChecked(!on); });
    connect(MisEqual3, &QRadioButton::toggled, this, [this](bool on) { MisMore3->setChecked(!on); });
    connect(MisMore3, &QRadioButton::toggled, this, [this](bool on) { MisEqual3->setChecked(!on); });
    p2->addWidget(missing);
    auto *key = new QGroupBox(QStringLiteral("Item Analysis:"));
    KeyGroup = key;
    auto *kf = new QFormLayout(key);
    KeyValue = new QLineEdit;
    KeyValue->installEventFilter(this);
    kf->addRow(QStringLiteral("Key value:"), KeyValue);
    p2->addWidget(key);
    PageControl->addTab(page2, QStringLiteral("Missing && Key Values"));

    // Value labels.
    auto *page3 = new QWidget;
    LabelGroup = page3;
    auto *p3 = new QVBoxLayout(page3);
    auto *lf = new QFormLayout;
    LinkVar = new QComboBox;
    lf->addRow(QStringLiteral("&Linked to:"), LinkVar);
    ValueStr = new QLineEdit;
    lf->addRow(QStringLiteral("&Value"), ValueStr);
    VarLabelStr = new QLineEdit;
    lf->addRow(QStringLiteral("&Label"), VarLabelStr);
    p3->addLayout(lf);
    MoveBtn = new QPushButton(GetIntlString(947));
    p3->addWidget(MoveBtn);
    ValueLabels = new QListWidget;
    ValueLabels->setSelectionMode(QAbstractItemView::ExtendedSelection);
    p3->addWidget(ValueLabels);
    PageControl->addTab(page3, QStringLiteral("Value Labels"));

    // Bottom row.
    auto *bottom = new QHBoxLayout;
    SpeedButton2 = new QToolButton;
    SpeedButton2->setText(QStringLiteral("<"));
    SpeedButton2->setToolTip(QStringLiteral("Previous variable"));
    SpeedButton1 = new QToolButton;
    SpeedButton1->setText(QStringLiteral(">"));
    SpeedButton1->setToolTip(QStringLiteral("Next variable"));
    BitBtn1 = new QPushButton(QStringLiteral("Find "));
    auto *ok = new QPushButton(QStringLiteral("OK"));
    ok->setDefault(false);
    ok->setAutoDefault(false);
    BitBtn3 = new QPushButton(QStringLiteral("Rename"));
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    BitBtn2 = new QPushButton(QStringLiteral("Record"));
    for (QWidget *w : std::initializer_list<QWidget *>{SpeedButton2, SpeedButton1, BitBtn1, ok, BitBtn3, cancel, BitBtn2})
        bottom->addWidget(w);
    for (QPushButton *b : {BitBtn1, BitBtn3, BitBtn2, MoveBtn})
        b->setAutoDefault(false);
    layout->addLayout(bottom);

    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { StepClick(-1); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { StepClick(1); });
    connect(MoveBtn, &QPushButton::clicked, this, &TStructureDlg::MoveBtnClick);
    connect(VarLabelStr, &QLineEdit::returnPressed, this, [this] {
        MoveBtn->setText(GetIntlString(947));
        MoveBtnClick();
    });
    connect(ValueLabels, &QListWidget::itemPressed, this, [this] { MoveBtn->setText(GetIntlString(946)); });
    connect(LinkVar, &QComboBox::activated, this, &TStructureDlg::LinkVarChange);
    connect(BitBtn3, &QPushButton::clicked, this, &TStructureDlg::RenameClick);
    connect(BitBtn2, &QPushButton::clicked, this, &TStructureDlg::RecordClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TStructureDlg::FindClick);
    connect(Formula, &QLineEdit::textChanged, this, [this] {
        if (!m_loading)
            editor.modified = true;
    });
    // Every edit marks the variable modified.
    const auto touched = [this] {
        if (!m_loading)
            editor.modified = true;
    };
    for (QLineEdit *e : {Description, Missing1, Missing2, Missing3, KeyValue})
        connect(e, &QLineEdit::textEdited, this, touched);
    connect(LongDescription, &QPlainTextEdit::textChanged, this, touched);
    connect(NbDec, &QSpinBox::valueChanged, this, touched);
    connect(VarReadOnly, &QCheckBox::toggled, this, touched);
    for (QRadioButton *b : {MisEqual2, MisLess2, MisEqual3, MisMore3})
        connect(b, &QRadioButton::toggled, this, touched);
    // Width and alignment show in the grid at once.
    const auto displayChanged = [this] {
        if (m_loading)
            return;
        editor.modified = true;
        collect();
        editor.store();
        if (applyDisplay)
            applyDisplay(editor.CurrentIndex);
    };
    connect(DisplayWidth, &QSpinBox::valueChanged, this, displayChanged);
    for (QRadioButton *b : {VarLeft, VarRight, VarCenter})
        connect(b, &QRadioButton::toggled, this, displayChanged);
    KeyValue->setObjectName(QStringLiteral("KeyValue"));
}

void TStructureDlg::showVariable(int index)
{
    editor.load(index);
    m_loading = true;
    const NvarEditorFields &f = editor.fields;
    setWindowTitle(f.Caption);
    VarType->setText(editor.typeLabel());
    NbDec->setMaximum(std::max(f.NbDecMax, f.NbDec));
    NbDec->setValue(f.NbDec);
    DisplayWidth->setMaximum(std::max(100, f.DisplayWidth));
    DisplayWidth->setValue(f.DisplayWidth);
    (f.Alignment == 0 ? VarLeft : f.Alignment == 2 ? VarCenter : VarRight)->setChecked(true);
    VarReadOnly->setChecked(f.VarReadOnly);
    Description->setText(f.Description);
    LongDescription->setPlainText(QString(f.LongDescription).replace(QChar(0x2020), QLatin1Char('\n')));
    Formula->setText(f.Formula);
    Missing1->setText(f.Missing1);
    Missing2->setText(f.Missing2);
    Missing3->setText(f.Missing3);
    MisLess2->setChecked(f.MisLess2);
    MisEqual2->setChecked(!f.MisLess2);
    MisMore3->setChecked(f.MisMore3);
    MisEqual3->setChecked(!f.MisMore3);
    KeyValue->setText(f.KeyValue);
    LinkVar->clear();
    LinkVar->addItems(editor.linkChoices());
    const std::vector<int> links = editor.linkChoiceIndexes();
    for (std::size_t i = 0; i < links.size(); ++i)
        if (links[i] == editor.LinkToVar)
            LinkVar->setCurrentIndex(static_cast<int>(i));
    fillLabels();
    setDisplay();
    m_loading = false;
    editor.modified = false;
    if (selectColumn)
        selectColumn(index);
}

void TStructureDlg::fillLabels()
{
    ValueLabels->clear();
    ValueLabels->addItems(editor.fields.ValueLabels);
    if (ValueLabels->count() > 0)
        ValueLabels->setCurrentRow(0, QItemSelectionModel::NoUpdate);
}

void TStructureDlg::setDisplay()
{
    SpeedButton2->setEnabled(editor.canPrevious());
    SpeedButton1->setEnabled(editor.canNext());
    const TFieldType type = editor.type();
    KeyGroup->setVisible(StructureKeyShown(type));
    MissingGroup->setEnabled(StructureMissingEnabled(type));
    LabelGroup->setEnabled(StructureMissingEnabled(type));
    NbDec->setVisible(StructureDecimalsShown(type));
    NbDecLabel->setVisible(StructureDecimalsShown(type));
}

void TStructureDlg::collect()
{
    NvarEditorFields &f = editor.fields;
    f.NbDec = NbDec->value();
    f.DisplayWidth = DisplayWidth->value();
    f.Alignment = VarLeft->isChecked() ? 0 : VarCenter->isChecked() ? 2 : 1;
    f.VarReadOnly = VarReadOnly->isChecked();
    f.Description = Description->text();
    f.LongDescription = LongDescription->toPlainText();
    f.Formula = Formula->text();
    f.Missing1 = Missing1->text().trimmed();
    f.Missing2 = Missing2->text().trimmed();
    f.Missing3 = Missing3->text().trimmed();
    f.MisLess2 = MisLess2->isChecked();
    f.MisMore3 = MisMore3->isChecked();
    f.KeyValue = KeyValue->text();
}

void TStructureDlg::StepClick(int delta)
{
    collect();
    try {
        const int target = editor.CurrentIndex + delta;
        if (editor.step(delta))
            showVariable(target);
    } catch (const std::exception &e) {
        ShowErrorMessage(QString::fromUtf8(e.what()));
    }
}

void TStructureDlg::MoveBtnClick()
{
    if (MoveBtn->text() == GetIntlString(946)) {
        QList<int> rows;
        for (QListWidgetItem *item : ValueLabels->selectedItems())
            rows << ValueLabels->row(item);
        editor.deleteLabels(rows);
        fillLabels();
        ValueLabels->clearSelection();
        MoveBtn->setText(GetIntlString(947));
        return;
    }
    if (ValueStr->text().trimmed().isEmpty() || VarLabelStr->text().trimmed().isEmpty())
        return;
    editor.confirmReplace = [] { return AskMessage(GetIntlString(948), 2) == mrYes; };
    editor.addLabel(ValueStr->text(), VarLabelStr->text());
    fillLabels();
    ValueStr->clear();
    VarLabelStr->clear();
    ValueStr->setFocus();
}

void TStructureDlg::LinkVarChange(int item)
{
    const std::vector<int> links = editor.linkChoiceIndexes();
    if (item < 0 || item >= static_cast<int>(links.size()))
        return;
    editor.chooseLink(links[static_cast<std::size_t>(item)]);
    fillLabels();
}

void TStructureDlg::RenameClick()
{
    if (!askNewName)
        return;
    const QString old = VarInfoList.at(editor.CurrentIndex).Name;
    const QString name = askNewName(old).trimmed().toUpper();
    if (name.isEmpty() || name == old)
        return;
    collect();
    editor.store();
    const int index = editor.CurrentIndex;
    const QString error = RenameOneVariable(old, name, true);
    if (!error.isEmpty()) {
        ShowErrorMessage(error);
        return;
    }
    showVariable(index);
    setWindowTitle(GetIntlString(944) + name);
}

void TStructureDlg::RecordClick()
{
    collect();
    editor.store();
    AddScriptLine(QString());
    const bool all = AskMessage(GetIntlString(1017), 2) == mrYes;
    for (const QString &line : StructureRecordLines(VarInfoList, all, editor.CurrentIndex))
        AddScriptLine(line);
}

void TStructureDlg::FindClick()
{
    if (!findVariable)
        return;
    collect();
    editor.store();
    const int index = findVariable();
    if (index >= 0)
        showVariable(index);
}

void TStructureDlg::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown) {
        const int delta = event->key() == Qt::Key_PageUp ? -1 : 1;
        if ((delta < 0 && editor.canPrevious()) || (delta > 0 && editor.canNext()))
            StepClick(delta);
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TStructureDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == KeyValue && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        if (text.size() == 1 && text[0].isPrint()
            && !KeyValueCharAccepted(editor.type(), text[0], QLocale().decimalPoint().at(0)))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}
