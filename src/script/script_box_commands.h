#pragma once
// The boxes a script asks the user with (BOX, QBOX, INPUT, GETNUM,
// QUESTION) and the background screen (SCREEN, TITLE, NOTE, PICTURE,
// PLAY). Every box goes through the interaction service; the background
// screen through ScriptScreenHooks, which the script window's side fills.
// Without a screen no box waits: a refused answer stops the run instead of
// asking again.
#include <QString>

#include <functional>

// What the background screen is asked to show. Places are percentages of
// the screen (-1: the default place); colours 0x00BBGGRR (-1: its own).
struct ScriptScreenText
{
    QString text;          // TITLE: one line; NOTE: lines joined by "\n"
    int left = -1, top = -1;
    int color = -1;
    int size = 12;
    bool bold = false, italic = false, hide = false;
};

struct ScriptScreenPicture
{
    int image = 1;         // 1 to 5
    QString file;          // empty: the picture stays as it is
    bool currentChart = false;
    bool hide = false, show = false;
    int left = -1, top = -1;
};

struct ScriptScreenServices
{
    // SCREEN: shown (or hidden), coloured when color >= 0.
    std::function<void(bool show, int color)> screen;
    std::function<void(const ScriptScreenText &)> title;
    std::function<void(const ScriptScreenText &)> note;
    // An empty text when done, else why it failed.
    std::function<QString(const ScriptScreenPicture &)> picture;
    // An audio or video output can play (media support built in, and a
    // device present).
    std::function<bool()> mediaAvailable;
    // Plays a file (waits for a video to end); an empty text when it
    // played, else the player's error.
    std::function<QString(const QString &file, bool video, int left, int top)> play;
    std::function<void()> stopPlaying;
};
extern ScriptScreenServices ScriptScreenHooks;

void MessageBoxCommand();   // BOX and QBOX
void ValuePromptCommand();  // INPUT and GETNUM
void QuestionCommand();
void ScreenCommand();
void TitleCommand();
void NoteCommand();
void PictureCommand();
void PlayCommand();
