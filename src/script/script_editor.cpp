#include "script/script_editor.h"

TScriptEditor *ScriptEditor = nullptr;

TScriptEditor::TScriptEditor(QWidget *parent) : MdiChildForm(4, QStringLiteral("Script - UNTITLED"), parent)
{
    setObjectName(QStringLiteral("ScriptEditor"));
}
