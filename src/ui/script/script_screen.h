#pragma once
// The background screen of a script run (SCREEN, TITLE, NOTE, PICTURE,
// PLAY): a frameless full-screen window in the workspace colour with a
// title, a note and five pictures. It is made hidden for a run when first
// asked for and freed when the run hides it at its end.
#include "script/script_box_commands.h"
#include "ui/script/script_player.h"

#include <QImage>
#include <QLabel>
#include <QWidget>

#include <array>
#include <memory>

class TEmpty : public QWidget
{
public:
    explicit TEmpty(QWidget *parent = nullptr);

    void showScreen(bool show, int color);
    void setTitle(const ScriptScreenText &title);
    void setNote(const ScriptScreenText &note);
    // Loads the picture file (or takes `image` when the file is empty and
    // image is not null) into image 1-5 and places it; an error text when
    // the file cannot be read.
    QString setPicture(const ScriptScreenPicture &picture, const QImage &image = QImage());
    // The screen's media player (PLAY), made on first use; it stops when
    // the screen is freed at the end of the run.
    TScriptPlayer &player();

private:
    void placeLabel(QLabel *label, int left, int top, int defaultTop);

    QLabel *ScreenTitle;
    QLabel *Memo1;
    std::array<QLabel *, 5> Images{};
    std::unique_ptr<TScriptPlayer> m_player;
};

// The run's background screen, made on first use.
TEmpty *ScriptBackground();
// Hides and frees it (the end of a run, a script error).
void FreeScriptBackground();
// Fills ScriptScreenHooks and the shell's background hook with this
// screen; currentChart renders the chart window's page for PICTURE
// CURRENTCHART (null without a chart window).
void ConnectScriptScreen(std::function<QImage()> currentChart);
