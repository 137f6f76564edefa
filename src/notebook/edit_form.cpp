/*
 * Builds the notebook window around a single text editor, laid out without margins so that it
 * fills the whole form.
 */
#include "notebook/edit_form.h"

#include <QTextEdit>
#include <QVBoxLayout>

TEditForm *EditForm = nullptr;

TEditForm::TEditForm(QWidget *parent)
    : MdiChildForm(3, QStringLiteral("Notebook - UNTITLED"), parent), Memo1(new QTextEdit(this))
{
    setObjectName(QStringLiteral("EditForm"));
    Memo1->setObjectName(QStringLiteral("Memo1"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Memo1);
}
