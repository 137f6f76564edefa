/*
 * Converts a window's position and state to and from a text of ten integers in the main settings
 * file. Saving and restoring first find the window that counts, which for a form inside an MDI
 * sub-window is that sub-window. Qt reports the normal rectangle of top-level windows; for
 * sub-windows an event filter keeps the last one in a dynamic property, so it has to be installed
 * before they are minimised or maximised.
 */
#include "widgets/window_placement.h"

#include "core/startup_state.h"
#include "platform/ini_file.h"

#include <QEvent>
#include <QMdiSubWindow>
#include <QStringList>

namespace {

const char kSection[] = "DESKTOP";
const char kNormalGeometryProperty[] = "tolvaraNormalGeometry";
const char kTrackedProperty[] = "tolvaraNormalGeometryTracked";

// Being a child of the window it watches, the tracker is deleted together with it.
class NormalGeometryTracker : public QObject
{
public:
    // The geometry is recorded at once, so a window that is never moved has a stored rectangle
    // too.
    explicit NormalGeometryTracker(QMdiSubWindow *window) : QObject(window) { remember(window); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
            remember(static_cast<QWidget *>(watched));
        // False passes the event on, so the window still handles it.
        return false;
    }

private:
    static void remember(QWidget *w)
    {
        // Geometry in the other two states is skipped, which leaves the last normal rectangle in
        // the property.
        if (!(w->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)))
            w->setProperty(kNormalGeometryProperty, w->geometry());
    }
};

// The widget whose geometry the placement describes.
QWidget *placedWindow(QWidget *form)
{
    if (!form)
        return nullptr;
    if (qobject_cast<QMdiSubWindow *>(form))
        return form;
    // Only the direct parent is examined; a widget nested deeper is placed as itself.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget()))
        return sub;
    return form;
}

QRect normalGeometry(QWidget *w)
{
    // QWidget::normalGeometry works only for top-level windows and may be invalid before the first
    // show, hence the fallback.
    if (w->isWindow())
        return w->normalGeometry().isValid() ? w->normalGeometry() : w->geometry();
    const QVariant stored = w->property(kNormalGeometryProperty);
    if ((w->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)) && stored.isValid())
        return stored.toRect();
    return w->geometry();
}

IniFile &mainIni()
{
    if (!MainIni)
        throw std::logic_error("the settings file is not open");
    return *MainIni;
}

} // namespace

QString WindowPlacement::toString() const
{
    QStringList parts;
    // This order is the stored format and must match the reading order in parse.
    for (int v : {flags, showCommand, minX, minY, maxX, maxY, left, top, right, bottom})
        parts.push_back(QString::number(v));
    return parts.join(QLatin1Char(','));
}

WindowPlacement WindowPlacement::parse(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    int v[10];
    // The flag checks the count and then stops the loop at the first part that is no integer, so v
    // is read only when completely filled.
    bool ok = parts.size() == 10;
    for (int i = 0; ok && i < 10; ++i)
        v[i] = parts[i].trimmed().toInt(&ok);
    if (!ok)
        throw std::invalid_argument(("Invalid window placement: '" + text + "'").toStdString());
    return {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]};
}

void TrackNormalGeometry(QMdiSubWindow *window)
{
    // Restoring calls this each time; the mark prevents a second filter on the same window.
    if (window->property(kTrackedProperty).toBool())
        return;
    window->setProperty(kTrackedProperty, true);
    window->installEventFilter(new NormalGeometryTracker(window));
}

void SaveWindowPlacement(const QString &key, QWidget *form)
{
    QWidget *w = placedWindow(form);
    if (!w)
        return;
    WindowPlacement p;
    const Qt::WindowStates state = w->windowState();
    // Minimised is tested first, so a window with both state bits is stored as 2.
    p.showCommand = (state & Qt::WindowMinimized) ? 2 : (state & Qt::WindowMaximized) ? 3 : 1;
    const QRect r = normalGeometry(w);
    p.left = r.x();
    p.top = r.y();
    // QRect::right() would be one less: x 100 and width 400 give 500 here, but 499 there.
    p.right = r.x() + r.width();
    p.bottom = r.y() + r.height();
    mainIni().writeBytes(QLatin1String(kSection), key, p.toString().toLatin1());
}

void RestoreWindowPlacement(const QString &key, QWidget *form, const QString &def)
{
    const IniFile &ini = mainIni();
    const QString text = ini.valueExists(QLatin1String(kSection), key)
                             ? QString::fromLatin1(ini.readBytes(QLatin1String(kSection), key))
                             : def;
    const WindowPlacement p = WindowPlacement::parse(text);
    QWidget *w = placedWindow(form);
    // A rectangle without width means nothing to apply, so the window is not even shown.
    if (!w || p.left >= p.right)
        return;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(w)) {
        // Tracking starts before the geometry changes below, so the filter is in place for them.
        TrackNormalGeometry(sub);
        if (sub->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))
            sub->showNormal();
    } else if (w->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)) {
        w->showNormal();
    }
    // The rectangle is set in the normal state and the stored state applied last, so a minimised
    // or maximised window has the restored rectangle to return to.
    w->setGeometry(p.left, p.top, p.right - p.left, p.bottom - p.top);
    if (p.showCommand == 2)
        w->showMinimized();
    else if (p.showCommand == 3)
        w->showMaximized();
    else
        w->show();
}
