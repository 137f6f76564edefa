#pragma once
// The script window: edits, opens, saves, prints and searches scripts
// (.SCR, and run-only .SCZ), receives the commands the recorder writes, and
// runs its text through the interpreter.
//
// A protected script (.SCZ) is shown hidden: the editor is replaced by a
// label with the window caption, Print, Save and Save as do nothing, and
// recording is switched off; the script still runs.
//
// A script named as the program's first argument is opened and run once
// the main window has finished its first activation. Without a screen
// (non-interactive boxes) that is a batch run: the program then ends with
// exit code 0 when no error box was shown during the run, 1 when one was
// (or a termination signal stopped it), and 2 when the script is missing
// or unreadable.
#include "widgets/mdi_child.h"
#include "script/script_interpreter.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QLabel;
class QMenu;
class QAction;
class QPrinter;
class QsciScintilla;
class TScriptFindDialog;

class TScriptEditor : public MdiChildForm
{
    Q_OBJECT
public:
    explicit TScriptEditor(QWidget *parent = nullptr);
    ~TScriptEditor() override;

    QsciScintilla *Editor1 = nullptr;
    QLabel *MemoLabel1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *Cut1 = nullptr, *Copy1 = nullptr, *Paste1 = nullptr, *Delete1 = nullptr;

    // Recording is switched on (the main window's Record item).
    bool RecordingOn = false;
    // The last DELAY value of a script.
    int DelayLength = 0;

    // The current search: text, replacement and options.
    struct SearchOptions
    {
        bool backward = false, matchCase = false, wholeWord = false;
    };
    SearchOptions OptionSet;
    QString FindText;
    QString ReplaceText;

    // ---- The text ------------------------------------------------------------------
    QStringList Lines() const;
    void setLines(const QStringList &lines);
    int lineCount() const;
    bool hasText() const;
    bool isModified() const;
    void setModified(bool modified);
    // A script run saved the text under fileName (before a CALL).
    void scriptSavedAs(const QString &fileName);
    bool isReadOnly() const;
    // The script's file; "Untitled" for a new one.
    QString FileName() const { return m_fileName; }
    // Where the open and save dialogs start (the script folder preference
    // changed).
    void setDialogFolder(const QString &folder) { m_openFolder = folder; }
    // Binds the editor to another file name without loading it.
    void bindFileName(const QString &fileName);
    // The interpreter's view of the editor.
    ScriptSource &source();

    // Appends S as a new last line and marks the script modified.
    void AddLine(const QString &S);
    // AddLine while recording is on and no script runs; otherwise nothing.
    void RecordLine(const QString &S);

    // ---- Files ---------------------------------------------------------------------
    // A new empty script "Untitled" (asks first when the text is modified
    // and no script runs; Cancel keeps it).
    void New1Click();
    void Open1Click();
    bool OpenScriptFile(const QString &ScriptFileName);
    bool Save1Click();
    bool SaveAs1Click();
    // Saves under fileName (".SCR" added to a name without a dot).
    bool saveAs(const QString &fileName);
    void HideScript(bool HideEditor);
    // Yes saves, No discards, Cancel sets StopRequested; false when the
    // window must stay (Cancel, or a save that failed).
    bool FormCloseQuery();

    // ---- Printing, going to a line, searching --------------------------------------
    void Print1Click();
    // The lines as printed: margin blanks in front, at most 2048 characters;
    // for a selection only its part of its lines.
    QStringList PrintLines(bool selectionOnly) const;
    void GotoLine1Click();
    void Find1Click();
    void Replace1Click();
    // Searches with FindText and OptionSet; the not-found box when missing.
    bool FindDialog1Find();
    // Replaces the next occurrence, or every one (then the count is shown);
    // the number replaced, -1 when none was found.
    int ReplaceDialog1Replace(bool all);
    void FindNext1Click();

    // ---- Edit commands ---------------------------------------------------------------
    void CopyClick();
    void CutClick();
    void PasteClick();
    void Delete1Click();
    void UndoClick();
    void RedoClick();
    void SelectAll1Click();
    void Font1Click();

    bool ExecuteChildCommand(ChildCommand command) override;

    // ---- Running -----------------------------------------------------------------------
    // Runs the text (modes of script_interpreter.h); nothing while a run is
    // active. Returns whether a run took place.
    bool RunScript(int WhatType);
    // Opens and runs the script named as the program's first argument
    // (queued after the main window's first activation).
    void startCommandLineScript();

    // ---- What the window asks (tests replace these) --------------------------------------
    // The open dialog: the file (empty: cancelled) and its read-only box.
    std::function<QString(const QString &folder, bool &readOnly)> askOpenFile;
    // The save dialog: the file, empty when cancelled.
    std::function<QString(const QString &folder, const QString &title)> askSaveFile;
    // The print dialog: false when cancelled; sets selectionOnly.
    std::function<bool(QPrinter &printer, bool selectionAvailable, bool &selectionOnly)> askPrint;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setCaption(const QString &caption);
    void showEditor(bool readOnly);
    void loadDroppedFile(const QString &file);
    bool escapePressed();
    bool writeTo(const QString &fileName);
    void showFindDialog(bool replace);
    bool find(bool showNotFound);
    void notFound();
    void placeMemoLabel();
    void printTo(QPrinter &printer, bool selectionOnly);

    class EditorSource;
    std::unique_ptr<EditorSource> m_source;
    TScriptFindDialog *m_findDialog = nullptr;
    QString m_fileName;
    QString m_openFolder;
};

extern TScriptEditor *ScriptEditor;
