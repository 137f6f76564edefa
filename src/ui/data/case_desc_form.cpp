/*
 * Edits the one-line template that describes a case and builds the current case's description from
 * it. The template in force lives in the data set: DescStringChange writes it there on each change
 * of the edit, so it takes effect while typing, and Apply also stores it with the data file. Apply
 * and Close are enabled only while the template holds more than blanks, and reject() and
 * closeEvent() read that same state to decide whether the window may close.
 */
#include "ui/data/case_desc_form.h"

#include "analysis/analysis_data.h"
#include "core/message_boxes.h"
#include "core/startup_state.h"
#include "data/case_description.h"
#include "data/data_set.h"
#include "platform/ini_file.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TCaseDescForm *CaseDescForm = nullptr;

TCaseDescForm::TCaseDescForm(QWidget *parent)
    : QDialog(parent), DescString(new QLineEdit(this)), VarList(new QListWidget(this)),
      ApplyBtn(new QPushButton(QStringLiteral("Apply"), this)), BitBtn2(new QPushButton(QStringLiteral("Close"), this))
{
    setObjectName(QStringLiteral("CaseDescForm"));
    setWindowTitle(QStringLiteral("Case description"));
    DescString->setObjectName(QStringLiteral("DescString"));
    VarList->setObjectName(QStringLiteral("VarList"));
    ApplyBtn->setObjectName(QStringLiteral("ApplyBtn"));
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    ApplyBtn->setAutoDefault(false);
    BitBtn2->setAutoDefault(false);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DescString);
    layout->addWidget(VarList, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ApplyBtn);
    buttons->addWidget(BitBtn2);
    layout->addLayout(buttons);
    resize(360, 300);

    connect(DescString, &QLineEdit::textChanged, this, &TCaseDescForm::DescStringChange);
    connect(VarList, &QListWidget::itemClicked, this, &TCaseDescForm::VarListClick);
    connect(ApplyBtn, &QPushButton::clicked, this, &TCaseDescForm::ApplyBtnClick);
    connect(BitBtn2, &QPushButton::clicked, this, &TCaseDescForm::reject);
    setTemplate(TheDataSet().CaseDescTemplate);
}

void TCaseDescForm::setTemplate(const QString &text)
{
    DescString->setText(CleanCaseTemplate(text));
    // setText sends no signal when the text stays the same, so the handler is called directly to
    // bring the data set and both buttons into line.
    DescStringChange(DescString->text());
}

void TCaseDescForm::ReadCaseDescriptor()
{
    // Cleared outside the try, so a table that cannot be read leaves an empty list and not the
    // previous names.
    VarList->clear();
    try {
        VarList->addItems(CaseDescriptorNames(TheDataSet().Table1));
    } catch (const std::exception &) {
        ShowErrorMessage(QStringLiteral("Error in CaseDescForm.ReadCaseDescriptor"));
    }
}

void TCaseDescForm::ActivateDesc()
{
    TheDataSet().CaseDescTemplate = DescString->text();
}

void TCaseDescForm::VarListClick(QListWidgetItem *item)
{
    if (!item)
        return;
    const QString marker = QLatin1Char('{') + item->text() + QLatin1Char('}');
    // The start is noted before insert() moves the cursor. With the cursor at 6, after "Case #", a
    // click on AGE inserts {AGE} and selects characters 6 to 10, so a click on another name
    // replaces it.
    const int start = DescString->hasSelectedText() ? DescString->selectionStart() : DescString->cursorPosition();
    DescString->insert(marker);  // takes the selection's place
    DescString->setFocus();
    DescString->setSelection(start, static_cast<int>(marker.size()));
    VarList->clearSelection();
    VarList->setCurrentItem(nullptr);
}

void TCaseDescForm::DescStringChange(const QString &text)
{
    // A pasted text may bring line breaks: the template is one line.
    const QString clean = CleanCaseTemplate(text);
    if (clean != text) {
        // The nested call stores the clean text and sets the buttons, so this one only puts back
        // the cursor, which setText moves to the end.
        const int cursor = DescString->cursorPosition();
        DescString->setText(clean);  // comes back here once
        DescString->setCursorPosition(cursor);
        return;
    }
    TheDataSet().CaseDescTemplate = text;
    const bool usable = !text.trimmed().isEmpty();
    ApplyBtn->setEnabled(usable);
    BitBtn2->setEnabled(usable);
}

void TCaseDescForm::ApplyBtnClick()
{
    ActivateDesc();
    // Without a data file the template holds in the data set only.
    if (DataFileName.isEmpty())
        return;
    // A failed write returns before MarkDataModified, so it does not mark the project's data as
    // changed.
    try {
        WriteCaseTemplate(DataFileName, DescString->text());
    } catch (const IniError &e) {
        ShowErrorMessage(e.message());
        return;
    } catch (const std::exception &e) {
        ShowErrorMessage(QString::fromUtf8(e.what()));
        return;
    }
    // The work copy is only packed back into the project when it changed.
    MarkDataModified();
}

void TCaseDescForm::prepare()
{
    ReadCaseDescriptor();
    setTemplate(TheDataSet().CaseDescTemplate);
}

// Esc arrives here as well, which disabling the Close button alone would not stop.
void TCaseDescForm::reject()
{
    // Never left with an empty template.
    if (ApplyBtn->isEnabled())
        QDialog::reject();
}

void TCaseDescForm::closeEvent(QCloseEvent *event)
{
    // Ignoring the event keeps the window open while the template is blank.
    if (ApplyBtn->isEnabled())
        QDialog::closeEvent(event);
    else
        event->ignore();
}

QString CurrentCaseDescription()
{
    const DataSet &data = TheDataSet();
    if (!data.isOpen())
        return QString();
    try {
        const xbase::Table &table = data.Table1;
        return GetDesc(data.CaseDescTemplate, table, [&table](const QString &name) {
            // A name that matches no field goes on with an empty raw value. An exception anywhere
            // in here makes the whole description empty.
            const int field = table.fieldIndex(name.toStdString());
            const QString raw = field < 0 ? QString() : QString::fromStdString(table.getText(field));
            QString text;
            FieldValueDisplayText(name, raw, text);
            return text;
        });
    } catch (const std::exception &) {
        return QString();
    }
}
