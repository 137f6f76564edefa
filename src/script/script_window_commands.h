#pragma once
// Script commands on the child windows and the charts: WINDOW, CHART, NEW
// and RUN.
#include <QString>
#include <QStringList>

// Where WINDOW puts a window: each value is -1 when it stays as it is.
struct ScriptWindowPlacement
{
    int left = -1, top = -1, width = -1, height = -1;
    bool operator==(const ScriptWindowPlacement &) const = default;
};
// LEFT and TOP (from 0) and WIDTH and HEIGHT (above 0) are percentages of
// the screen; pixels are rounded to the nearest, halves to even.
ScriptWindowPlacement PlaceWindow(int screenWidth, int screenHeight, int left, int top, int width, int height);

void WindowCommand();
void ChartCommand();
void NewCommand();
void RunCommand();

// RUN's program: an absolute name as given; a relative one beside the
// running script, then in the script folder, never in the current folder,
// the data folder or PATH. Empty when not found.
QString ResolveScriptProgram(const QString &program, const QString &runningScript);
