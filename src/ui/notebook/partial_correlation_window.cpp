/*
 * Builds the partial-correlation window and keeps the controls, the option set and the model in
 * step. A changed display control is written to the option set and the grid is redrawn; a menu
 * choice asks the model to move a variable and redraws if the model reports a change. RedrawMatrix
 * is where model and options become visible: it rebuilds the menu, the control list and the grid.
 * Model and option set are held by reference, so both must outlive the window.
 */
#include "ui/notebook/partial_correlation_window.h"

#include "analysis/option_set.h"
#include "stats/core/partial_correlation.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

// The order matters: create, load from the option set, lay out, connect, draw. A toggled signal
// during loading would otherwise run optionsFromControls and write controls not yet loaded over
// the stored options.
TOpRoveRozo::TOpRoveRozo(PartialCorrelationModel &model, OptionSet &options, QWidget *parent)
    : QDialog(parent), m_model(model), m_options(options)
{
    setObjectName(QStringLiteral("OpRoveRozo"));
    setWindowTitle(QStringLiteral("Partial correlation"));
    setMinimumSize(468, 290);
    setSizeGripEnabled(true);

    Matrix = new QTableWidget(this);
    Matrix->setObjectName(QStringLiteral("Matrix"));
    Matrix->horizontalHeader()->hide();
    Matrix->verticalHeader()->hide();
    Matrix->horizontalHeader()->setDefaultSectionSize(70);
    Matrix->verticalHeader()->setDefaultSectionSize(15);
    Matrix->setShowGrid(false);
    Matrix->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Matrix->setContextMenuPolicy(Qt::CustomContextMenu);
    QFont fixed(QStringLiteral("monospace"));
    fixed.setStyleHint(QFont::TypeWriter);
    Matrix->setFont(fixed);

    Button1 = new QPushButton(QStringLiteral("Controlling for:"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Panel1 = new QLabel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Sunken);
    Panel1->setContextMenuPolicy(Qt::CustomContextMenu);
    PopupMenu1 = new QMenu(this);

    Probability = new QCheckBox(QStringLiteral("Probability"), this);
    Prob_1Tail = new QRadioButton(QStringLiteral("One tail"), this);
    Prob_2tails = new QRadioButton(QStringLiteral("Two tails"), this);
    Confidence = new QCheckBox(QStringLiteral("Confidence interval"), this);
    Width = new QSpinBox(this);
    // The range comes before the value, so a stored width outside 1 to 99 is shown at the nearest
    // limit, 120 as 99.
    Width->setRange(1, 99);
    Width->setSuffix(QStringLiteral(" %"));
    ValidN = new QCheckBox(QStringLiteral("Empty line"), this);
    Precision = new QSpinBox(this);
    Precision->setRange(2, 8);

    // The controls show the set as the settings left it.
    Probability->setChecked(options.checked(QStringLiteral("Probability")));
    Prob_2tails->setChecked(options.checked(QStringLiteral("Prob_2tails")));
    // One tail is derived as the opposite of Two tails, so exactly one is checked even if the
    // stored options disagree.
    Prob_1Tail->setChecked(!Prob_2tails->isChecked());
    Confidence->setChecked(options.checked(QStringLiteral("Confidence")));
    Width->setValue(int(options.value(QStringLiteral("Width"))));
    ValidN->setChecked(options.checked(QStringLiteral("ValidN")));
    Precision->setValue(int(options.value(QStringLiteral("Precision"))));

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    OKBtn = buttons->button(QDialogButtonBox::Ok);
    CancelBtn = buttons->button(QDialogButtonBox::Cancel);

    auto *top = new QHBoxLayout;
    top->addWidget(Button1);
    top->addWidget(Panel1, 1);
    auto *opts = new QGroupBox(this);
    auto *grid = new QGridLayout(opts);
    grid->addWidget(Probability, 0, 0);
    grid->addWidget(Prob_1Tail, 0, 1);
    grid->addWidget(Prob_2tails, 0, 2);
    grid->addWidget(Confidence, 1, 0);
    grid->addWidget(Width, 1, 1);
    grid->addWidget(ValidN, 2, 0);
    grid->addWidget(new QLabel(QStringLiteral("Precision"), opts), 2, 1);
    grid->addWidget(Precision, 2, 2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Matrix, 1);
    layout->addWidget(opts);
    layout->addWidget(buttons);

    for (QCheckBox *box : {Probability, Confidence, ValidN})
        connect(box, &QCheckBox::toggled, this, [this] { optionsFromControls(); });
    // One connection serves both radio buttons: they exclude each other inside the group box, so
    // choosing either one toggles Two tails. A second connection would redraw twice per click.
    connect(Prob_2tails, &QRadioButton::toggled, this, [this] { optionsFromControls(); });
    for (QSpinBox *spin : {Width, Precision})
        connect(spin, &QSpinBox::valueChanged, this, [this] { optionsFromControls(); });
    // Opens the menu at the left edge of Panel1 and the top of the grid. Both are direct children
    // of the dialog, so their positions are already in its coordinates.
    connect(Button1, &QPushButton::clicked, this,
            [this] { PopupMenu1->popup(mapToGlobal(QPoint(Panel1->x(), Matrix->y()))); });
    connect(Matrix, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu1->popup(Matrix->viewport()->mapToGlobal(p)); });
    connect(Panel1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu1->popup(Panel1->mapToGlobal(p)); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    RedrawMatrix();
}

// Copies all the controls, whichever one changed. The redraw comes last because RedrawMatrix reads
// the option set and not the controls.
void TOpRoveRozo::optionsFromControls()
{
    m_options.setChecked(QStringLiteral("Probability"), Probability->isChecked());
    m_options.setChecked(QStringLiteral("Prob_2tails"), Prob_2tails->isChecked());
    m_options.setChecked(QStringLiteral("Prob_1Tail"), !Prob_2tails->isChecked());
    m_options.setChecked(QStringLiteral("Confidence"), Confidence->isChecked());
    m_options.setValue(QStringLiteral("Width"), Width->value());
    m_options.setChecked(QStringLiteral("ValidN"), ValidN->isChecked());
    m_options.setValue(QStringLiteral("Precision"), Precision->value());
    RedrawMatrix();
}

// A name the model turns down leaves menu and grid as they are; RemoveControl follows the same
// rule.
void TOpRoveRozo::ControlFor(const QString &name)
{
    if (m_model.controlFor(name))
        RedrawMatrix();
}

void TOpRoveRozo::RemoveControl(const QString &name)
{
    if (m_model.restore(name))
        RedrawMatrix();
}

void TOpRoveRozo::RedrawMatrix()
{
    PopupMenu1->clear();
    for (const PartialMenuItem &item : m_model.menuItems()) {
        if (item.kind == PartialMenuItem::Separator) {
            PopupMenu1->addSeparator();
            continue;
        }
        QAction *action = PopupMenu1->addAction(item.caption);
        // The name travels as data: names with blanks or colons work.
        action->setData(item.name);
        const bool control = item.kind == PartialMenuItem::ControlFor;
        // The direction is fixed when the entry is made. The name is copied out of the action
        // before the queued call, because the redraw in that call clears the menu and deletes the
        // action.
        connect(action, &QAction::triggered, this, [this, action, control] {
            const QString name = action->data().toString();
            // Redrawing rebuilds the menu: act once the menu has closed.
            QMetaObject::invokeMethod(
                this, [this, name, control] { control ? ControlFor(name) : RemoveControl(name); },
                Qt::QueuedConnection);
        });
    }
    Panel1->setText(m_model.controlText());
    const std::vector<QStringList> g = m_model.grid(PartialDisplayOf(m_options));
    Matrix->clear();
    Matrix->setRowCount(int(g.size()));
    // Row 0 sets the column count; an empty grid gives 0 columns without touching g[0].
    Matrix->setColumnCount(g.empty() ? 0 : int(g[0].size()));
    for (int r = 0; r < int(g.size()); ++r)
        for (int c = 0; c < g[std::size_t(r)].size(); ++c) {
            auto *cell = new QTableWidgetItem(g[std::size_t(r)][c]);
            // Qt's own headers are hidden, so row 0 and column 0 act as headings: in a grid of 3
            // rows and 4 columns, 3 + 4 - 1 = 6 cells are shaded.
            if (r == 0 || c == 0)
                cell->setBackground(palette().button());
            Matrix->setItem(r, c, cell);
        }
    Matrix->clearSelection();
}
