#pragma once
// What the interpreter reads a script through: numbered lines, the caret
// and the selection. The script window's editor and a plain text in memory
// both provide it, so scripts run the same with and without the window.
//
// Lines and columns count from 1. A selection's last column is the column
// just after its last character (a selection that ends at the start of a
// line has last column 1).
#include "script/script_file.h"

#include <QString>
#include <QStringList>

struct ScriptSelection
{
    int firstLine = 0, firstColumn = 0, lastLine = 0, lastColumn = 0;
};

class ScriptSource
{
public:
    virtual ~ScriptSource() = default;
    virtual int lineCount() const = 0;
    // Line n (1 to lineCount()); empty outside.
    virtual QString line(int n) const = 0;
    virtual int caretLine() const = 0;
    // Moves the caret (and ends any selection) and shows that line.
    virtual void setCaret(int line, int column) = 0;
    virtual bool hasSelection() const = 0;
    virtual ScriptSelection selection() const = 0;
    // CALL and its return: the text becomes the script file's, as opening
    // it does (a protected one shown read-only). False when it could not be
    // read; the reason is in error.
    virtual bool loadScriptFile(const QString &fileName, QString *error) = 0;
    // The text was changed since it was loaded or saved.
    virtual bool isModified() const { return false; }
    // The text was saved under fileName.
    virtual void savedAs(const QString &) {}
};

// A script held in memory.
class ScriptText : public ScriptSource
{
public:
    ScriptText() = default;
    explicit ScriptText(const QStringList &lines) : m_lines(lines) {}

    int lineCount() const override { return int(m_lines.size()); }
    QString line(int n) const override { return n >= 1 && n <= m_lines.size() ? m_lines.at(n - 1) : QString(); }
    int caretLine() const override { return m_caretLine; }
    void setCaret(int line, int column) override
    {
        m_caretLine = line;
        m_caretColumn = column;
        m_selected = false;
    }
    bool hasSelection() const override { return m_selected; }
    ScriptSelection selection() const override { return m_selection; }
    bool loadScriptFile(const QString &fileName, QString *error) override
    {
        QStringList lines;
        if (!ReadScriptFile(fileName, lines, error))
            return false;
        m_lines = lines;
        m_caretLine = 1;
        m_selected = false;
        return true;
    }

    void select(const ScriptSelection &selection)
    {
        m_selection = selection;
        m_selected = true;
        m_caretLine = selection.lastLine;
        m_caretColumn = selection.lastColumn;
    }
    int caretColumn() const { return m_caretColumn; }
    QStringList &lines() { return m_lines; }
    const QStringList &lines() const { return m_lines; }

private:
    QStringList m_lines;
    int m_caretLine = 1;
    int m_caretColumn = 1;
    bool m_selected = false;
    ScriptSelection m_selection;
};
