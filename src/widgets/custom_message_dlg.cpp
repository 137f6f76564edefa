/*
 * Shows a message in one of two widgets, a label for a short single line or a read-only memo for
 * the rest, and sizes the window around it. SetMessage does all the work: it picks the buttons,
 * measures the text, fixes the width, then adjusts and centres the box. It has to run before the
 * dialog is shown, since the constructor leaves all three buttons in place and the label empty.
 */
#include "widgets/custom_message_dlg.h"

#include "core/interaction.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>

TCustomMessageDlg *CustomMessageDlg = nullptr;

TCustomMessageDlg::TCustomMessageDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CustomMessageDlg"));
    setWindowTitle(QStringLiteral(" "));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->hide();

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    // The buttons are children of Panel1, yet their clicks end the dialog itself with the given
    // result.
    auto makeButton = [this](const char *name, const QString &caption, int result) {
        auto *button = new QPushButton(caption, Panel1);
        button->setObjectName(QString::fromLatin1(name));
        connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
        return button;
    };
    YesBtn = makeButton("YesBtn", tr("&Yes"), mrYes);
    NoBtn = makeButton("NoBtn", tr("&No"), mrNo);
    OkBtn = makeButton("OkBtn", tr("OK"), mrOk);
    auto *buttons = new QHBoxLayout(Panel1);
    buttons->addStretch();
    for (QPushButton *b : {YesBtn, NoBtn, OkBtn})
        buttons->addWidget(b);
    buttons->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Memo1);
    layout->addWidget(Panel1);
}

void TCustomMessageDlg::reject()
{
    // Escape and the title bar's close button end here, so they give mrCancel, distinct from an
    // answer of No.
    done(mrCancel);
}

void TCustomMessageDlg::SetMessage(const QString &text, const QString &caption, bool yesNo)
{
    setWindowTitle(caption.isEmpty() ? QStringLiteral(" ") : caption);
    YesBtn->setVisible(yesNo);
    NoBtn->setVisible(yesNo);
    OkBtn->setVisible(!yesNo);
    (yesNo ? YesBtn : OkBtn)->setDefault(true);

    QString shown = text;
    // Leaves one LF per line break, so that the split below yields paragraphs without a trailing
    // CR.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QFontMetrics fm(font());
    const int margins = layout()->contentsMargins().left() + layout()->contentsMargins().right();
    const bool oneLine = !shown.contains(QLatin1Char('\n')) && !shown.contains(QLatin1Char('\r'));
    // 768 stands in for the height when the dialog has no screen.
    const int screenHeight = screen() ? screen()->availableGeometry().height() : 768;

    // Exactly 550 pixels still fits the label. A text 120 pixels wide with margins of 22 gives
    // 142, which is raised to the minimum of 200.
    if (oneLine && fm.horizontalAdvance(shown) <= kMaxLabelWidth) {
        Memo1->hide();
        Label1->show();
        Label1->setText(shown);
        setFixedWidth(std::max(fm.horizontalAdvance(shown) + margins, kMinWidth));
    } else {
        Label1->hide();
        Memo1->show();
        Memo1->setPlainText(shown);
        // The widest line once the text is wrapped at 550 pixels.
        int widest = 0;
        int lines = 0;
        // Lays out each paragraph separately to count the lines it wraps into; an empty paragraph
        // still counts as one line, so blank lines keep their height.
        for (const QString &paragraph : shown.split(QLatin1Char('\n'))) {
            QTextLayout textLayout(paragraph, font());
            textLayout.beginLayout();
            for (QTextLine line = textLayout.createLine(); line.isValid(); line = textLayout.createLine()) {
                line.setLineWidth(kMaxLabelWidth);
                // The cast drops the fraction of the width, and the added pixel makes up for it.
                widest = std::max(widest, static_cast<int>(line.naturalTextWidth()) + 1);
                ++lines;
            }
            textLayout.endLayout();
        }
        // A widest line of 320 gives 330; one of 90 is raised to 200 and gives 210.
        const int memoWidth = std::max(widest, kMinWidth) + 10;
        // Ten lines of 16 pixels with a document margin of 4 give 160 + 8 + 4 = 172.
        const int memoHeight = lines * fm.height() + 2 * static_cast<int>(Memo1->document()->documentMargin()) + 4;
        const int panelHeight = Panel1->sizeHint().height();
        const int formHeight = memoHeight + panelHeight + 4 * layout()->contentsMargins().top();
        // The box must leave 50 pixels of the available height: on 768 the limit is 718. Beyond it
        // the memo takes what remains after the panel and margins, and is widened by the scroll
        // bar so the text keeps its wrap width.
        if (formHeight > screenHeight - 50) {
            Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            Memo1->setFixedSize(memoWidth + Memo1->verticalScrollBar()->sizeHint().width(),
                                screenHeight - 50 - panelHeight - 4 * layout()->contentsMargins().top());
        } else {
            Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            Memo1->setFixedSize(memoWidth, memoHeight);
        }
        setFixedWidth(Memo1->width() + margins);
    }
    adjustSize();
    if (screen()) {
        const QRect area = screen()->availableGeometry();
        // Comes after adjustSize() because rect() must already have the final size; the difference
        // of the two centres is the new top-left corner.
        move(area.center() - rect().center());
    }
}
