#pragma once
// The script editor window.
#include "app/mdi_child.h"

#include <QStringList>

class TScriptEditor : public MdiChildForm
{
    Q_OBJECT
public:
    explicit TScriptEditor(QWidget *parent = nullptr);

    // The script text, one item a line (the editor itself comes with the
    // script editor's own work).
    QStringList ScriptLines;
    // Recording is switched on (the main window's Record item).
    bool RecordingOn = false;

    // Appends a line to the script; marks it modified.
    void AddLine(const QString &S);
    // AddLine while recording is on and no script runs; otherwise nothing.
    void RecordLine(const QString &S);

    bool Modified = false;
};

extern TScriptEditor *ScriptEditor;
