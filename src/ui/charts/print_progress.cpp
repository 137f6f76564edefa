#include "ui/charts/print_progress.h"

#include "core/shared_flags.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TPrintProgress::TPrintProgress(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("PrintProgress"));
    setWindowTitle(QStringLiteral("Printing charts"));
    Label1 = new QLabel(QStringLiteral("Printing:"), this);
    ChartPage = new QLabel(QStringLiteral("0 of 0"), this);
    ChartPage->setObjectName(QStringLiteral("ChartPage"));
    Cancel = new QPushButton(QStringLiteral("Cancel"), this);
    Cancel->setObjectName(QStringLiteral("Cancel"));

    auto *line = new QHBoxLayout;
    line->setSpacing(5);  // the page count stands 5 pixels right of its label
    line->addWidget(Label1);
    line->addWidget(ChartPage);
    line->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Cancel);
    buttons->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(line);
    layout->addLayout(buttons);

    connect(Cancel, &QPushButton::clicked, this, &TPrintProgress::CancelClick);
}

void TPrintProgress::CancelClick()
{
    // The printing loop sees the request after its sheet and gives the
    // pointer back as it ends.
    hide();
    StopRequested = true;
}
