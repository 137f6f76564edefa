/*
 * Lets the user edit a title and a description in a modal window built once and reused.
 * EditDescription loads the caller's strings into the fields, runs the dialog and writes them back
 * only when it was accepted, so a false result leaves the strings untouched.
 */
#include "widgets/edit_desc_dlg.h"

#include "core/interaction.h"
#include "widgets/main_frame.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TEditDescDlg *EditDescDlg = nullptr;

TEditDescDlg::TEditDescDlg(QWidget *parent)
    : QDialog(parent, Qt::Tool), Title(new QLineEdit(this)), Description(new QPlainTextEdit(this)),
      OkButton(new QPushButton(QStringLiteral("OK"), this))
{
    setObjectName(QStringLiteral("EditDescDlg"));
    setWindowTitle(QStringLiteral(" "));
    setSizeGripEnabled(true);
    setMinimumSize(400, 240);
    Title->setObjectName(QStringLiteral("Title"));
    Description->setObjectName(QStringLiteral("Description"));
    OkButton->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    auto *titleLabel = new QLabel(QStringLiteral("Title:"), this);
    titleLabel->setBuddy(Title);
    layout->addWidget(titleLabel);
    layout->addWidget(Title);
    auto *descriptionLabel = new QLabel(QStringLiteral("Description"), this);
    descriptionLabel->setBuddy(Description);
    layout->addWidget(descriptionLabel);
    layout->addWidget(Description, 1);
    layout->addWidget(OkButton, 0, Qt::AlignRight);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
}

bool TEditDescDlg::EditDescription(QString &Title_, QString &Description_)
{
    // The fields are filled before the interactive check, so they hold the new texts even when no
    // window is shown.
    Title->setText(Title_);
    Description->setPlainText(Description_);
    if (!InteractionService::instance().isInteractive())
        return false;
    // Enlarges a window below 400 x 240 and otherwise keeps the size the user last gave it.
    resize(size().expandedTo(minimumSize()));
    if (MainFrame *main = TheMainFrame()) {
        const QRect frame = main->frameWindow()->frameGeometry();
        // Centres on the main window at each call; without a main frame the position is left as it
        // is.
        move(frame.center() - rect().center());
    }
    if (exec() != QDialog::Accepted)
        return false;
    Title_ = Title->text();
    Description_ = Description->toPlainText();
    return true;
}
