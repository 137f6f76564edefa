#pragma once
// The media player of a script run's background screen (PLAY): sounds play
// on while the script goes on; a video plays in `AviScreen` on the
// background screen and the script waits for its end. Built on Qt
// Multimedia where the build has it; without it nothing can play.
#include <QString>
#include <QUrl>

#include <memory>

class QWidget;

// Whether this build holds a media player (Qt Multimedia).
bool MediaSupportBuiltIn();
// Whether media can play here: the player built in and a sound output
// present.
bool MediaOutputAvailable();

class TScriptPlayer
{
public:
    // `screen` is the background screen that shows a video.
    explicit TScriptPlayer(QWidget *screen);
    ~TScriptPlayer();
    TScriptPlayer(const TScriptPlayer &) = delete;
    TScriptPlayer &operator=(const TScriptPlayer &) = delete;

    // Hands the file to the player and starts it. A video is shown at
    // LEFT/TOP (percentages of the screen, -1 centred) and played to its
    // end. An empty text when it played; else the player's error.
    QString play(const QString &file, bool video, int left, int top);
    // Stops what plays (or is open); nothing when the player is idle.
    void stop();
    // The media last handed to the player (empty: none).
    QUrl source() const;
    bool isPlaying() const;
    // The widget a video is shown in (null without media support).
    QWidget *videoScreen() const;

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};
