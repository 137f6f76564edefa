/*
 * Keeps the single full-screen window a script draws on, with a title, a note, five picture slots
 * and a media player, and connects it to the interpreter through hooks. ConnectScriptScreen()
 * installs the hooks; most of them fetch the window through ScriptBackground(), which creates it
 * on first use. FreeScriptBackground() drops it, and the next hook that needs a window starts with
 * a fresh one. Positions are percentages of the window, and values outside 0 to 100 select a
 * default place.
 */
#include "ui/script/script_screen.h"

#include "core/shell_services.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImageReader>
#include <QPalette>
#include <QPixmap>
#include <QPointer>
#include <QScreen>

#include <cmath>

namespace {

// A QPointer turns null by itself when the widget is destroyed, so the checks below never see a
// dangling window.
QPointer<TEmpty> g_screen;

// The lowest byte is red: 255 gives pure red and 0xFF0000 pure blue.
QColor fromBgr(int bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

int percentOf(int size, int percent)
{
    return int(std::nearbyint(double(size) * percent / 100.0));
}

} // namespace

TEmpty::TEmpty(QWidget *parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("Empty"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QApplication::palette().color(QPalette::Dark));
    setPalette(p);
    // Sized before it is ever shown, because titles, notes and pictures are placed from width()
    // and height() and may be set while the window is still hidden.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(screen->geometry());
    ScreenTitle = new QLabel(this);
    ScreenTitle->hide();
    Memo1 = new QLabel(this);
    Memo1->hide();
    for (QLabel *&image : Images) {
        image = new QLabel(this);
        image->hide();
    }
}

void TEmpty::placeLabel(QLabel *label, int left, int top, int defaultTop)
{
    // The label must fit its new text first, as centring uses its width.
    label->adjustSize();
    const int x = left >= 0 && left <= 100 ? percentOf(width(), left) : (width() - label->width()) / 2;
    const int y = top >= 0 && top <= 100 ? percentOf(height(), top) : defaultTop;
    label->move(x, y);
}

void TEmpty::showScreen(bool show, int color)
{
    // A negative colour keeps the present background.
    if (color >= 0) {
        QPalette p = palette();
        p.setColor(QPalette::Window, fromBgr(color));
        setPalette(p);
    }
    if (show)
        showFullScreen();
    else
        hide();
}

void TEmpty::setTitle(const ScriptScreenText &title)
{
    QFont font(QStringLiteral("Arial"));
    // The clamp keeps the point size valid for Qt, which rejects sizes of zero or less.
    font.setPointSize(std::clamp(title.size, 4, 400));
    font.setBold(title.bold);
    font.setItalic(title.italic);
    ScreenTitle->setFont(font);
    ScreenTitle->setText(title.text);
    QPalette p = ScreenTitle->palette();
    p.setColor(QPalette::WindowText, title.color >= 0 ? fromBgr(title.color) : QColor(Qt::white));
    ScreenTitle->setPalette(p);
    placeLabel(ScreenTitle, title.left, title.top, 5);
    ScreenTitle->setVisible(!title.hide);
    update();
}

void TEmpty::setNote(const ScriptScreenText &note)
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(std::clamp(note.size, 4, 400));
    font.setBold(note.bold);
    font.setItalic(note.italic);
    Memo1->setFont(font);
    Memo1->setText(note.text);
    QPalette p = Memo1->palette();
    p.setColor(QPalette::WindowText, note.color >= 0 ? fromBgr(note.color) : QColor(Qt::white));
    Memo1->setPalette(p);
    Memo1->adjustSize();
    // The default place leaves 98% of the free height above the note: a height of 1080 and a note
    // of 80 give 1000 * 0.98 = 980. The label is therefore sized before this is worked out.
    placeLabel(Memo1, note.left, note.top, int(std::nearbyint((height() - Memo1->height()) * 0.98)));
    Memo1->setVisible(!note.hide && !note.text.isEmpty());
    update();
}

QString TEmpty::setPicture(const ScriptScreenPicture &picture, const QImage &image)
{
    // Slot numbers outside 1 to 5 go to the nearest slot, so 0 uses the first and 9 the fifth.
    QLabel *label = Images[std::size_t(std::clamp(picture.image, 1, 5) - 1)];
    bool loaded = false;
    if (!picture.file.isEmpty()) {
        QImageReader reader(picture.file);
        const QImage read = reader.read();
        // Returns before the label is touched, so a failed load leaves the slot's earlier picture
        // as it was.
        if (read.isNull())
            return QStringLiteral("Unable to load picture ") + picture.file;
        // Hidden while it changes, so the new picture doesn't appear at the old position.
        label->hide();
        label->setPixmap(QPixmap::fromImage(read));
        loaded = true;
    } else if (!image.isNull()) {
        label->setPixmap(QPixmap::fromImage(image));
        loaded = true;
    }
    label->adjustSize();
    const int x = picture.left >= 0 && picture.left <= 100 ? percentOf(width(), picture.left)
                                                            : (width() - label->width()) / 2;
    const int y = picture.top >= 0 && picture.top <= 100 ? percentOf(height(), picture.top)
                                                          : (height() - label->height()) / 2;
    label->move(x, y);
    // With no new picture, the one in the slot is only moved, and its visibility stays as it was
    // unless hide or show asks otherwise; hide wins over both show and a fresh load.
    if (picture.hide)
        label->hide();
    else if (picture.show || loaded)
        label->show();
    if (!isVisible())
        showFullScreen();
    return {};
}

TScriptPlayer &TEmpty::player()
{
    // Created on first use, with this window as the parent of the video widget.
    if (!m_player)
        m_player = std::make_unique<TScriptPlayer>(this);
    return *m_player;
}

TEmpty *ScriptBackground()
{
    if (!g_screen)
        g_screen = new TEmpty;
    return g_screen;
}

void FreeScriptBackground()
{
    if (g_screen) {
        g_screen->hide();
        // Deletion waits for the event loop, since this may be called while code of the window is
        // still on the stack. Clearing the pointer at once makes the next ScriptBackground() build
        // a new window.
        g_screen->deleteLater();
        g_screen = nullptr;
    }
}

void ConnectScriptScreen(std::function<QImage()> currentChart)
{
    ShellHooks.hideScriptBackground = [] { FreeScriptBackground(); };
    ScriptScreenHooks.screen = [](bool show, int color) { ScriptBackground()->showScreen(show, color); };
    ScriptScreenHooks.title = [](const ScriptScreenText &t) { ScriptBackground()->setTitle(t); };
    ScriptScreenHooks.note = [](const ScriptScreenText &t) { ScriptBackground()->setNote(t); };
    ScriptScreenHooks.picture = [currentChart](const ScriptScreenPicture &p) {
        QImage chart;
        // The chart is fetched only when the picture asks for it; an empty callback leaves a null
        // image, which setPicture() treats as nothing loaded.
        if (p.currentChart && currentChart)
            chart = currentChart();
        return ScriptBackground()->setPicture(p, chart);
    };
    // Without a player or a sound output PLAY reports the missing device
    // and the run goes on.
    ScriptScreenHooks.mediaAvailable = [] { return MediaOutputAvailable(); };
    ScriptScreenHooks.play = [](const QString &file, bool video, int left, int top) {
        return ScriptBackground()->player().play(file, video, left, top);
    };
    // Only a screen that exists can have something playing.
    ScriptScreenHooks.stopPlaying = [] {
        if (g_screen)
            g_screen->player().stop();
    };
}
