#pragma once
// The script editor window.
#include "app/mdi_child.h"

class TScriptEditor : public MdiChildForm
{
    Q_OBJECT
public:
    explicit TScriptEditor(QWidget *parent = nullptr);
};

extern TScriptEditor *ScriptEditor;
