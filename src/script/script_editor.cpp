/*
 * Keeps the script's lines in memory and marks each addition as a modification; recording pauses
 * during a run, so replayed commands are not recorded again.
 */
#include "script/script_editor.h"

#include "app/shared_flags.h"

TScriptEditor *ScriptEditor = nullptr;

TScriptEditor::TScriptEditor(QWidget *parent) : MdiChildForm(4, QStringLiteral("Script - UNTITLED"), parent)
{
    setObjectName(QStringLiteral("ScriptEditor"));
}

void TScriptEditor::AddLine(const QString &S)
{
    ScriptLines << S;
    Modified = true;
}

void TScriptEditor::RecordLine(const QString &S)
{
    if (RecordingOn && !ScriptRunning)
        AddLine(S);
}
