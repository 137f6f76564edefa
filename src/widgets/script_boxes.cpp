/*
 * Builds the boxes a script can show, waits for the user and writes the result into a
 * ScriptBoxAnswer. ShowScriptBox picks one builder by kind; three of them use ScriptBox, which
 * adds the stop questions and records a confirmed stop, while the pop-up menu is a plain QMenu.
 * Size and position come from two pure functions that need no window. Each builder must finish the
 * layout before it places the box, because centring depends on the final size.
 */
#include "widgets/script_boxes.h"

#include "core/message_boxes.h"
#include "core/message_table.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

// Three lines of height 16 and a widest line of 250 give 281x116 with a button and 281x68 without.
// A widest line of 60 still gives a width of 131.
QSize ScriptMessageBoxSize(int widestLine, int lineHeight, int lines, bool button)
{
    const int width = std::max(100, widestLine);
    const int height = std::max(0, lines) * lineHeight;
    return {width + 31, height + (button ? 68 : 20)};
}

QPoint ScriptBoxPosition(QSize screen, QSize size, int left, int top)
{
    const auto place = [](int screenSize, int windowSize, int percent) {
        // On a screen 1920 wide, 25 puts the left edge at 480 whatever the window's width; -1 with
        // a window 400 wide gives (1920 - 400) / 2 = 760. A tie goes to the even number in the
        // default rounding mode: 25 percent of 1366 is 341.5 and becomes 342.
        if (percent >= 0 && percent <= 100)
            return int(std::nearbyint(double(screenSize) * percent / 100.0));
        return (screenSize - windowSize) / 2;
    };
    return {place(screen.width(), size.width(), left), place(screen.height(), size.height(), top)};
}

namespace {

// Colours arrive with red in the lowest byte, the reverse of Qt's usual order: 0xFF0000 is pure
// blue. Bits above the lower 24 are ignored.
QColor fromBgr(int bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

// A borderless box that asks before the user stops the script: Esc asks
// one question, a right click the other; without an OK button (closeOnKey)
// any other key closes it.
class ScriptBox : public QDialog
{
public:
    ScriptBox(int escapeText, int rightClickText, bool closeOnKey)
        : QDialog(QApplication::activeWindow(), Qt::Dialog | Qt::FramelessWindowHint),
          m_escapeText(escapeText), m_rightClickText(rightClickText), m_closeOnKey(closeOnKey)
    {
        setFrameStyle();
    }
    bool stopped = false;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Has to come before the base class, which would close the dialog on Esc without asking.
        if (event->key() == Qt::Key_Escape) {
            askStop(m_escapeText);
            return;
        }
        if (m_closeOnKey) {
            accept();
            return;
        }
        QDialog::keyPressEvent(event);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::RightButton)
            askStop(m_rightClickText);
        else
            QDialog::mousePressEvent(event);
    }

private:
    // The QDialog selector keeps the border off the labels and buttons inside the box.
    void setFrameStyle() { setStyleSheet(QStringLiteral("QDialog { border: 2px solid #808080; }")); }
    void askStop(int text)
    {
        // Any answer but yes leaves the box open. After a yes, stopped is what tells the caller
        // that the script should end; the dialog's result code is not used.
        if (ConfirmBox(GetIntlString(text), mrNo)) {
            stopped = true;
            reject();
        }
    }
    int m_escapeText, m_rightClickText;
    bool m_closeOnKey;
};

// The whole primary screen, task bar area included, is the base for the percentages. The fixed
// size stands in when no screen is reported.
QSize screenSize()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->size() : QSize(1024, 768);
}

void place(QDialog &box, const ScriptBoxRequest &request)
{
    box.adjustSize();
    box.move(ScriptBoxPosition(screenSize(), box.size(), request.left, request.top));
}

// The limits keep a script's size usable: Qt rejects a point size of zero or less, and callers add
// up to 10 to the script's value.
QFont boxFont(int size, bool bold = true)
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(std::clamp(size, 4, 200));
    font.setBold(bold);
    return font;
}

QPushButton *okButton(ScriptBox &box, QVBoxLayout *layout, int hiddenFor)
{
    auto *ok = new QPushButton(QStringLiteral("OK "), &box);
    // As the default button it answers Enter, but only while it is visible, so a delayed button
    // cannot be confirmed early that way.
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &box, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    if (hiddenFor > 0) {
        ok->hide();
        // The button is the timer's context object: if the box is destroyed before the delay ends,
        // the callback is dropped and never touches a dead pointer.
        QTimer::singleShot(hiddenFor, ok, [ok] { ok->show(); });
    }
    return ok;
}

void messageBox(const ScriptBoxRequest &request, ScriptBoxAnswer &answer)
{
    // Without an OK button any key has to close the box, hence the negated flag. The two text
    // numbers are in the opposite order to those of the other boxes.
    ScriptBox box(853, 854, !request.button);
    auto *layout = new QVBoxLayout(&box);
    auto *text = new QLabel(request.lines.join(QLatin1Char('\n')), &box);
    const QFont font = boxFont(request.fontSize);
    text->setFont(font);
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, fromBgr(request.color >= 0 ? request.color : 0xFF0000));
    text->setPalette(palette);
    layout->addWidget(text);
    // Measured in the label's own font, so the computed width matches the text drawn.
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const QString &line : request.lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    if (request.button)
        okButton(box, layout, request.buttonDelay);
    box.setFixedSize(ScriptMessageBoxSize(widest, metrics.height(), int(request.lines.size()), request.button));
    box.move(ScriptBoxPosition(screenSize(), box.size(), request.left, request.top));
    // In a demo the box is shown without exec(), and the local loop runs until the timer fires.
    // Keys and clicks are still handled meanwhile, so a stop can be confirmed here too.
    if (request.demoDelay > 0) {
        box.show();
        QEventLoop loop;
        QTimer::singleShot(request.demoDelay, &loop, &QEventLoop::quit);
        loop.exec();
        box.close();
    } else {
        box.exec();
    }
    answer.stopped = box.stopped;
}

void valuePrompt(const ScriptBoxRequest &request, ScriptBoxAnswer &answer)
{
    ScriptBox box(854, 853, false);
    auto *layout = new QVBoxLayout(&box);
    auto *row = new QHBoxLayout;
    auto *prompt = new QLabel(request.prompt, &box);
    prompt->setFont(boxFont(request.fontSize + 10));
    // A negative colour keeps the palette's own text colour here, unlike the message and choice
    // boxes, which fall back to blue.
    if (request.color >= 0) {
        QPalette palette = prompt->palette();
        palette.setColor(QPalette::WindowText, fromBgr(request.color));
        prompt->setPalette(palette);
    }
    auto *edit = new QLineEdit(request.current, &box);
    const QFont answerFont = boxFont(request.fontSize + 2);
    edit->setFont(answerFont);
    // At font size 12 the field is 87 pixels wide for numbers (80 * 12 / 11, cut off) and 218 for
    // text.
    int width = int(std::trunc((request.numeric ? 80.0 : 200.0) * request.fontSize / 11.0));
    if (request.maxLength > 0) {
        edit->setMaxLength(request.maxLength);
        // A length limit replaces that width with room for as many letters M in the prompt's font,
        // which is normally 8 points larger than the answer's.
        width = QFontMetrics(prompt->font()).horizontalAdvance(QString(request.maxLength, QLatin1Char('M'))) + 5;
    }
    edit->setFixedWidth(width);
    row->addWidget(prompt);
    row->addSpacing(10);
    row->addWidget(edit);
    layout->addLayout(row);
    okButton(box, layout, 0);
    QObject::connect(edit, &QLineEdit::returnPressed, &box, &QDialog::accept);
    place(box, request);
    edit->setFocus();
    box.exec();
    answer.stopped = box.stopped;
    // The text is copied after a stop as well, so the caller has to look at stopped before using
    // it.
    answer.text = edit->text();
}

void choice(const ScriptBoxRequest &request, ScriptBoxAnswer &answer)
{
    ScriptBox box(854, 853, false);
    auto *layout = new QVBoxLayout(&box);
    auto *question = new QLabel(request.lines.join(QLatin1Char('\n')), &box);
    question->setFont(boxFont(request.fontSize + 4));
    QPalette palette = question->palette();
    palette.setColor(QPalette::WindowText, fromBgr(request.color >= 0 ? request.color : 0xFF0000));
    question->setPalette(palette);
    layout->addWidget(question);
    // Declared after the box, so it is destroyed first and the box does not try to delete this
    // stack object as its child.
    QButtonGroup group(&box);
    for (int i = 0; i < request.answers.size(); ++i) {
        auto *radio = new QRadioButton(request.answers[i], &box);
        radio->setFont(boxFont(request.fontSize + 2));
        if (request.answerColor >= 0) {
            QPalette p = radio->palette();
            p.setColor(QPalette::WindowText, fromBgr(request.answerColor));
            radio->setPalette(p);
        }
        // preselect counts from 1, like the ids below; a value that matches no answer leaves every
        // button unchecked.
        radio->setChecked(i + 1 == request.preselect);
        group.addButton(radio, i + 1);
        layout->addWidget(radio);
    }
    if (request.button)
        okButton(box, layout, request.buttonDelay);
    else
        QObject::connect(&group, &QButtonGroup::idClicked, &box, &QDialog::accept);
    // With no OK button the first click on an answer closes the box. idClicked reacts to clicks
    // only, so the preselection above could not trigger it.
    place(box, request);
    box.exec();
    answer.stopped = box.stopped;
    // checkedId() is -1 when nothing is checked, which becomes 0, "no answer"; the second answer
    // gives 2.
    answer.choice = std::max(0, group.checkedId());
}

void popupMenu(const ScriptBoxRequest &request, ScriptBoxAnswer &answer)
{
    QMenu menu;
    // Entries are numbered from 1. A dismissed menu leaves answer.choice at the value the caller
    // put there.
    for (int i = 0; i < request.captions.size(); ++i)
        menu.addAction(request.captions[i])->setData(i + 1);
    // The menu has no final size before it opens, so its size hint serves for centring.
    const QPoint at = ScriptBoxPosition(screenSize(), menu.sizeHint(), request.left, request.top);
    if (const QAction *chosen = menu.exec(at))
        answer.choice = chosen->data().toInt();
    // Lets pending events run, such as the repaint of the area the menu covered, before the script
    // goes on.
    QCoreApplication::processEvents();
}

} // namespace

bool ShowScriptBox(const ScriptBoxRequest &request, ScriptBoxAnswer &answer)
{
    // Widgets need a QApplication; with a bare QCoreApplication, or none, the answer stays
    // untouched.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return false;
    switch (request.kind) {
    case ScriptBoxKind::Message: messageBox(request, answer); break;
    case ScriptBoxKind::ValuePrompt: valuePrompt(request, answer); break;
    case ScriptBoxKind::Choice: choice(request, answer); break;
    case ScriptBoxKind::PopupMenu: popupMenu(request, answer); break;
    }
    return true;
}
