/*
 * Plays one media file at a time through Qt's asynchronous player, yet gives the caller an
 * ordinary call that returns an error text. play() opens the file, waits in short nested event
 * loops until loading settles, then either waits out a film or returns once a sound is under way.
 * Those loops deliver other events, so stop() can run in the middle of a play(). Without Qt
 * Multimedia a second set of the same functions records the file and reports that nothing can
 * play.
 */
#include "ui/script/script_player.h"

#include "core/shared_flags.h"

#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <functional>

#ifdef TOLVARA_HAS_MULTIMEDIA
#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QVideoWidget>
#endif

namespace {

// Lets the player's events in while `busy` holds, at most `milliseconds`.
void waitWhile(const std::function<bool()> &busy, int milliseconds)
{
    // Each round runs a nested event loop for 20 ms and then asks busy() again, so a limit of 2000
    // means about 100 rounds. A condition that is false at the start returns without handling any
    // event.
    for (int waited = 0; busy() && waited < milliseconds; waited += 20) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

// A percentage places the left or top edge, not the middle: with room 1920 and size 320, 50 gives
// 960, while -1 centres at (1920 - 320) / 2 = 800.
int placed(int room, int size, int percent)
{
    if (percent >= 0 && percent <= 100)
        return int(std::nearbyint(double(room) * percent / 100.0));
    return (room - size) / 2;
}

// Opening a file is asynchronous; a file the player cannot read says so
// within this time, and a sound either starts or fails.
constexpr int kOpenMilliseconds = 10000;
constexpr int kStartMilliseconds = 2000;

} // namespace

#ifdef TOLVARA_HAS_MULTIMEDIA

struct TScriptPlayer::Parts
{
    QWidget *screen = nullptr;
    QMediaPlayer player;
    QAudioOutput audio;
    QVideoWidget *AviScreen = nullptr;

    // An empty text means no error, so a failure for which Qt has no message is returned as its
    // number; callers would otherwise take it for success.
    QString error() const
    {
        if (player.error() != QMediaPlayer::NoError) {
            const QString text = player.errorString();
            return text.isEmpty() ? QStringLiteral("error %1").arg(int(player.error())) : text;
        }
        if (player.mediaStatus() == QMediaPlayer::InvalidMedia)
            return QStringLiteral("invalid media");
        return {};
    }
};

bool MediaSupportBuiltIn()
{
    return true;
}

bool MediaOutputAvailable()
{
    return !QMediaDevices::audioOutputs().isEmpty();
}

TScriptPlayer::TScriptPlayer(QWidget *screen) : m_parts(std::make_unique<Parts>())
{
    m_parts->screen = screen;
    m_parts->player.setAudioOutput(&m_parts->audio);
    if (screen) {
        m_parts->AviScreen = new QVideoWidget(screen);
        m_parts->AviScreen->setObjectName(QStringLiteral("AviScreen"));
        m_parts->AviScreen->hide();
    }
}

TScriptPlayer::~TScriptPlayer()
{
    m_parts->player.stop();
}

QString TScriptPlayer::play(const QString &file, bool video, int left, int top)
{
    Parts &p = *m_parts;
    p.player.stop();
    // Without a screen there is no AviScreen, so a video gets no output here and takes the sound
    // path below.
    p.player.setVideoOutput(video ? p.AviScreen : nullptr);
    p.player.setSource(QUrl::fromLocalFile(file));
    waitWhile([&p] { return p.player.mediaStatus() == QMediaPlayer::LoadingMedia && p.error().isEmpty(); },
              kOpenMilliseconds);
    QString error = p.error();
    if (!error.isEmpty())
        return error;

    if (video && p.screen && p.AviScreen) {
        if (!p.screen->isVisible())
            p.screen->showFullScreen();
        QSize size = p.AviScreen->sizeHint();
        if (!size.isValid() || size.isEmpty())
            size = QSize(320, 240);
        size = size.boundedTo(p.screen->size());
        p.AviScreen->resize(size);
        p.AviScreen->move(placed(p.screen->width(), size.width(), left),
                          placed(p.screen->height(), size.height(), top));
        p.AviScreen->show();
        p.player.play();
        // the script waits for the film, as long as nobody stops it
        waitWhile(
            [&p] {
                return p.player.playbackState() == QMediaPlayer::PlayingState && p.error().isEmpty()
                       && !StopRequested;
            },
            INT32_MAX);
        // A film ended early by StopRequested or stop() also returns an empty text, since only the
        // player's own errors count.
        error = p.error();
        p.AviScreen->hide();
        p.player.stop();
        return error;
    }

    p.player.play();
    // Waits until the status moves past loaded, playback ends, an error appears or the limit runs
    // out; none of these stops the sound, which plays on after the return.
    waitWhile(
        [&p] {
            const QMediaPlayer::MediaStatus status = p.player.mediaStatus();
            return p.player.playbackState() == QMediaPlayer::PlayingState && p.error().isEmpty()
                   && (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::LoadingMedia);
        },
        kStartMilliseconds);
    return p.error();
}

void TScriptPlayer::stop()
{
    // Stopping keeps the source, so source() still names the last file. It also ends the playing
    // state that a film's wait in play() checks.
    if (m_parts->player.playbackState() != QMediaPlayer::StoppedState
        || m_parts->player.mediaStatus() != QMediaPlayer::NoMedia)
        m_parts->player.stop();
    if (m_parts->AviScreen)
        m_parts->AviScreen->hide();
}

QUrl TScriptPlayer::source() const
{
    return m_parts->player.source();
}

bool TScriptPlayer::isPlaying() const
{
    return m_parts->player.playbackState() == QMediaPlayer::PlayingState;
}

QWidget *TScriptPlayer::videoScreen() const
{
    return m_parts->AviScreen;
}

#else

struct TScriptPlayer::Parts
{
    QUrl source;
};

bool MediaSupportBuiltIn()
{
    return false;
}

bool MediaOutputAvailable()
{
    return false;
}

TScriptPlayer::TScriptPlayer(QWidget *) : m_parts(std::make_unique<Parts>()) {}

TScriptPlayer::~TScriptPlayer() = default;

QString TScriptPlayer::play(const QString &file, bool, int, int)
{
    m_parts->source = QUrl::fromLocalFile(file);
    return QStringLiteral("this build holds no media player");
}

void TScriptPlayer::stop() {}

QUrl TScriptPlayer::source() const
{
    return m_parts->source;
}

bool TScriptPlayer::isPlaying() const
{
    return false;
}

QWidget *TScriptPlayer::videoScreen() const
{
    return nullptr;
}

#endif
